// archive export and get doc --readable: the built program against the
// simulated register, interrupted the ways an engineer's laptop interrupts it.
#include <signal.h>

#include <filesystem>
#include <regex>

#include <gtest/gtest.h>

#include "child_process.h"
#include "cli_runner.h"
#include "testsupport/eventually.h"
#include "testsupport/loopback_register.h"
#include "testsupport/raw_tcp_peer.h"
#include "testsupport/sample_archive.h"
#include "testsupport/temp_dir.h"

namespace ts::clitest {
namespace {

using testsupport::fileText;

// Counts occurrences that do not overlap, since each search resumes after the end of the previous
// match: "aaaa" holds "aa" twice, not three times. The tests use it to count rows by their line
// ends.
size_t countOf(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size())) ++n;
    return n;
}

class ArchiveCli : public ::testing::Test {
protected:
    // Every test starts with a listening loopback register that already holds the small sample
    // archive; start and makeSmallArchive must both return a false value, or the test stops before
    // any command runs.
    void SetUp() override {
        ASSERT_FALSE(loopback.start());
        ASSERT_FALSE(testsupport::makeSmallArchive(loopback.reg));
    }
    void TearDown() override { loopback.stop(); }

    // Puts the target and timeout before the subcommand. The interrupted test builds the child's
    // command line with this too, so the resume command it expects has exactly this order of
    // arguments.
    std::vector<std::string> withTarget(std::vector<std::string> args) const {
        args.insert(args.begin(), {"-t", loopback.target(), "--timeout", "10000"});
        return args;
    }
    CliRun cli(const std::vector<std::string>& args) { return runCli(withTarget(args)); }

    testsupport::LoopbackRegister loopback;
    testsupport::TempDir dir;
};

TEST_F(ArchiveCli, ReadableDocumentInRoublesAndDayFirstDates) {
    const CliRun run = cli({"get", "doc", "3", "--readable"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Документ №3 — Кассовый чек\nДата и время: ", 0), 0u) << run.out;
    // The date must be day first with a four-digit year (dd.mm.yyyy hh:mm), followed by a line
    // break.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("\nДата и время: \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\n")));
    for (const char* line : {"\nИтог: 1500,50\n", "\nНаличными: 500,00\n", "\nБезналичными: 1000,50\n",
                             "\nПризнак расчёта: приход\n", "\nКассир: Иванова; \"старший\"\n"}) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
    }
    const CliRun xml = cli({"get", "doc", "3"});
    ASSERT_EQ(xml.exitCode, 0) << xml.err;
    EXPECT_EQ(xml.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DOC TYPE='3'>", 0), 0u) << xml.out;

    // An unknown option is a usage error with exit code 2, and the message lists the option that
    // is accepted.
    const CliRun wrong = cli({"get", "doc", "3", "--pretty"});
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.err.find("doc: неизвестный параметр --pretty (есть: --readable)"), std::string::npos) << wrong.err;
}

TEST_F(ArchiveCli, ADamagedDocumentIsAnErrorRowAndExitOne) {
    // With document 4 damaged, the export still writes every other row and an error row for 4.
    // Exit code 1 reports the gap even though the file was written.
    loopback.reg.damageDocument(4);
    const std::string path = dir.file("archive.csv");
    const CliRun run = cli({"archive", "export", path});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.out, "Записано: 5 документов; не прочитано: 1 документ (в файле — строки с ошибкой).\n"
                       "Выгружены документы по №6.\n");
    // The error row keeps the document number and the FN number; the other columns stay empty
    // before the error text.
    EXPECT_NE(fileText(path).find("\r\n4;;;;7281440500123456;;;;;;;;;;ошибка декодирования шестнадцатеричных данных блока архива: "), std::string::npos);
    // Progress on standard error, never on standard output.
    EXPECT_NE(run.err.find("прочитано 6 из 6, "), std::string::npos) << run.err;
}

