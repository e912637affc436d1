// tallyscope-cli health against a fleet of simulated registers on loopback,
// each aged differently, and a target nobody answers.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <map>
#include <regex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"
#include "cli_runner.h"
#include "sim/register_fleet.h"
#include "testsupport/raw_pty.h"
#include "testsupport/temp_dir.h"

extern char** environ;

namespace ts::clitest {
namespace {

using nlohmann::json;

// Splits the lines of an aligned table at runs of two or more spaces.
std::vector<std::vector<std::string>> tableRows(const std::string& text) {
    // Each line becomes one row; a cell ends where two spaces start, so a single space stays
    // inside a cell. For example, "a  b c   d" gives "a", "b c", "d". An empty line gives a row
    // with no cells.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        size_t start = 0;
        while (start < line.size()) {
            // When no gap is left, gap is npos, and substr's too-large count takes the rest of the
            // line as the last cell.
            const size_t gap = line.find("  ", start);
            cells.push_back(line.substr(start, gap - start));
            if (gap == std::string::npos) break;
            // The next cell starts after the whole run of spaces. Trailing spaces give npos here,
            // which ends the loop without an empty cell.
            start = line.find_first_not_of(' ', gap);
        }
        rows.push_back(cells);
    }
    return rows;
}

// RFC 4180 records: quoted fields may hold commas and doubled quotes.
std::vector<std::vector<std::string>> csvRows(const std::string& text) {
    // Starts with one open row. Each newline closes the current field and opens the next row.
    std::vector<std::vector<std::string>> rows(1);
    std::string field;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // Inside quotes, a doubled quote stands for one quote character. For example,
            // "b,""c""" reads as b,"c with the comma kept.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            // A comma outside quotes ends the field. The field is moved into the row and then
            // cleared, so it is empty for the next field.
            rows.back().push_back(std::move(field));
            field.clear();
        } else if (c == '\n') {
            rows.back().push_back(std::move(field));
            field.clear();
            rows.emplace_back();
        } else {
            field += c;
        }
    }
    // Drops the empty row opened by the final newline. For empty text this removes the only row,
    // so no records come back.
    if (rows.back().empty()) rows.pop_back();
    return rows;
}

// Each test gets four simulated registers fiscalized and aged as SetUp describes, plus an address
// with no listener and a temporary directory for target files.
class HealthCli : public ::testing::Test {
protected:
    // Register 1 in order, 2 with a document waiting 22 days, 3 with an FN
    // ending in 5 days, 4 with its clock 10 minutes ahead.
    void SetUp() override {
        // fiscalize() answers with something false on success, so each register must be fiscalized
        // before it is aged.
        for (size_t i = 0; i < fleet_.size(); ++i) ASSERT_FALSE(fleet_.at(i).reg.fiscalize());
        fleet_.at(1).reg.ageOldestUnsent(22);
        fleet_.at(2).reg.setFnDaysLeft(5);
        fleet_.at(3).reg.skewClock(600);
        // Port 0 lets the fleet pick free ports. target() then counts up from firstPort().
        ASSERT_FALSE(fleet_.start("127.0.0.1", 0));
        // A port nobody listens on: taken to learn a free one, then let go.
        sim::SimRegister nobody;
        sim::LinkFaults faults;
        sim::TcpServer gone(nobody, faults);
        ASSERT_FALSE(gone.start("127.0.0.1", 0));
        unreachable_ = "127.0.0.1:" + std::to_string(gone.port());
    }
    // This assumes the fleet's ports are consecutive: register i listens on firstPort() + i.
    std::string target(size_t i) const { return "127.0.0.1:" + std::to_string(fleet_.firstPort() + static_cast<int>(i)); }
    // The serial a register of the fleet reports is derived from the default identity's serial and
    // the register's index.
    std::string serial(size_t i) const { return sim::countedSerial(sim::Identity{}.serial, static_cast<int>(i)); }
    // Sums the connections every fleet server has taken. It is used to prove that a refused
    // command line reached no register.
    int connections() {
        int n = 0;
        for (size_t i = 0; i < fleet_.size(); ++i) n += fleet_.at(i).server->connectionCount();
        return n;
    }

    sim::RegisterFleet fleet_{4, sim::RegisterOptions{}, ""};
    std::string unreachable_;
    testsupport::TempDir files_;
};

