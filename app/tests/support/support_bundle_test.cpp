// The support bundle against the simulated register over loopback TCP, each
// archive unpacked again with the system's tar.
#include "app/support/support_bundle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/support/run_program.h"
#include "app/support/tar_archive.h"
#include "common/json.h"
#include "common/version.h"
#include "testsupport/loopback_register.h"
#include "testsupport/temp_dir.h"
#include "testsupport/unpacked_archive.h"

namespace ts::app {
namespace {

namespace fs = std::filesystem;

// Fixed trace and log texts. The archive must hold them byte for byte as trace.jsonl and log.txt.
const std::string kTrace =
    "{\"trace\":1,\"program\":\"tallyscope-cli\",\"version\":\"0\",\"started\":\"2026-01-01T00:00:00Z\"}\n"
    "{\"ms\":0,\"link\":\"tcp 127.0.0.1:8200\",\"event\":\"connect\"}\n";
const std::string kLog = "[10:00:00.000] >> TX: <GET INFO='F'/>\n";

// Every test here runs against a connected register. SetUp returns early when the base setup
// failed fatally, so Connect is never tried on a device that was not made.
class SupportBundleOnDevice : public testsupport::LoopbackRegisterTest {
protected:
    SupportBundleOnDevice() : LoopbackRegisterTest({}, 3000) {}
    void SetUp() override {
        LoopbackRegisterTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(dev->Connect());
    }

    // The trace callback notes how many commands the register had received at the moment it is
    // called. It reports the trace as not cut.
    SupportSources sources() {
        SupportSources s;
        s.program = "tallyscope-cli";
        s.trace = [this] {
            commandsBeforeTrace = loopback.commands().size();
            return SupportTrace{kTrace, false};
        };
        s.log = [] { return kLog; };
        return s;
    }

    // Returns the names of the files unpacked from the archive; part() then gives a file's
    // content.
    std::set<std::string> unpack(const std::string& archive) { return unpacked.unpack(archive); }
    std::string part(const std::string& name) const { return unpacked.part(name); }

