/*
 * Checks that parseJson turns each failure of the JSON library into an error starting "неверный
 * JSON: " that keeps the library's error kind, both for syntax errors and for numbers too large
 * for a double such as 1e400 in any position. It also checks that readJsonFile puts the file path
 * before such messages and passes file errors through with their codes.
 */
#include "common/json.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "testsupport/temp_dir.h"

namespace ts {
namespace {

using testsupport::TempDir;

TEST(ParseJson, EveryLibraryFailureIsAnError) {
    const struct {
        const char* text;
        const char* fragment;
    } cases[] = {
        {"{bad", "parse_error"},
        {"", "parse_error"},
        {R"({"BaudRate":1e400})", "out_of_range"},
        {"[1e400]", "out_of_range"},
        {"-1e400", "out_of_range"},
    };
    for (const auto& c : cases) {
        auto parsed = parseJson(c.text);
        ASSERT_FALSE(parsed.ok()) << c.text;
        EXPECT_EQ(parsed.error().message().rfind("неверный JSON: ", 0), 0u) << parsed.error().message();
        EXPECT_NE(parsed.error().message().find(c.fragment), std::string::npos) << parsed.error().message();
    }
    // 2.5e300 is within a double's range, so large numbers that fit still parse.
    auto fine = parseJson(R"({"a": [1, 2.5e300, "т"]})");
    ASSERT_TRUE(fine.ok()) << fine.error().message();
    EXPECT_EQ(fine.value()["a"][2], "т");
}

TEST(ReadJsonFile, TheFileNamedInParseErrors) {
    TempDir dir;
    auto bad = readJsonFile(dir.write("bad.json", "[1e400]"), 100);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().message().rfind(dir.file("bad.json") + ": неверный JSON: ", 0), 0u) << bad.error().message();
    EXPECT_TRUE(readJsonFile(dir.file("none.json"), 100).error().is(kFileMissing));
    // The file holds 202 bytes against a limit of 100, so the size error comes back rather than a
    // parse result.
    EXPECT_TRUE(readJsonFile(dir.write("big.json", "[" + std::string(200, ' ') + "]"), 100).error().is(kFileTooLarge));
}

}  // namespace
}  // namespace ts
