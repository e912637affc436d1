// The service form against the simulated register over loopback TCP: a read
// fills the form, edits become changes, the write task writes them, the
// register restarts after a network change and answers again afterwards.
#include <functional>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "app/diagnostic_log.h"
#include "app/service/service_button.h"
#include "app/service/service_cliche.h"
#include "app/service/service_clock.h"
#include "app/service/service_operations.h"
#include "app/service/service_state.h"
#include "app/service/service_write.h"
#include "driver/orvek_driver.h"
#include "testsupport/loopback_register.h"

namespace ts::app {
namespace {

using namespace std::chrono_literals;

// How long the simulated register stays unreachable after a restart; the restart test waits at
// most ten times this.
constexpr auto kDowntime = 2000ms;

// Register options with a restart downtime, so a restart leaves the register unreachable for
// kDowntime.
sim::RegisterOptions restartingRegister() {
    sim::RegisterOptions options;
    options.rebootDowntime = kDowntime;
    return options;
}

class ServiceOnDevice : public testsupport::LoopbackRegisterTest {
protected:
    ServiceOnDevice() : LoopbackRegisterTest(restartingRegister(), 3000) {}
    // Connect returns an Error that is false on success. It is not tried after a fatal failure in
    // the base setup.
    void SetUp() override {
        LoopbackRegisterTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_FALSE(dev->Connect());
    }

