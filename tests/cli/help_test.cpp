// The usage text, the manual page and the shell completion against the one
// command table: a command or item added to the table and missing from any of
// them fails here.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <set>
#include <sstream>

#include "cli/command.h"
#include "cli/commands.h"
#include "cli/fiscal_run.h"
#include "cli_runner.h"
#include "common/version.h"
#include "driver/text_encoding.h"
#include "testsupport/temp_dir.h"

using ts::clitest::runCli;
using ts::clitest::runProgram;

namespace {

// The source directory macro and the relative path are string literals joined at compile time.
std::string manualPage() { return ts::testsupport::fileText(TALLYSCOPE_SOURCE_DIR "/docs/man/tallyscope-cli.1"); }

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

// How the manual page writes a word: its hyphens as \-.
std::string inTroff(const std::string& word) {
    std::string troff;
    // For example, "close-fn" becomes close\-fn, the way the page must spell it for a match.
    for (char ch : word) troff += ch == '-' ? "\\-" : std::string(1, ch);
    return troff;
}

std::vector<std::string> commandNames() {
    std::vector<std::string> names;
    for (const auto& c : ts::cli::commands()) names.push_back(c.name);
    return names;
}

// What bash offers after the words typed (the last one being completed).
std::vector<std::string> completions(const std::vector<std::string>& typed) {
    // Inside bash, $0 is "bash" and $1 the completion script. After shift, "tallyscope-cli" and
    // the typed words fill COMP_WORDS, and COMP_CWORD indexes the last one. For example, {"get",
    // ""} gives COMP_WORDS=(tallyscope-cli get ""), COMP_CWORD=2.
    std::vector<std::string> argv{"/bin/bash", "--norc", "-c",
                                  "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); "
                                  "_tallyscope_cli; printf '%s\\n' \"${COMPREPLY[@]}\"",
                                  "bash", TALLYSCOPE_COMPLETION_PATH, "tallyscope-cli"};
    argv.insert(argv.end(), typed.begin(), typed.end());
    const auto run = runProgram(argv);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    auto offered = lines(run.out);
    // printf with an empty COMPREPLY still prints one empty line, which must not count as an
    // offered word.
    offered.erase(std::remove(offered.begin(), offered.end(), ""), offered.end());
    // Sorted so results compare regardless of the order the script offers them in.
    std::sort(offered.begin(), offered.end());
    return offered;
}

// A command's lines as the usage text prints them.
std::string synopsisText(const ts::cli::Command& c) {
    std::string text;
    // Each synopsis line indented by two spaces, as --help prints it. The whole block is matched
    // later so a line merely naming a word does not count.
    for (const auto& line : ts::cli::synopsisLines(c)) text += "  " + line + "\n";
    return text;
}

std::vector<std::string> sorted(std::vector<std::string> words) {
    std::sort(words.begin(), words.end());
    return words;
}

}  // namespace