TEST_F(HealthCli, TableCsvAndJsonOfAFleetFromAFile) {
    // The list mixes a comment line, a comment after a target, a blank line and the unreachable
    // address in the middle. Only the five targets may become rows.
    const std::string list = files_.write("fleet.txt", "# the shop on the corner\n" + target(0) + "\n" + target(1) +
                                                           "   # the one by the door\n\n" + unreachable_ + "\n" +
                                                           target(2) + "\n" + target(3) + "\n");
    const std::vector<std::string> targets = {target(0), target(1), unreachable_, target(2), target(3)};
    // The unreachable target has no serial. The table shows it as "—", and CSV and JSON as an
    // empty string.
    const std::vector<std::string> serials = {serial(0), serial(1), "", serial(2), serial(3)};
    // The worst level per target in list order. Register 1 is warned for 22 days unsent. The
    // unreachable target and the FN with 5 days left are alerts, and the skewed clock is a
    // warning.
    const std::vector<std::string> worst = {"ok", "warning", "alert", "alert", "warning"};

    const CliRun table = runCli({"health", "-T", list});
    // At least one alert makes the exit code 4. ExitStatusFollowsTheWorstLevel gives 3 for a
    // warning and 0 when all is in order.
    EXPECT_EQ(table.exitCode, 4) << table.err;
    const auto lines = tableRows(table.out);
    // One heading row plus one row for each of the five targets.
    ASSERT_EQ(lines.size(), targets.size() + 1) << table.out;
    EXPECT_EQ(lines[0], (std::vector<std::string>{"ЦЕЛЬ", "ЗАВОДСКОЙ №", "УРОВЕНЬ", "ЗАМЕЧАНИЯ"}));
    // Rows come in the order the registers finish.
    std::map<std::string, std::vector<std::string>> rowOf;
    for (size_t i = 1; i < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), 4u) << table.out;
        // Rows are keyed by their target so they can be checked in list order, whatever order they
        // finished in.
        rowOf[lines[i][0]] = lines[i];
    }
    const std::map<std::string, std::string> words = {{"ok", "норма"}, {"warning", "внимание"}, {"alert", "тревога"}};
    std::vector<std::vector<std::string>> rows = {lines[0]};
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        ASSERT_EQ(rowOf.count(targets[i]), 1u) << table.out;
        rows.push_back(rowOf[targets[i]]);
        EXPECT_EQ(rows[i + 1][1], serials[i].empty() ? "—" : serials[i]);
        EXPECT_EQ(rows[i + 1][2], words.at(worst[i]));
    }
    EXPECT_EQ(rows[1][3], "—");
    // rfind with position 0 only matches at the start, so this is a prefix test.
    EXPECT_EQ(rows[2][3].rfind("Не переданы в ОФД: 1, первый от ", 0), 0u) << rows[2][3];
    EXPECT_NE(rows[2][3].find("(22 дн.), подробнее: tallyscope-cli ofd check"), std::string::npos) << rows[2][3];
    // rows[5] is target(3): a warning for the clock, and no documents waiting, so no hint.
    EXPECT_EQ(rows[5][3].find("ofd check"), std::string::npos) << "only documents that wait get the hint";
    EXPECT_EQ(rows[3][3].rfind("нет ответа (подключение: ", 0), 0u) << rows[3][3];
    EXPECT_NE(rows[4][3].find("(5 дн.)"), std::string::npos) << rows[4][3];
    EXPECT_EQ(rows[5][3].rfind("Часы ККТ спешат (", 0), 0u) << rows[5][3];
    // The columns line up although no row waited for the others: each cell
    // starts, in characters, where its heading does.
    const auto columnStarts = [](const std::string& line, const std::vector<std::string>& cells) {
        std::vector<size_t> starts;
        size_t from = 0;
        for (const std::string& cell : cells) {
            // Each search starts past the previous cell, so a cell whose text also appears earlier
            // in the line is not matched there.
            from = line.find(cell, from);
            size_t chars = 0;
            // Counts characters by skipping UTF-8 continuation bytes (10xxxxxx). For example,
            // "ЦЕЛЬ" is eight bytes but four characters, so Cyrillic cells compare by the column
            // they show in.
            for (size_t b = 0; b < from; ++b) chars += (static_cast<unsigned char>(line[b]) & 0xC0) != 0x80;
            starts.push_back(chars);
            from += cell.size();
        }
        return starts;
    };
    std::istringstream text(table.out);
    std::vector<std::string> raw;
    for (std::string line; std::getline(text, line);) raw.push_back(line);
    // Raw lines and split rows must pair up one for one for the column comparison below.
    ASSERT_EQ(raw.size(), lines.size());
    for (size_t i = 1; i < raw.size(); ++i) {
        EXPECT_EQ(columnStarts(raw[i], lines[i]), columnStarts(raw[0], lines[0])) << table.out;
    }
    // Progress goes to standard error only.
    EXPECT_NE(table.err.find("проверено 5 из 5"), std::string::npos) << table.err;
    EXPECT_EQ(table.out.find("проверено"), std::string::npos);

    // CSV has one record per finding rather than one per register. --jobs 2 checks at most two
    // registers at a time here.
    const CliRun csv = runCli({"health", "-T", list, "--format", "csv", "--jobs", "2"});
    EXPECT_EQ(csv.exitCode, 4);
    const auto records = csvRows(csv.out);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0], (std::vector<std::string>{"target", "serial", "worst", "check", "level", "text", "figure"}));
    std::map<std::string, std::vector<std::vector<std::string>>> byTarget;
    for (size_t i = 1; i < records.size(); ++i) {
        ASSERT_EQ(records[i].size(), 7u) << csv.out;
        byTarget[records[i][0]].push_back(records[i]);
    }
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        const auto& mine = byTarget[targets[i]];
        // A register that answers yields seven findings. The unreachable one yields a single
        // no-answer record.
        ASSERT_EQ(mine.size(), serials[i].empty() ? 1u : 7u);
        for (const auto& r : mine) {
            // Every record repeats its register's serial and worst level, whichever finding it
            // carries.
            EXPECT_EQ(r[1], serials[i]);
            EXPECT_EQ(r[2], worst[i]);
        }
    }
    EXPECT_EQ(byTarget[target(1)][0][3], "unsent");
    EXPECT_EQ(byTarget[target(1)][0][4], "warning");
    EXPECT_EQ(byTarget[target(1)][0][6], "22 дн.");
    EXPECT_EQ(byTarget[unreachable_][0][3], "no-answer");
    EXPECT_EQ(byTarget[unreachable_][0][5], "нет ответа");

    const CliRun js = runCli({"health", "-T", list, "--format", "json"});
    EXPECT_EQ(js.exitCode, 4);
    // With exceptions off, bad JSON parses to a discarded value. is_array() then fails the
    // assertion instead of throwing.
    const json registers = json::parse(js.out, nullptr, false);
    ASSERT_TRUE(registers.is_array()) << js.out;
    ASSERT_EQ(registers.size(), targets.size());
    json parsed = json::array();
    // Registers are printed as they finish, so they are reordered into target order before
    // indexing.
    for (const std::string& t : targets) {
        for (const auto& r : registers) {
            if (r["target"] == t) parsed.push_back(r);
        }
    }
    ASSERT_EQ(parsed.size(), targets.size()) << js.out;
    for (size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        EXPECT_EQ(parsed[i]["target"], targets[i]);
        EXPECT_EQ(parsed[i]["serial"], serials[i]);
        EXPECT_EQ(parsed[i]["worst"], worst[i]);
        ASSERT_TRUE(parsed[i]["findings"].is_array());
        for (const auto& f : parsed[i]["findings"]) {
            for (const char* key : {"check", "level", "text", "figure"}) EXPECT_TRUE(f[key].is_string()) << key;
        }
    }
    // parsed[3] is target(2), the register whose FN ends in five days. Its second finding is the
    // validity alert.
    EXPECT_EQ(parsed[3]["findings"][1]["check"], "fn-validity");
    EXPECT_EQ(parsed[3]["findings"][1]["level"], "alert");
    EXPECT_EQ(parsed[3]["findings"][1]["figure"], "5 дн.");
    EXPECT_EQ(parsed[1]["findings"][0]["hint"], "подробнее: tallyscope-cli ofd check");
    // The hint key is left out entirely, not written empty, when nothing waits.
    EXPECT_FALSE(parsed[0]["findings"][0].contains("hint")) << "all documents sent";
}