    // What the tab does on "Считать": the queries on a task, then the form.
    void read() {
        // The header to query is taken from the model before the queries run. finishRead then gets
        // it back with the results and the PC wall time, and updates both model_ and state_,
        // including unreadQueries.
        const std::string header = headerToRead(model_);
        const DeviceSettings settings = ReadAllSettings(*dev);
        finishRead(model_, state_, settings, header, pcWallTime());
    }
    // recalcChanges rebuilds state_.pendingChanges from the model; the IDs keep the order it
    // produces, and tests compare them as exact vectors.
    std::vector<std::string> pendingIds() {
        EXPECT_TRUE(recalcChanges(model_, state_));
        std::vector<std::string> ids;
        for (const auto& c : state_.pendingChanges) ids.push_back(c.ID);
        return ids;
    }
    // Whether a line printed after the first `first` holds `text`.
    bool printedSince(size_t first, const std::string& text) const {
        const auto paper = loopback.reg.paperLines();
        for (size_t k = first; k < paper.size(); ++k) {
            if (paper[k].find(text) != std::string::npos) return true;
        }
        return false;
    }
    // Whether any command sent since index first begins with prefix; rfind at position 0 only
    // matches at the start.
    bool sentStartingWith(size_t first, const std::string& prefix) const {
        for (const auto& c : loopback.commandsSince(first)) {
            if (c.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

    // The write task with every callback recorded.
    struct Written {
        ApplyResult result;
        std::vector<std::string> captions, log;
        std::vector<ServiceWriteSummary> summaries;
        // The count of commands received when the summary callback ran, showing whether the
        // summary came before the restart command.
        size_t commandsAtSummary = 0;
        std::vector<std::string> diagnostics;
        std::string standardOutput;
    };
    // Runs writeServiceChanges with three callbacks: progress (index, total) turned into the
    // button caption, a log line for each failure, and the final summary. The diagnostic log and
    // standard output are captured around the call, so tests can see where failure lines go.
    Written write() {
        Written w;
        const DiagLogCapture diagnostics;
        ::testing::internal::CaptureStdout();
        w.result = writeServiceChanges(
            *dev, state_.pendingChanges,
            {[&](int i, int n) { w.captions.push_back(writingButton(i, n).caption); },
             [&](const std::string& line) { w.log.push_back(line); },
             [&](const ServiceWriteSummary& s) {
                 w.summaries.push_back(s);
                 w.commandsAtSummary = loopback.commands().size();
             }});
        w.standardOutput = ::testing::internal::GetCapturedStdout();
        w.diagnostics = diagnostics.lines();
        return w;
    }

    // Both start fresh for each test; the tests fill them through read() before editing anything.
    ServiceViewModel model_ = makeServiceViewModel(pcWallTime());
    ServiceSettingsState state_;
};

TEST_F(ServiceOnDevice, ReadFillsTheFormWithNothingPendingEvenForCutOptionTwo) {
    ASSERT_FALSE(dev->SetOption(3, 2));
    ASSERT_FALSE(dev->SetOption(9, 18));
    ASSERT_FALSE(dev->SetHeaderLine(1, 2, "Спасибо за покупку", "000101"));
    read();
    EXPECT_TRUE(state_.unreadQueries.empty());
    EXPECT_TRUE(settings::parseDisplayTime(model_.KktTimeStr)) << model_.KktTimeStr;
    EXPECT_EQ(model_.OfdString, "127.0.0.1:7777");
    EXPECT_EQ(model_.LanAddr, "192.168.1.50");
    EXPECT_EQ(model_.LanDns, "192.168.1.1");
    EXPECT_EQ(model_.PrintBaud, "115200");
    EXPECT_FALSE(model_.OptCut);
    EXPECT_TRUE(model_.OptB9_FullX);
    EXPECT_EQ(model_.OptB9_BaseTax, "2");
    EXPECT_EQ(model_.ClicheItems[2].Text(), "Спасибо за покупку");
    EXPECT_EQ(model_.ClicheItems[2].Align(), "1");
    EXPECT_TRUE(pendingIds().empty());
    EXPECT_EQ(buttonAfterRecalc(state_), (ServiceButton{"Считать", true}));

    // Turning the option on gives a change from "0" to "1", and turning it off again removes it,
    // so changes reflect the difference from the value read, not the history of edits.
    model_.OptCut = true;
    ASSERT_EQ(pendingIds(), (std::vector<std::string>{"Opt_Cut"}));
    EXPECT_EQ(settings::displayText(state_.pendingChanges[0].OldValue), "0");
    EXPECT_EQ(settings::displayText(state_.pendingChanges[0].NewValue), "1");
    model_.OptCut = false;
    EXPECT_TRUE(pendingIds().empty());
}

TEST_F(ServiceOnDevice, PrinterFirstLanLastThenRestartAndTheWrittenValuesReadBack) {
    read();
    model_.PrintModel = "2";
    model_.LanAddr = "192.168.1.77";
    ASSERT_EQ(pendingIds(), (std::vector<std::string>{"Printer_Model", "Lan_Settings"}));
    std::reverse(state_.pendingChanges.begin(), state_.pendingChanges.end());  // the task orders them itself

    // The order is reversed first so the task's own ordering is tested: printer, then LAN, then
    // the restart command. commandsAtSummary equal to before + 2 shows the summary was delivered
    // between the last write and the restart.
    const size_t before = loopback.commands().size();
    const Written w = write();
    const auto sent = loopback.commandsSince(before);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].rfind("<SET PRINTER='2'", 0), 0u) << sent[0];
    EXPECT_EQ(sent[1].rfind("<SET LAN='192.168.1.77'", 0), 0u) << sent[1];
    EXPECT_EQ(sent[2], "<DEVICE JOB='0'/>");
    EXPECT_EQ(w.captions, (std::vector<std::string>{"Запись 1/2...", "Запись 2/2..."}));
    ASSERT_EQ(w.summaries.size(), 1u);
    EXPECT_FALSE(w.summaries[0].withErrors);
    EXPECT_EQ(w.summaries[0].title, "Успех");
    EXPECT_EQ(w.summaries[0].text,
              "Настройки успешно сохранены.\n\nБыли изменены сетевые настройки. Устройство перезагружается...");
    EXPECT_EQ(w.commandsAtSummary, before + 2) << "the summary comes before the reboot";
    EXPECT_TRUE(w.log.empty());

    // The read that follows at once finds the register restarting: what it
    // could not read stays as the form had it, unread, and nothing is pending.
    const std::string shownClock = model_.KktTimeStr;
    // This read lands during the downtime. The failed queries stay in unreadQueries, the model
    // keeps its values (the clock included), and editing an unread setting gives no pending
    // change.
    read();
    EXPECT_TRUE(state_.unreadQueries.count("GetOfdSettings"));
    EXPECT_TRUE(state_.unreadQueries.count("GetPrinterSettings"));
    EXPECT_EQ(model_.PrintModel, "2");
    EXPECT_EQ(model_.LanAddr, "192.168.1.77");
    EXPECT_EQ(model_.KktTimeStr, shownClock);
    EXPECT_TRUE(pendingIds().empty());
    model_.PrintModel = "1";
    EXPECT_TRUE(pendingIds().empty()) << "an unread setting is never a change";

    // Once it is up again, on the address it always listened on, it has the
    // written values.
    const auto giveUp = std::chrono::steady_clock::now() + 10 * kDowntime;
    // Polls GetPowerFlag every 100 ms until it succeeds or 10 × kDowntime (20 s) passes; the read
    // that follows shows whether the register came back.
    while (!dev->GetPowerFlag().ok() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(100ms);
    }
    read();
    EXPECT_TRUE(state_.unreadQueries.empty());
    EXPECT_EQ(model_.PrintModel, "2");
    EXPECT_EQ(model_.LanAddr, "192.168.1.77");
    EXPECT_TRUE(pendingIds().empty());
    EXPECT_FALSE(dev->GetPowerFlag().value()) << "it restarted";
}

// Printer model and baud are written in one printer record, so the failing printer command counts
// as two failures. Timezone, QR position and the cliche line are still written.
TEST_F(ServiceOnDevice, TwoFailuresOfFiveAreCountedLoggedAndTheRestWritten) {
    read();
    model_.PrintModel = "2";
    model_.PrintBaud = "9600";
    model_.OptTimezone = "5";
    model_.OptQRPos = "2";
    ASSERT_TRUE(applyClicheLine(model_, 0, {"ООО Ромашка", "1", "0", "0", 0, 0, false}));
    ASSERT_EQ(pendingIds().size(), 5u);

    loopback.reg.failCommands("<SET PRINTER", 1);
    const Written w = write();
    loopback.reg.clearFaults();

    EXPECT_EQ(w.result.failures, 2);
    ASSERT_EQ(w.summaries.size(), 1u);
    EXPECT_TRUE(w.summaries[0].withErrors);
    EXPECT_EQ(w.summaries[0].title, "Завершено с ошибками");
    EXPECT_EQ(w.summaries[0].text, "Не удалось применить 2 настройки.\nСм. лог (консоль).");
    ASSERT_EQ(w.log.size(), 2u);
    EXPECT_EQ(w.log[0].rfind("Error applying Printer_Model: ", 0), 0u) << w.log[0];
    EXPECT_EQ(w.log[1].rfind("Error applying Printer_Baud: ", 0), 0u) << w.log[1];
    EXPECT_EQ(w.diagnostics, w.log) << "the diagnostic log keeps its lines";
    EXPECT_EQ(w.standardOutput, "") << "nothing on the program's standard output";
    EXPECT_EQ(w.captions, (std::vector<std::string>{"Запись 1/5...", "Запись 2/5...", "Запись 3/5...",
                                                    "Запись 4/5...", "Запись 5/5..."}));

    // Read back: the printer keeps its old model and baud, the other three edits took effect, and
    // the model again matches the register, so nothing is pending.
    read();
    EXPECT_EQ(model_.PrintModel, "1");
    EXPECT_EQ(model_.PrintBaud, "115200");
    EXPECT_EQ(model_.OptTimezone, "5");
    EXPECT_EQ(model_.OptQRPos, "2");
    EXPECT_EQ(model_.ClicheItems[0].Text(), "ООО Ромашка");
    EXPECT_EQ(model_.ClicheItems[0].Format(), "000001");
    EXPECT_TRUE(pendingIds().empty());
}

// The register takes the printer and the OFD server only as whole records.
// A row dropped in the review keeps the register's value in the record
// written, whatever the form holds; the rows kept are written.
TEST_F(ServiceOnDevice, RowsDroppedInTheReviewKeepTheRegistersValues) {
    using driver::OfdSettings;
    using driver::PrinterSettings;
    // pending is the exact ID list recalcChanges must give; the IDs in dropped are removed from
    // pendingChanges before writing, as the review does.
    const struct Case {
        const char* name;
        std::function<void(ServiceViewModel&)> edit;
        std::vector<std::string> pending;
        std::set<std::string> dropped;
        // The records as read, changed as the kept rows say.
        std::function<void(OfdSettings&, PrinterSettings&)> expect;
    } cases[] = {
        {"address kept, client mode dropped",
         [](ServiceViewModel& m) {
             m.OfdString = "127.0.0.2:7778";
             m.OfdClient = "0";
         },
         {"Ofd_Addr", "Ofd_Client"}, {"Ofd_Client"},
         [](OfdSettings& ofd, PrinterSettings&) {
             ofd.Addr = "127.0.0.2";
             ofd.Port = 7778;
         }},
        {"client mode kept, timers dropped",
         [](ServiceViewModel& m) {
             m.OfdClient = "0";
             m.TimerFN += 5;
             m.TimerOFD += 5;
         },
         {"Ofd_Client", "Ofd_Timers"}, {"Ofd_Timers"},
         [](OfdSettings& ofd, PrinterSettings&) { ofd.Client = "0"; }},
        {"baud rate kept, model and paper dropped",
         [](ServiceViewModel& m) {
             m.PrintModel = "2";
             m.PrintBaud = "9600";
             m.PrintPaper = "57";
         },
         {"Printer_Model", "Printer_Baud", "Printer_Paper"}, {"Printer_Model", "Printer_Paper"},
         [](OfdSettings&, PrinterSettings& printer) { printer.BaudRate = 9600; }},
        {"every row kept",
         [](ServiceViewModel& m) {
             m.OfdString = "127.0.0.3:7779";
             m.TimerOFD = 20;
             m.PrintFont = "1";
         },
         {"Printer_Font", "Ofd_Addr", "Ofd_Timers"}, {},
         [](OfdSettings& ofd, PrinterSettings& printer) {
             ofd.Addr = "127.0.0.3";
             ofd.Port = 7779;
             ofd.TimerOFD = 20;
             printer.Font = 1;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case reads first, so the model starts from whatever the previous case left on the
        // register.
        read();
        // The records are taken before editing. expect changes only the kept rows in them, and
        // after the write the register must hold exactly that.
        OfdSettings ofd = dev->GetOfdSettings().value();
        PrinterSettings printer = dev->GetPrinterSettings().value();
        c.edit(model_);
        ASSERT_EQ(pendingIds(), c.pending);
        std::erase_if(state_.pendingChanges,
                      [&](const settings::Change& change) { return c.dropped.count(change.ID) > 0; });

        const Written w = write();
        EXPECT_EQ(w.result.failures, 0);
        c.expect(ofd, printer);
        EXPECT_EQ(dev->GetOfdSettings().value(), ofd);
        EXPECT_EQ(dev->GetPrinterSettings().value(), printer);
    }
}

// Failed reads of the printer and of header 2 leave those queries unread, and the log line names
// them by caption. Edits to them give no pending change, so only the timezone command is sent.
TEST_F(ServiceOnDevice, ASettingWhoseReadFailedIsNeverWritten) {
    loopback.reg.failCommands("<GET PRINTER", 1);
    loopback.reg.failCommands("<GET HEADER='2'", 1);
    read();
    EXPECT_EQ(state_.unreadQueries, (std::set<std::string>{"GetHeader(2)", "GetPrinterSettings"}));
    EXPECT_EQ(unreadSettingsLogLine(state_),
              "[SERVICE] Не прочитано: Клише \"После пользователя\", Принтер. Эти настройки не будут записаны.");

    model_.PrintModel = "2";
    model_.PrintPaper = "57";
    model_.OptTimezone = "5";
    model_.SelectedClicheType = "2";
    ASSERT_TRUE(switchClicheHeader(model_, state_));
    ASSERT_TRUE(applyClicheLine(model_, 0, {"Не прочитано", "0", "0", "0", 0, 0, false}));
    ASSERT_EQ(pendingIds(), (std::vector<std::string>{"Timezone"}));

    const size_t before = loopback.commands().size();
    write();
    EXPECT_EQ(loopback.commandsSince(before), (std::vector<std::string>{"<SET TIMEZONE='5'/>"}));
    EXPECT_FALSE(sentStartingWith(0, "<SET PRINTER"));
    EXPECT_FALSE(sentStartingWith(0, "<SET HEADER"));

    // With the faults cleared, the register still has its original printer model and an empty
    // header line, so neither was written.
    loopback.reg.clearFaults();
    EXPECT_EQ(dev->GetPrinterSettings().value().Model, "1");
    EXPECT_EQ(dev->GetHeader(2).value().at(0).Text, "");
}

// oneClickOperations must list these four in this order with these captions and done lines. Each
// run returns no error and leaves its mark on the simulated paper, and feed-and-cut adds exactly
// six lines.
TEST_F(ServiceOnDevice, OperationsClockAndTechnologicalResetReachTheRegister) {
    const struct {
        const char* caption;
        const char* printed;
        const char* doneLine;
    } cases[] = {
        {"Прогон/Отрезка", "отрез", "Прогон и отрезка выполнены"},
        {"Ден. ящик", "ДЕНЕЖНЫЙ ЯЩИК ОТКРЫТ", "Денежный ящик открыт"},
        {"X-отчёт", "ОТЧЕТ БЕЗ ГАШЕНИЯ", "X-отчёт напечатан"},
        {"Сброс МГМ", "СБРОС МГМ", "Сброс МГМ выполнен"},
    };
    ASSERT_EQ(oneClickOperations().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ServiceOperation& op = oneClickOperations()[i];
        EXPECT_STREQ(op.caption, cases[i].caption);
        EXPECT_STREQ(op.doneLine, cases[i].doneLine);
        const size_t printedBefore = loopback.reg.paperLines().size();
        EXPECT_FALSE(op.run(*dev)) << op.caption;
        EXPECT_TRUE(printedSince(printedBefore, cases[i].printed)) << op.caption;
        if (std::string(op.caption) == "Прогон/Отрезка") {
            EXPECT_EQ(loopback.reg.paperLines().size(), printedBefore + 6) << "five lines fed, then the cut";
        }
    }

    // "Установить" with a text that parses sets the clock as typed.
    const auto time = parseTimeToSet("31.12.2030 23:59:58");
    // The time is taken as DD.MM.YYYY HH:MM:SS. The clock read back may be at most 5 s later than
    // the time set, to allow for the time between setting and reading.
    ASSERT_TRUE(time.ok());
    ASSERT_FALSE(dev->SetDateTime(time.value()));
    read();
    const auto shown = settings::parseDisplayTime(model_.KktTimeStr);
    ASSERT_TRUE(shown);
    EXPECT_LE(*shown - *settings::parseDisplayTime("31.12.2030 23:59:58"), 5s) << model_.KktTimeStr;

    // The technological reset brings back the factory's settings.
    ASSERT_FALSE(dev->SetOption(1, 2));
    // Option 1 and the timezone are moved away from their factory values, so the read after the
    // reset shows they returned to QR position "0" and timezone "3".
    ASSERT_FALSE(dev->SetTimezone(7));
    const size_t printedBefore = loopback.reg.paperLines().size();
    ASSERT_FALSE(dev->TechReset());
    EXPECT_TRUE(printedSince(printedBefore, "ТЕХНОЛОГИЧЕСКОЕ ОБНУЛЕНИЕ"));
    read();
    EXPECT_EQ(model_.OptQRPos, "0");
    EXPECT_EQ(model_.OptTimezone, "3");
}

}  // namespace
}  // namespace ts::app