TEST(CliHelp, EveryCommandAndItemIsInTheUsageTextAndTheManualPage) {
    const auto help = runCli({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    const std::string manual = manualPage();
    ASSERT_FALSE(manual.empty());
    for (const auto& c : ts::cli::commands()) {
        // The name must start an indented line and be followed by a space, so a name that is a
        // prefix of another does not pass on its behalf.
        EXPECT_NE(help.out.find("\n  " + c.name + " "), std::string::npos) << c.name << " is not in --help";
        // An entry of its own under COMMANDS.
        EXPECT_NE(manual.find(".TP\n\\fB" + inTroff(c.name) + "\\fR"), std::string::npos)
            << c.name << " has no entry in tallyscope-cli(1)";
        for (const auto& word : c.words) {
            EXPECT_NE(help.out.find(word), std::string::npos) << c.name << " " << word << " is not in --help";
            EXPECT_NE(manual.find("\\fB" + inTroff(word) + "\\fR"), std::string::npos)
                << c.name << " " << word << " is not in tallyscope-cli(1)";
        }
    }
}

// Every description starts in one column, whatever the length of the usage
// before it; one too long for the column goes on the line below, in the column.
TEST(CliHelp, DescriptionsStartInOneColumn) {
    const auto help = runCli({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    const auto printed = lines(help.out);
    // Counts the UTF-8 characters before the description. It returns npos when the description is
    // not on that line.
    const auto columnOf = [](const std::string& line, const std::string& description) {
        const size_t at = line.find(description);
        return at == std::string::npos ? std::string::npos : ts::driver::utf8CharCount(line.substr(0, at));
    };
    std::set<size_t> columns;
    size_t rows = 0;
    for (const auto& c : ts::cli::commands()) {
        for (const auto& row : c.synopsis) {
            ++rows;
            // A usage line printed alone means its description went to the next line. That line
            // must start exactly at the description.
            const auto usage = std::find(printed.begin(), printed.end(), "  " + row.usage);
            if (usage != printed.end() && usage + 1 != printed.end()) {
                EXPECT_EQ((usage + 1)->find_first_not_of(' '), columnOf(*(usage + 1), row.description)) << row.usage;
                columns.insert(columnOf(*(usage + 1), row.description));
                continue;
            }
            // Otherwise the usage and its description share one line, and the description must end
            // it.
            const auto line = std::find_if(printed.begin(), printed.end(), [&](const std::string& l) {
                return l.starts_with("  " + row.usage + " ") && l.ends_with(row.description);
            });
            ASSERT_NE(line, printed.end()) << row.usage << " is not on a line of its own in --help";
            columns.insert(columnOf(*line, row.description));
        }
    }
    EXPECT_GT(rows, ts::cli::commands().size());  // sub-commands with rows of their own are among them
    // All descriptions, on the same line or the next, start in a single character column.
    EXPECT_EQ(columns.size(), 1u) << help.out;
}

// A family with items and a plain command.
TEST(CliHelp, HelpCommandPrintsThatCommandOnly) {
    for (const auto& c : ts::cli::commands()) {
        // get has items and rnm is a plain command; only these two are checked.
        if (c.name != "get" && c.name != "rnm") continue;
        const auto run = runCli({"help", c.name});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.out.find("\n" + synopsisText(c)), std::string::npos) << run.out;
        for (const auto& other : ts::cli::commands()) {
            if (other.name == c.name) continue;
            // (A line may name another command's words, so only whole lines count.)
            EXPECT_EQ(run.out.find("\n" + synopsisText(other)), std::string::npos) << c.name << ": " << run.out;
        }
    }
    const auto unknown = runCli({"help", "no-such-command"});
    EXPECT_EQ(unknown.exitCode, 2);
    // An unknown command prints exactly this message and points to --help, with exit code 2.
    EXPECT_EQ(unknown.err, "ошибка: неизвестная команда no-such-command\nСправка: tallyscope-cli --help\n");
}

// The README shows what --help prints; the copy cannot drift from the program.
TEST(CliHelp, ReadmeShowsTheUsageTextAsPrinted) {
    const std::string readme = ts::testsupport::fileText(TALLYSCOPE_SOURCE_DIR "/README.md");
    const std::string intro = "What `tallyscope-cli --help` prints:\n\n```\n";
    const size_t start = readme.find(intro);
    ASSERT_NE(start, std::string::npos) << "README.md has no copy of --help";
    const size_t from = start + intro.size();
    // The copy runs from just after the opening fence to the next closing fence, and must equal
    // --help byte for byte.
    const size_t end = readme.find("```\n", from);
    ASSERT_NE(end, std::string::npos);
    const auto help = runCli({"--help"});
    ASSERT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(readme.substr(from, end - from), help.out) << "README.md's copy of --help differs from the program's";
}

// Every command that makes a fiscal document says, in --help and in its own
// help, that it needs --yes and what each exit code means of the document.
TEST(CliHelp, FiscalCommandsNameTheirExitCodes) {
    for (const std::string name : {"register", "reregister", "close-fn", "do"}) {
        const auto own = runCli({"help", name});
        EXPECT_EQ(own.exitCode, 0) << own.err;
        for (const std::string& line : ts::cli::fiscalExitNotes()) {
            // Each exit note must appear as its own line indented by six spaces in the command's
            // own help.
            EXPECT_NE(own.out.find("      " + line + "\n"), std::string::npos) << name << ": " << own.out;
        }
    }
    const std::string manual = manualPage();
    // The search starts at the EXIT STATUS section, so mentions elsewhere in the page do not
    // count.
    const size_t exitStatus = manual.find(".SH EXIT STATUS");
    ASSERT_NE(exitStatus, std::string::npos);
    for (const std::string named : {"\\fBregister\\fR", "\\fBreregister\\fR", "\\fBclose\\-fn\\fR",
                                    "\\fBdo open\\-shift\\fR", "\\fBdo close\\-shift\\fR",
                                    "\\fBdo z\\-report\\fR"}) {
        EXPECT_NE(manual.find(named, exitStatus), std::string::npos) << named << " is not under EXIT STATUS";
    }
}

// --version answers before anything else starts: the desktop program needs no display for it.
TEST(CliHelp, EveryProgramShowsTheProjectVersion) {
    const std::vector<std::pair<std::string, std::string>> programs{
        {"tallyscope-cli", TALLYSCOPE_CLI_PATH},
#ifdef TALLYSCOPE_SIM_PATH
        {"tallyscope-sim", TALLYSCOPE_SIM_PATH},
#endif
#ifdef TALLYSCOPE_PATH  // built where Qt is
        {"tallyscope", TALLYSCOPE_PATH},
#endif
    };
    for (const auto& [name, path] : programs) {
        const auto withoutDisplay = [&path = path](const std::string& option) {
            // env -u removes the display variables. A program that tried to open a display before
            // answering would fail here.
            return runProgram({"/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", path,
                               option});
        };
        const auto version = withoutDisplay("--version");
        EXPECT_EQ(version.exitCode, 0) << version.err;
        // Exactly the program's name, the project version and a newline.
        EXPECT_EQ(version.out, name + " " + ts::kVersion + "\n");
        const auto help = withoutDisplay("--help");
        EXPECT_EQ(help.exitCode, 0) << help.err;
        EXPECT_EQ(help.out.rfind("Использование: " + name + " [ПАРАМЕТР]...", 0), 0u) << help.out;
    }
}

TEST(CliCompletion, OffersTheTablesWords) {
    const auto& table = ts::cli::commands();
    const auto wordsOf = [&](const std::string& name) {
        // This assumes the named command is in the table.
        return sorted(std::find_if(table.begin(), table.end(), [&](const auto& c) { return c.name == name; })->words);
    };
    // An empty word offers every command name, as does the word after help.
    EXPECT_EQ(completions({""}), sorted(commandNames()));
    EXPECT_EQ(completions({"help", ""}), sorted(commandNames()));
    EXPECT_EQ(completions({"get", ""}), wordsOf("get"));
    // Global options and their values before the command do not change what the command offers.
    EXPECT_EQ(completions({"-t", "127.0.0.1:8200", "--timeout", "500", "-v", "set", ""}), wordsOf("set"));
    EXPECT_EQ(completions({"do", "re"}), (std::vector<std::string>{"reboot", "reset-mgm"}));
    EXPECT_EQ(completions({"settings", "a"}), (std::vector<std::string>{"apply"}));
    // --yes after the commands that take it, wherever it stands; the items after it.
    for (const std::string name : {"register", "reregister", "close-fn", "do", "settings"}) {
        // --yes is offered after any word of these commands, shown here after an arbitrary "x".
        EXPECT_EQ(completions({name, "x", "--y"}), std::vector<std::string>{"--yes"}) << name;
    }
    EXPECT_EQ(completions({"do", "--"}), std::vector<std::string>{"--yes"});
    EXPECT_EQ(completions({"do", "--yes", "z"}), std::vector<std::string>{"z-report"});
    // info takes no options, so nothing is offered.
    EXPECT_EQ(completions({"info", "--"}), std::vector<std::string>{});
    // Past the item: the shell's own file names (register REQUEST.json).
    EXPECT_EQ(completions({"get", "header", ""}), std::vector<std::string>{});
    EXPECT_EQ(completions({"--vers"}), std::vector<std::string>{"--version"});
    EXPECT_EQ(completions({"archive", ""}), std::vector<std::string>{"export"});
    EXPECT_EQ(completions({"archive", "export", "a.csv", "--f"}), (std::vector<std::string>{"--format", "--from"}));
    EXPECT_EQ(completions({"archive", "export", "a.csv", "--format", ""}), (std::vector<std::string>{"csv", "jsonl"}));
    EXPECT_EQ(completions({"archive", "export", "a.csv", "--from", ""}), std::vector<std::string>{});
    // A file name follows --record, and the command after it.
    EXPECT_EQ(completions({"--record", ""}), std::vector<std::string>{});
    std::vector<std::string> se;
    for (const auto& name : commandNames()) {
        if (name.rfind("se", 0) == 0) se.push_back(name);
    }
    // After --record and its file name, completion is back to command names, here those starting
    // with "se".
    EXPECT_EQ(completions({"--record", "trace.jsonl", "se"}), sorted(se));
}

TEST(CliCompletion, EveryOptionOfferedIsInTheUsageTextAndTheManualPage) {
    const auto options = completions({"-"});
    ASSERT_FALSE(options.empty());
    const auto help = runCli({"--help"});
    const std::string manual = manualPage();
    for (const auto& option : options) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option << " is not in --help";
        EXPECT_NE(manual.find(inTroff(option)), std::string::npos) << option << " is not in tallyscope-cli(1)";
    }
}

TEST(CliCompletion, TargetsOfferTheSerialPorts) {
    ts::testsupport::TempDir dev;
    // tty1 and null stand next to the serial names to show that they are not offered.
    for (const char* name : {"ttyUSB0", "ttyACM1", "ttyS0", "tty1", "null"}) dev.write(name, "");
    ASSERT_EQ(::mkdir(dev.file("serial").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(dev.file("serial/by-id").c_str(), 0755), 0);
    dev.write("serial/by-id/usb-Orvek_KKT-if00", "");
    // The completion script's port lister is run on the temporary directory as $2 instead of the
    // real device directory.
    const auto run = runProgram({"/bin/bash", "--norc", "-c", "source \"$1\"; _tallyscope_cli_ports \"$2\"", "bash",
                                 TALLYSCOPE_COMPLETION_PATH, dev.path()});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Only the three serial device names and the entry under serial/by-id are offered.
    EXPECT_EQ(sorted(lines(run.out)), sorted({dev.file("ttyUSB0"), dev.file("ttyACM1"), dev.file("ttyS0"),
                                              dev.file("serial/by-id/usb-Orvek_KKT-if00")}));
}