TEST_F(HealthCli, ExitStatusFollowsTheWorstLevel) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exit;
    } const cases[] = {
        {"all in order", {"-t", target(0)}, 0},
        {"a warning", {"-t", target(0), "-t", target(1), "-t", target(3)}, 3},
        {"an alert", {"-t", target(1), "-t", target(2)}, 4},
        {"unreachable", {"-t", target(0), "-t", unreachable_}, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> args = {"health"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun run = runCli(args);
        EXPECT_EQ(run.exitCode, c.exit) << run.out << run.err;
        // The number of rows is one per "-t TARGET" pair plus the heading.
        EXPECT_EQ(tableRows(run.out).size(), c.args.size() / 2 + 1) << run.out;
        // One register: no progress at all.
        EXPECT_EQ(run.err.find("проверено") == std::string::npos, c.args.size() == 2) << run.err;
    }
    // -t before the command may repeat as well.
    const CliRun global = runCli({"-t", target(0), "-t", target(1), "health"});
    EXPECT_EQ(global.exitCode, 3);
    EXPECT_EQ(tableRows(global.out).size(), 3u) << global.out;
}

// -v with registers checked at once: the link's lines of all of them and the
// progress share standard error, and each comes out as a whole line.
TEST_F(HealthCli, VerboseLinesOfRegistersCheckedAtOnceStayWhole) {
    // Each register four times over: sixteen checks at once.
    std::vector<std::string> args{"-v", "health", "--jobs", "16"};
    for (int round = 0; round < 4; ++round) {
        for (size_t i = 0; i < fleet_.size(); ++i) args.insert(args.end(), {"-t", target(i)});
    }
    const CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 4) << run.err;
    std::stringstream err(run.err);
    size_t sent = 0, answered = 0, progress = 0;
    for (std::string line; std::getline(err, line);) {
        if (line.starts_with(">> TX: <")) {
            ++sent;
        } else if (line.starts_with("<< RX: <") || line.starts_with("<< RX (ERR): <")) {
            ++answered;
        } else if (std::regex_match(line, std::regex("проверено [0-9]+ из 16"))) {
            ++progress;
        } else {
            // Any other line is a mix of two writers, or a line cut short.
            ADD_FAILURE() << "a broken line: \"" << line << "\"";
        }
    }
    // More than one request per check. Each request must be matched by one answer line, error
    // answers included.
    EXPECT_GT(sent, 16u);
    EXPECT_EQ(answered, sent);
    EXPECT_GT(progress, 0u);
}