TEST_F(ArchiveCli, RefusalsAndAFailedLinkExitOne) {
    // An existing file whose rows name a different FN is refused rather than continued.
    const std::string path = dir.write("other.jsonl", "{\"number\":1,\"fn\":\"9999078900000001\",\"error\":\"x\"}\n");
    const CliRun other = cli({"archive", "export", path});
    EXPECT_EQ(other.exitCode, 1);
    EXPECT_NE(other.err.find("содержит документы ФН 9999078900000001, а подключён ФН 7281440500123456"),
              std::string::npos) << other.err;

    // A port with no listener makes the link fail, and no output file may be left behind.
    const CliRun closed = runCli({"-t", "127.0.0.1:" + std::to_string(testsupport::closedLoopbackPort()), "archive",
                                  "export", dir.file("never.jsonl")});
    EXPECT_EQ(closed.exitCode, 1) << closed.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("never.jsonl")));

    struct Usage {
        std::vector<std::string> args;
        const char* message;
    };
    // Each malformed command line must exit with 2 and print its own message; for "--to 0" only
    // the option's name is checked.
    const Usage usages[] = {
        {{"archive"}, "archive ожидает export"},
        {{"archive", "export"}, "archive export ожидает ФАЙЛ"},
        {{"archive", "export", "a", "b"}, "archive export: лишний аргумент b"},
        {{"archive", "export", "a", "--format", "xml"}, "--format: ожидается jsonl или csv, получено \"xml\""},
        {{"archive", "export", "a", "--from"}, "archive export: --from ожидает значение"},
        {{"archive", "export", "a", "--to", "0"}, "--to"},
        {{"archive", "export", "a", "--all"}, "archive export: неизвестный параметр --all"},
    };
    for (const Usage& u : usages) {
        const CliRun run = cli(u.args);
        EXPECT_EQ(run.exitCode, 2) << u.message;
        EXPECT_NE(run.err.find(u.message), std::string::npos) << run.err;
    }
}

// The program killed half-way (SIGKILL: nothing of it runs afterwards) or
// stopped with Ctrl+C; the same command again gives the file an uninterrupted
// export gives.
TEST_F(ArchiveCli, InterruptedThenRunAgainTheFileIsTheSame) {
    loopback.reg.generateArchive(50);
    struct Interruption {
        const char* name;
        int signal;
        int exitCode;
    };
    // The expected exit codes follow ChildProcess::wait: a killed child reports 128 plus its
    // signal, and Ctrl+C must end with 130, which is 128 + SIGINT.
    const Interruption interruptions[] = {{"killed", SIGKILL, 128 + SIGKILL}, {"ctrl-c", SIGINT, 130}};
    struct Format {
        const char* file;
        const char* rowEnd;
    };
    const Format formats[] = {{"archive.jsonl", "\n"}, {"archive.csv", "\r\n"}};
    for (const Format& f : formats) {
        const std::string reference = dir.file(std::string("reference-") + f.file);
        const CliRun whole = cli({"archive", "export", reference});
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        // The CSV reference has one line end more than the JSONL file, for its header row; both
        // must hold all 50 documents.
        ASSERT_EQ(countOf(fileText(reference), f.rowEnd), 50u + (std::string(f.file).ends_with(".csv") ? 1 : 0));
        for (const Interruption& i : interruptions) {
            SCOPED_TRACE(std::string(f.file) + ", " + i.name);
            const std::string path = dir.file(std::string(i.name) + "-" + f.file);
            // Slowing the register's answers keeps the export running, so the signal arrives after
            // at least 10 rows but before the end.
            loopback.faults.setDelay(std::chrono::milliseconds(15));
            {
                std::vector<std::string> args = withTarget({"archive", "export", path});
                args.insert(args.begin(), TALLYSCOPE_CLI_PATH);
                // The child lives in this block, so its pipe is closed and the process reaped
                // before the file is read and the export run again.
                ChildProcess child(args);
                ASSERT_TRUE(testsupport::eventually([&] { return countOf(fileText(path), f.rowEnd) >= 10; }));
                child.signal(i.signal);
                if (i.signal == SIGINT) {
                    // After Ctrl+C the program prints, indented by two spaces, the command that
                    // resumes it; it must repeat the original invocation word for word.
                    const std::smatch next = child.waitForLine(std::regex("^  (tallyscope-cli .*)$"));
                    ASSERT_FALSE(next.empty());
                    EXPECT_EQ(next[1].str(), "tallyscope-cli -t " + loopback.target() +
                                                 " --timeout 10000 archive export " + path);
                }
                EXPECT_EQ(child.wait(), i.exitCode);
            }
            loopback.faults.clear();
            const std::string cut = fileText(path);
            // Fewer than 50 rows shows the interruption really cut the export short.
            EXPECT_LT(countOf(cut, f.rowEnd), 50u);
            const CliRun again = cli({"archive", "export", path});
            ASSERT_EQ(again.exitCode, 0) << again.err;
            // The second run must report that it continues the file, and the result must match the
            // uninterrupted reference byte for byte: no row is repeated and none is left half
            // written.
            EXPECT_EQ(again.out.rfind("Файл продолжен после документа №", 0), 0u) << again.out;
            EXPECT_EQ(fileText(path), fileText(reference));
        }
    }
}

}  // namespace
}  // namespace ts::clitest
