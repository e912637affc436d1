// Windows-1251 by the program's own table, held against the system's
// converter where there is one, and the failures a caller can see.
#include "driver/text_encoding.h"

#include <gtest/gtest.h>

#include <string>

#if __has_include(<iconv.h>)
#include <iconv.h>

#include <cerrno>
#endif

using namespace ts::driver;

namespace {

// Turns bytes back into a std::string so results compare as text.
std::string textOf(const Bytes& b) { return std::string(b.begin(), b.end()); }

TEST(Cp1251Table, EveryByteReadsAsOneCharacterAndWritesBack) {
    // Only the upper half is looped: each of these bytes must decode to exactly one character and
    // encode back to the same byte.
    for (int b = 0x80; b < 0x100; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const auto utf8 = toUTF8(byte);
        ASSERT_TRUE(utf8.ok()) << b;
        EXPECT_EQ(utf8CharCount(utf8.value()), 1u) << b;
        const auto back = encodeCP1251(utf8.value());
        // 0x98 is the one byte let off the round trip: it decodes to U+0098, and encoding refuses
        // that code point.
        if (b == 0x98) {
            // The unassigned byte reads as U+0098, but no character is written as it.
            EXPECT_EQ(utf8.value(), "\xC2\x98");
            EXPECT_FALSE(back.ok());
            continue;
        }
        ASSERT_TRUE(back.ok()) << b;
        EXPECT_EQ(textOf(back.value()), byte) << b;
    }
    EXPECT_EQ(toUTF8(std::string("\xC0\xFF\xA8\xB8\xB9\x88\x99")).value(), "АяЁё№€™");
}

// One refused input: a test name, the UTF-8 bytes, and the message tail after the fixed prefix.
struct Failure {
    const char* name;
    std::string utf8;
    std::string message;
};

class Cp1251Failures : public testing::TestWithParam<Failure> {};

// The position is a byte offset into the UTF-8 input: "Чек " is 7 bytes, so the emoji starts at 7.
TEST_P(Cp1251Failures, NameTheKindAndTheBytePosition) {
    const auto encoded = encodeCP1251(GetParam().utf8);
    ASSERT_FALSE(encoded.ok());
    EXPECT_EQ(encoded.error().message(), "ошибка кодирования в WIN-1251: " + GetParam().message);
}

// The two kinds of failure: a sequence that cannot be encoded, malformed forms included, and one
// the input ends before completing.
const std::string kUnmappable = "недопустимый символ в позиции ";
const std::string kCut = "неполная последовательность в позиции ";

// Malformed UTF-8 (lone continuation, overlong, surrogate, beyond U+10FFFF, a whole five-byte
// form, a lead byte before ASCII) counts as unmappable at its first byte; only a sequence cut off
// by the end of input is incomplete, at its start, e.g. "Кас" is 6 bytes, so the cut lead byte
// sits at 6.
INSTANTIATE_TEST_SUITE_P(
    Encoding, Cp1251Failures,
    testing::Values(Failure{"Emoji", "Чек 😀", kUnmappable + "7"},
                    Failure{"LatinWithAccent", "caf\xC3\xA9", kUnmappable + "3"},
                    Failure{"ByteOrderMark", "\xEF\xBB\xBFКасса", kUnmappable + "0"},
                    Failure{"UnassignedByteCharacter", "a\xC2\x98", kUnmappable + "1"},
                    Failure{"LoneContinuationByte", "ab\x80", kUnmappable + "2"},
                    Failure{"LeadFollowedByAscii", "\xD0" "A", kUnmappable + "0"},
                    Failure{"Overlong", "\xC0\x80", kUnmappable + "0"},
                    Failure{"OverlongThreeBytes", "\xE0\x80\xAF", kUnmappable + "0"},
                    Failure{"Surrogate", "x\xED\xA0\x80", kUnmappable + "1"},
                    Failure{"PastUnicode", "\xF4\x90\x80\x80", kUnmappable + "0"},
                    Failure{"CutAtTheEnd", "Кас\xD1", kCut + "6"},
                    Failure{"CutThreeByteForm", "№\xE2\x84", kCut + "3"},
                    Failure{"CutFiveByteForm", "\xF8\x88\x80", kCut + "0"},
                    Failure{"FiveByteFormWhole", "\xF8\x88\x80\x80\x80", kUnmappable + "0"}),
    [](const testing::TestParamInfo<Failure>& row) { return row.param.name; });

#if __has_include(<iconv.h>)
// What the system's converter makes of a text: the bytes, or the failure in
// the words encodeCP1251 uses.
std::string byIconv(const std::string& in) {
    // Opened once for every call; the reset call before each conversion clears any shift state a
    // previous failed call left behind.
    static const iconv_t cd = iconv_open("WINDOWS-1251", "UTF-8");
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* inPtr = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    // Twice the input plus 16 bytes of output room; each character that encodes takes one byte, so
    // the output stays far below it.
    std::string out(in.size() * 2 + 16, '\0');
    char* outPtr = out.data();
    size_t outLeft = out.size();
    std::string result;
    // iconv stops at the first bad sequence; the loop names it from errno (EINVAL for a sequence
    // cut by the end, else unmappable), places it at the number of bytes consumed, in
    // encodeCP1251's own words, and ends.
    while (inLeft > 0 && result.empty()) {
        if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1)) continue;
        const std::string at = std::to_string(in.size() - inLeft);
        result = "error: " + (errno == EINVAL ? kCut : kUnmappable) + at;
    }
    if (!result.empty()) return result;
    out.resize(out.size() - outLeft);
    return out;
}

// Keeps only the part of encodeCP1251's message after its first ": ", so both sides compare as
// "error: <kind><offset>".
std::string byTable(const std::string& in) {
    const auto encoded = encodeCP1251(in);
    if (encoded.ok()) return textOf(encoded.value());
    const std::string& m = encoded.error().message();
    return "error: " + m.substr(m.find(": ") + 2);
}

// Every one- and two-byte input, alone and before more text: the table
// agrees with iconv on the bytes and on the kind and place of each failure.
TEST(Cp1251Table, AgreesWithIconvOnShortInputs) {
    int differences = 0;
    // Every byte, alone (b == -1) or followed by every byte: 256 × 257 inputs, each also tried
    // with a trailing "z" that turns a sequence cut at the end into one followed by ASCII.
    for (int a = 0; a < 256; ++a) {
        for (int b = -1; b < 256; ++b) {
            std::string in(1, static_cast<char>(a));
            if (b >= 0) in.push_back(static_cast<char>(b));
            for (const std::string& text : {in, in + "z"}) {
                const std::string expected = byIconv(text);
                const std::string actual = byTable(text);
                // Only the first ten differences are printed so a broken table does not flood the
                // output; the count still covers all of them.
                if (expected != actual && ++differences <= 10) {
                    ADD_FAILURE() << "bytes " << a << " " << b << ": iconv " << expected << ", table " << actual;
                }
            }
        }
    }
    EXPECT_EQ(differences, 0);
}
#endif

}  // namespace