// A shift left open: over 20 hours a warning, over 24 (the register sells
// nothing more) an alert, both in the shift's own row with its hours.
TEST_F(HealthCli, AShiftOpenTooLongIsAWarningThenAnAlert) {
    struct Case {
        int hours;
        int exit;
        std::string level, text, figure;
    } const cases[] = {
        {19, 0, "ok", "Смена №1 открыта", "19 ч 0 мин"},
        {21, 3, "warning", "Смена №1 открыта", "21 ч 0 мин"},
        {25, 4, "alert", "Смена №1 открыта больше 24 ч, чеки не пробиваются: закройте смену", "1 дн. 1 ч"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hours);
        // The same register is aged again for each case, with the hours rising from case to case.
        fleet_.at(0).reg.ageOpenShift(c.hours);
        const CliRun run = runCli({"health", "-t", target(0), "--format", "csv"});
        EXPECT_EQ(run.exitCode, c.exit) << run.out << run.err;
        std::vector<std::string> shift;
        for (const auto& r : csvRows(run.out)) {
            // Only the record whose check is "shift" is kept. Size 7 skips anything that is not a
            // full record.
            if (r.size() == 7 && r[3] == "shift") shift = r;
        }
        ASSERT_EQ(shift.size(), 7u) << run.out;
        EXPECT_EQ(shift[4], c.level);
        EXPECT_EQ(shift[5], c.text);
        EXPECT_EQ(shift[6], c.figure);
    }
}

// A file saved by a Windows editor: a byte-order mark before the first line,
// CR LF line ends, spaces and tabs around a target. None of it is part of a
// target: both registers are reached.
TEST_F(HealthCli, ByteOrderMarkLineEndsAndSpacesAreNotPartOfATarget) {
    const std::string list = files_.write(
        "windows.txt", "\xEF\xBB\xBF" + target(0) + "\r\n  \t" + target(1) + " \t # by the door\r\n# end\r\n");
    const CliRun run = runCli({"health", "-T", list});
    // Register 1 has a document waiting 22 days, so the worst level is a warning and the exit code
    // is 3.
    EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
    const auto rows = tableRows(run.out);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    // Rows come as registers finish: each target's row, wherever it stands.
    std::map<std::string, std::string> serialOf;
    for (size_t i = 1; i < rows.size(); ++i) serialOf[rows[i].at(0)] = rows[i].at(1);
    EXPECT_EQ(serialOf[target(0)], serial(0)) << run.out;
    EXPECT_EQ(serialOf[target(1)], serial(1)) << run.out;
}