    testsupport::TempDir out;
    testsupport::UnpackedArchive unpacked;
    size_t commandsBeforeTrace = 0;
};

TEST_F(SupportBundleOnDevice, HoldsEveryPartWithItsContent) {
    const std::string path = out.file("0493001234_support.tar.gz");
    auto bundle = writeSupportBundle(*dev, sources(), path);
    ASSERT_TRUE(bundle.ok()) << bundle.error().message();
    EXPECT_EQ(bundle.value().serial, "0493001234");
    // On a working register no part may carry an error.
    for (const BundlePart& p : bundle.value().parts) EXPECT_FALSE(p.error) << p.file << ": " << p.error.message();

    // Nine files: seven from the register and program, plus the trace and the log.
    EXPECT_EQ(unpack(path),
              (std::set<std::string>{"README.txt", "version.txt", "info.txt", "settings.json", "fn_status.json",
                                     "ofd_status.json", "health.txt", "trace.jsonl", "log.txt"}));
    EXPECT_NE(part("version.txt").find(std::string("tallyscope-cli ") + kVersion), std::string::npos);
    EXPECT_NE(part("info.txt").find("0493001234"), std::string::npos) << part("info.txt");
    auto settingsJson = parseJson(part("settings.json"));
    ASSERT_TRUE(settingsJson.ok()) << settingsJson.error().message();
    EXPECT_TRUE(settingsJson.value().contains("Lan")) << part("settings.json");
    auto fn = parseJson(part("fn_status.json"));
    ASSERT_TRUE(fn.ok()) << fn.error().message();
    EXPECT_TRUE(fn.value().contains("Phase"));
    auto ofd = parseJson(part("ofd_status.json"));
    ASSERT_TRUE(ofd.ok()) << ofd.error().message();
    EXPECT_FALSE(ofd.value().empty());
    EXPECT_NE(part("health.txt").find("Проверка ККТ"), std::string::npos) << part("health.txt");
    EXPECT_EQ(part("trace.jsonl"), kTrace);
    EXPECT_EQ(part("log.txt"), kLog);

    // The trace is taken after the register was read, so it holds that reading.
    EXPECT_EQ(commandsBeforeTrace, loopback.commands().size());

    const std::string readme = part("README.txt");
    // README must name every other file of the bundle.
    for (const char* file : {"version.txt", "info.txt", "settings.json", "fn_status.json", "ofd_status.json",
                             "health.txt", "trace.jsonl", "log.txt"}) {
        EXPECT_NE(readme.find(file), std::string::npos) << file;
    }
    EXPECT_NE(readme.find(kSupportPrivacyNote), std::string::npos);
    // With an uncut trace, README says nothing of a cut.
    EXPECT_EQ(readme.find("обрезан"), std::string::npos);
    EXPECT_NE(supportBundleSummary(bundle.value()).find(path), std::string::npos);
}

TEST_F(SupportBundleOnDevice, ACutTraceIsSaidSoInTheReadme) {
    SupportSources s = sources();
    // Same trace text, now flagged as cut, which the bundle reports as traceCut and README states.
    s.trace = [] { return SupportTrace{kTrace, true}; };
    const std::string path = out.file("cut.tar.gz");
    auto bundle = writeSupportBundle(*dev, s, path);
    ASSERT_TRUE(bundle.ok()) << bundle.error().message();
    EXPECT_TRUE(bundle.value().traceCut);
    unpack(path);
    EXPECT_NE(part("README.txt").find("Журнал обмена обрезан"), std::string::npos);
}

// A part that cannot be read becomes "<part>.error.txt" with its error; the
// rest of the bundle is made all the same.
struct FailingPart {
    const char* name;
    std::function<void(testsupport::LoopbackRegister&, SupportSources&)> breakIt;
    std::string stem, goodFile;
};

// The `nth` time the register gets `command`, it answers with an error.
void failNth(testsupport::LoopbackRegister& reg, const std::string& command, int nth) {
    // The counter lives in a shared_ptr so every copy of the lambda shares one count. Only exact
    // matches of `command` are counted, and only the match whose count equals `nth` gets an error;
    // every other command is passed through to the register.
    reg.setTwist([command, nth, seen = std::make_shared<int>(0)](
                     const std::string& got, const testsupport::LoopbackRegister::Execute& execute) {
        if (got == command && ++*seen == nth) return std::string("<ERROR No='1'/>");
        return execute();
    });
}

// Lets gtest print a case by its name alone.
void PrintTo(const FailingPart& c, std::ostream* os) { *os << c.name; }

class SupportBundlePartFails : public SupportBundleOnDevice, public ::testing::WithParamInterface<FailingPart> {};

TEST_P(SupportBundlePartFails, BecomesItsErrorFile) {
    const FailingPart& c = GetParam();
    SupportSources s = sources();
    c.breakIt(loopback, s);
    const std::string path = out.file("bundle.tar.gz");
    auto bundle = writeSupportBundle(*dev, s, path);
    ASSERT_TRUE(bundle.ok()) << bundle.error().message();

    const std::set<std::string> names = unpack(path);
    EXPECT_EQ(names.count(c.goodFile), 0u);
    ASSERT_EQ(names.count(c.stem + ".error.txt"), 1u);
    // Still nine files, because the error file takes the place of the part that failed.
    EXPECT_EQ(names.size(), 9u) << "every other part is there";
    const std::string error = part(c.stem + ".error.txt");
    // Longer than one character, so the file holds more than its closing newline.
    EXPECT_GT(error.size(), 1u);

    size_t failed = 0;
    for (const BundlePart& p : bundle.value().parts) {
        if (!p.error) continue;
        ++failed;
        EXPECT_EQ(p.file, c.stem + ".error.txt");
        // Error file holds the part's message plus a newline. README names it with its description
        // and "не прочитано".
        EXPECT_EQ(error, p.error.message() + "\n");
        EXPECT_NE(part("README.txt").find(p.file + " — " + p.what + ": не прочитано: "), std::string::npos);
    }
    EXPECT_EQ(failed, 1u);
}

// Each instantiation is named after the case's name field. The trace case fails without the
// register: with no trace callback, trace.error.txt is written.
INSTANTIATE_TEST_SUITE_P(
    Parts, SupportBundlePartFails,
    ::testing::Values(
        // The information summary asks for the FN status first, the FN status part second.
        FailingPart{"Info", [](auto& reg, auto&) { failNth(reg, "<GET INFO='F'/>", 1); }, "info", "info.txt"},
        FailingPart{"FnStatus", [](auto& reg, auto&) { failNth(reg, "<GET INFO='F'/>", 2); }, "fn_status",
                    "fn_status.json"},
        FailingPart{"OfdStatus", [](auto& reg, auto&) { reg.reg.failCommands("<GET INFO='O'", 1); }, "ofd_status",
                    "ofd_status.json"},
        FailingPart{"Settings", [](auto& reg, auto&) { reg.reg.failCommands("<GET LAN", 1); }, "settings",
                    "settings.json"},
        FailingPart{"NoTrace", [](auto&, SupportSources& s) { s.trace = nullptr; }, "trace", "trace.jsonl"}),
    [](const auto& param) { return std::string(param.param.name); });

// A register that could not be reached: its parts each hold why, the
// program's own parts are there as usual.
TEST_F(SupportBundleOnDevice, AnUnreachableRegisterLeavesItsPartsAsErrors) {
    const std::string path = out.file("bundle.tar.gz");
    // No register is given. Each of the five register parts becomes an error file holding the
    // given message, while the trace and log are taken from the sources as usual.
    auto bundle = writeUnreachableBundle(Error("нет связи с ККТ"), sources(), path);
    ASSERT_TRUE(bundle.ok()) << bundle.error().message();
    EXPECT_EQ(unpack(path), (std::set<std::string>{"README.txt", "version.txt", "info.error.txt", "settings.error.txt",
                                                   "fn_status.error.txt", "ofd_status.error.txt", "health.error.txt",
                                                   "trace.jsonl", "log.txt"}));
    for (const char* file : {"info", "settings", "fn_status", "ofd_status", "health"}) {
        EXPECT_EQ(part(std::string(file) + ".error.txt"), "нет связи с ККТ\n") << file;
    }
    EXPECT_EQ(part("trace.jsonl"), kTrace);
}

TEST_F(SupportBundleOnDevice, AMissingToolIsAnErrorNamingItAndWritesNothing) {
    const std::string path = out.file("bundle.tar.gz");
    // Last argument names the archive tool; a name that does not exist is refused before any file
    // is written.
    auto bundle = writeSupportBundle(*dev, sources(), path, "tallyscope-no-such-tar");
    ASSERT_FALSE(bundle.ok());
    EXPECT_NE(bundle.error().message().find("программа tallyscope-no-such-tar не найдена"), std::string::npos)
        << bundle.error().message();
    EXPECT_FALSE(fs::exists(path));
}

// A tool that fails leaves a file already there as it was.
TEST_F(SupportBundleOnDevice, AFailedArchiveLeavesTheOldFile) {
    // An existing file with known content. "false" as the tool always exits with code 1.
    const std::string path = out.write("bundle.tar.gz", "old");
    auto bundle = writeSupportBundle(*dev, sources(), path, "false");
    ASSERT_FALSE(bundle.ok());
    EXPECT_NE(bundle.error().message().find("программа false завершилась с кодом 1"), std::string::npos)
        << bundle.error().message();
    EXPECT_EQ(testsupport::fileText(path), "old");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(out.path())) left.push_back(entry.path().filename().string());
    // Nothing else is left in the folder, so a failed run leaves no stray files besides the old
    // archive.
    EXPECT_EQ(left, std::vector<std::string>{"bundle.tar.gz"});
}

// Paths that begin with "-" are files, not options of tar: "-" alone would
// send the archive to standard output.
TEST(PackFolder, PathsBeginningWithADashAreFiles) {
    testsupport::TempDir dir;
    fs::create_directory(dir.file("-in"));
    testsupport::writeFileText(dir.file("-in/a.txt"), "a");
    const fs::path before = fs::current_path();
    // Works in the temporary folder so that the relative names "-in" and "-" are taken there. The
    // working folder is restored before any assertion can return.
    fs::current_path(dir.path());
    const Error err = packFolder("-in", "-");
    fs::current_path(before);
    ASSERT_FALSE(err) << err.message();
    ASSERT_TRUE(fs::exists(dir.file("-")));

    testsupport::UnpackedArchive unpacked;
    EXPECT_EQ(unpacked.unpack(dir.file("-")), std::set<std::string>{"a.txt"});
    EXPECT_EQ(unpacked.part("a.txt"), "a");
}

}  // namespace
}  // namespace ts::app