TEST_F(HealthCli, WrongUsageExitsTwoAndAsksNoRegister) {
    const std::string badLine = files_.write("bad.txt", target(0) + "\n127.0.0.1:70000\n");
    // Lines that cannot be a target, each refused with its FILE:LINE.
    const std::string spaced = files_.write("spaced.txt", target(0) + "\n127.0.0.1 8200\n");
    const std::string typo = files_.write("typo.txt", "# two\n" + target(0) + "\n127.0.0.1:8460x\n");
    const std::string bom = "\xEF\xBB\xBF";
    const std::string markInside = files_.write("mark.txt", target(0) + "\n\n" + bom + target(1) + "\n");
    struct Case {
        std::vector<std::string> args;
        std::string error;
    } const cases[] = {
        {{"health"}, "не задано устройство"},
        {{"health", "-t", target(0), "--format", "xml"}, "--format"},
        {{"health", "-t", target(0), "--jobs", "0"}, "--jobs"},
        {{"health", "-t", target(0), "--jobs"}, "--jobs"},
        {{"health", "-T", files_.file("missing.txt")}, "missing.txt"},
        {{"health", "-T", badLine}, badLine + ":2: "},
        {{"health", "-T", spaced}, spaced + ":2: неверный адрес «127.0.0.1 8200»: ожидается IP-адрес или имя узла"},
        {{"health", "-T", typo}, typo + ":3: неверный порт в адресе 127.0.0.1:8460x: ожидается число от 1 до 65535"},
        {{"health", "-T", markInside}, markInside + ":3: неверный адрес «" + bom + "127.0.0.1»"},
        {{"health", "-t", target(0), "extra"}, "extra"},
    };
    for (const auto& c : cases) {
        // The last argument names the case in a failure message.
        SCOPED_TRACE(c.args.back());
        const CliRun run = runCli(c.args);
        EXPECT_EQ(run.exitCode, 2) << run.err;
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
        // A usage error prints nothing to standard output.
        EXPECT_TRUE(run.out.empty()) << run.out;
    }
    // No case, not even one whose first target line was valid, made a single connection.
    EXPECT_EQ(connections(), 0);
}


// tallyscope-sim running as its own process.
std::vector<std::string> simArgs(const std::vector<std::string>& args) {
    // The simulator binary's path, fixed at build time, becomes argv[0].
    std::vector<std::string> all{TALLYSCOPE_SIM_PATH};
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

// A serial device that never ends its answer: a byte every 20 ms, whatever
// it is asked, until the test ends.
class TricklingPort {
public:
    // The read waits at most 20 ms. The device then writes one byte whether or not anything was
    // asked, so the answer never ends.
    TricklingPort() {
        device_ = std::thread([this] {
            while (!stop_) {
                (void)pty_.read(std::chrono::milliseconds(20));  // what it is asked, and the device's pace
                pty_.write("a");
            }
        });
    }
    ~TricklingPort() {
        // The thread sees the flag after at most one more read time-out. Join then waits for it
        // before the pty is destroyed.
        stop_ = true;
        device_.join();
    }
    TricklingPort(const TricklingPort&) = delete;
    TricklingPort& operator=(const TricklingPort&) = delete;
    const std::string& path() const { return pty_.slavePath(); }

private:
    testsupport::RawPty pty_;
    // Atomic because the destructor writes it while the device thread reads it.
    std::atomic<bool> stop_{false};
    std::thread device_;
};

std::string regexQuoted(const std::string& text) {
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

// A port that keeps sending without ever ending an answer holds only its
// own row: the other registers are written meanwhile, and the port's answer
// ends at its total deadline (ten time-outs) with "нет ответа".
TEST_F(HealthCli, TricklingPortHoldsOnlyItsOwnRow) {
    TricklingPort port;
    {
        // Ten minutes before the port's answer would end: the register's row comes long before.
        ChildProcess cli({TALLYSCOPE_CLI_PATH, "--timeout", "60000", "health", "-t", port.path(), "-t", target(0)});
        // The pattern is the register's target, serial and "норма" separated by runs of spaces, as
        // the table aligns them. An empty match means no such line came.
        const std::smatch row = cli.waitForLine(std::regex("^" + regexQuoted(target(0)) + " +" + serial(0) + " +норма"));
        EXPECT_FALSE(row.empty()) << "no row for the register while the port trickles";
        EXPECT_TRUE(cli.running());
    }
    // A 200 ms time-out gives a total deadline of ten time-outs: 10 × 200 = 2000 ms, the figure
    // checked in the port's row.
    const CliRun run = runCli({"--timeout", "200", "health", "-t", port.path(), "-t", target(0)});
    EXPECT_EQ(run.exitCode, 4) << run.err;
    const auto rows = tableRows(run.out);
    ASSERT_EQ(rows.size(), 3u) << run.out;
    bool portRow = false;
    for (const auto& r : rows) {
        // The heading and the register's row are skipped; only the port's own row is checked.
        if (r[0] != port.path()) continue;
        portRow = true;
        ASSERT_EQ(r.size(), 4u) << run.out;
        EXPECT_EQ(r[2], "тревога");
        EXPECT_NE(r[3].find("ответ ККТ не завершён за 2000 мс"), std::string::npos) << r[3];
    }
    EXPECT_TRUE(portRow) << run.out;
}

// The simulator program's own options: a fleet on free consecutive ports,
// registered, each of them aged.
TEST(HealthSimulatorProgram, FleetOptionsProduceTheirFindings) {
    // A value after @ picks a register by its 1-based number. The FN flag goes to register 2, the
    // clock 900 s behind to register 3, and a 22-hour shift to register 1.
    ChildProcess sim(simArgs({"--count", "3", "--listen", "127.0.0.1:0", "--no-ofd", "--registered", "--fn-flags",
                              "0x01@2", "--clock-skew", "-900@3", "--shift-age", "22@1"}));
    // The simulator announces its first and last port. A match holds the whole line plus the two
    // captured ports, hence size 3.
    const std::smatch ports = sim.waitForLine(std::regex("TCP 127\\.0\\.0\\.1:([0-9]+) … 127\\.0\\.0\\.1:([0-9]+)"));
    ASSERT_EQ(ports.size(), 3u) << "the simulator did not say where it listens";
    const int first = std::stoi(ports[1]);
    // Three registers on consecutive ports: the last is the first plus 2.
    ASSERT_EQ(std::stoi(ports[2]), first + 2);

    std::vector<std::string> args = {"health", "--format", "json"};
    for (int i = 0; i < 3; ++i) args.insert(args.end(), {"-t", "127.0.0.1:" + std::to_string(first + i)});
    const CliRun run = runCli(args);
    EXPECT_EQ(run.exitCode, 4) << run.err;
    const json list = json::parse(run.out, nullptr, false);
    ASSERT_TRUE(list.is_array() && list.size() == 3) << run.out;
    // In the order of the targets, whichever finished first.
    json parsed = json::array();
    for (int i = 0; i < 3; ++i) {
        for (const auto& r : list) {
            if (r["target"] == "127.0.0.1:" + std::to_string(first + i)) parsed.push_back(r);
        }
    }
    ASSERT_EQ(parsed.size(), 3u) << run.out;
    // 22 hours open is over 20, so register 1 is only warned.
    EXPECT_EQ(parsed[0]["worst"], "warning");
    EXPECT_EQ(parsed[1]["worst"], "alert");
    EXPECT_EQ(parsed[2]["worst"], "warning");
    EXPECT_EQ(parsed[1]["serial"], "0493001235");
    // Returns the text of the named check's first finding, or an empty string when that register
    // has no such finding.
    const auto textOf = [&](size_t i, const std::string& check) {
        for (const auto& f : parsed[i]["findings"]) {
            if (f["check"] == check) return f["text"].get<std::string>();
        }
        return std::string();
    };
    EXPECT_EQ(textOf(1, "fn-flag"), "Срочная замена ФН");
    EXPECT_EQ(textOf(2, "clock"), "Часы ККТ отстают");
    EXPECT_EQ(textOf(0, "fn-phase"), "Фаза ФН: Боевой режим");
    EXPECT_EQ(textOf(0, "shift"), "Смена №1 открыта");
    // Registers not given a shift age report shift 0 as closed.
    EXPECT_EQ(textOf(1, "shift"), "Смена №0 закрыта");
}

}  // namespace
}  // namespace ts::clitest
