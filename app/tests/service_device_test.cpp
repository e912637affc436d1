// The service form against the simulated register over loopback TCP: a read
// fills the form, edits become changes, the write task writes them, the
// register restarts after a network change and answers again afterwards.
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "app/service_button.h"
#include "app/service_cliche.h"
#include "app/service_clock.h"
#include "app/service_operations.h"
#include "app/service_state.h"
#include "app/service_write.h"
#include "driver/orvek_driver.h"
#include "sim/link_faults.h"
#include "sim/register.h"
#include "sim/tcp_server.h"
#include "testsupport/loopback_config.h"
#include "testsupport/recording_handler.h"

namespace ts::app {
namespace {

using namespace std::chrono_literals;

// How long the simulated register stays down after a restart. The wait in the restart test gives
// up after ten times this, 20 s.
constexpr auto kDowntime = 2000ms;

// Register options under which a restart really takes the register off the link for kDowntime, so
// a read made straight after a network change finds it unreachable.
sim::RegisterOptions restartingRegister() {
    sim::RegisterOptions options;
    options.rebootDowntime = kDowntime;
    return options;
}

// Chain under test: the driver talks TCP to server_, which passes each command through recorder_
// to register_. recorder_ keeps every command, so tests can count what a step sent.
class ServiceOnDevice : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 lets the system pick a free port, which server_.port() then reports. Here and for
        // Connect a false result means success.
        ASSERT_FALSE(server_.start("127.0.0.1", 0));
        driver_ = std::make_unique<driver::OrvekDriver>(testsupport::loopbackConfig(server_.port(), 3000));
        ASSERT_FALSE(driver_->Connect());
    }
    void TearDown() override { server_.stop(); }

    // What the tab does on "Считать": the queries on a task, then the form.
    void read() {
        // The header to read is taken from the form before the queries run and handed to
        // finishRead with their results.
        const std::string header = headerToRead(model_);
        const DeviceSettings settings = ReadAllSettings(*driver_);
        finishRead(model_, state_, settings, header, pcWallTime());
    }
    std::vector<std::string> pendingIds() {
        // Recalculation has to succeed before the pending list can be read. The IDs come back in
        // the order recalcChanges put them.
        EXPECT_TRUE(recalcChanges(model_, state_));
        std::vector<std::string> ids;
        for (const auto& c : state_.pendingChanges) ids.push_back(c.ID);
        return ids;
    }
    std::vector<std::string> commandsSince(size_t first) const {
        const auto all = recorder_.commands();
        // Clamping `first` to the size gives an empty list instead of an iterator past the end
        // when fewer commands were sent.
        return {all.begin() + static_cast<long>(std::min(first, all.size())), all.end()};
    }
    // Whether a line printed after the first `first` holds `text`.
    bool printedSince(size_t first, const std::string& text) const {
        const auto paper = register_.paperLines();
        for (size_t k = first; k < paper.size(); ++k) {
            if (paper[k].find(text) != std::string::npos) return true;
        }
        return false;
    }
    bool sentStartingWith(size_t first, const std::string& prefix) const {
        for (const auto& c : commandsSince(first)) {
            // rfind from position 0 can only match at the start, so this is a prefix test.
            if (c.rfind(prefix, 0) == 0) return true;
        }
        return false;
    }

    // The write task with every callback recorded.
    struct Written {
        ApplyResult result;
        std::vector<std::string> captions, log;
        std::vector<ServiceWriteSummary> summaries;
        // Command count at the moment the summary callback fires. Comparing it with the count
        // before the write shows which commands were sent before the summary appeared.
        size_t commandsAtSummary = 0;
        std::string out;
    };
    Written write() {
        Written w;
        std::ostringstream out;
        // The first callback turns progress (i of n) into the button caption. The second collects
        // log lines. The third collects summaries and notes how many commands had been sent by
        // then. Anything the task prints goes to `out`.
        w.result = writeServiceChanges(
            *driver_, state_.pendingChanges,
            {[&](int i, int n) { w.captions.push_back(writingButton(i, n).caption); },
             [&](const std::string& line) { w.log.push_back(line); },
             [&](const ServiceWriteSummary& s) {
                 w.summaries.push_back(s);
                 w.commandsAtSummary = recorder_.commands().size();
             }},
            out);
        w.out = out.str();
        return w;
    }

    // Members are built in declaration order: register_ before recorder_, which calls it, and
    // recorder_ and faults_ before server_, which takes both. Reordering them would hand server_
    // objects not yet constructed.
    sim::SimRegister register_{restartingRegister()};
    testsupport::RecordingHandler recorder_{[this](const std::string& c) { return register_.handle(c); }};
    sim::LinkFaults faults_;
    sim::TcpServer server_{recorder_, faults_};
    std::unique_ptr<driver::OrvekDriver> driver_;
    // The form starts from the PC's clock, before any read.
    ServiceViewModel model_ = makeServiceViewModel(pcWallTime());
    ServiceSettingsState state_;
};

// Cut option value 2 is read back as OptCut off, yet the recalculation finds nothing pending.
// Turning OptCut on then yields one Opt_Cut change from "0" to "1", not from "2", and turning it
// off again clears it.
TEST_F(ServiceOnDevice, ReadFillsTheFormWithNothingPendingEvenForCutOptionTwo) {
    ASSERT_FALSE(driver_->SetOption(3, 2));
    ASSERT_FALSE(driver_->SetOption(9, 18));
    ASSERT_FALSE(driver_->SetHeaderLine(1, 2, "Спасибо за покупку", "000101"));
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
    // With nothing pending the button reads "Считать" and is enabled.
    EXPECT_EQ(buttonAfterRecalc(state_), (ServiceButton{"Считать", true}));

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
    // Reversed so that the order of the commands below comes from the write task and not from
    // recalcChanges.
    std::reverse(state_.pendingChanges.begin(), state_.pendingChanges.end());  // the task orders them itself

    const size_t before = recorder_.commands().size();
    const Written w = write();
    const auto sent = commandsSince(before);
    // One command per change, printer before LAN, then a third command that restarts the register
    // after the network change.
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
    // Only the two SET commands had been sent when the summary came, so the user sees it before
    // the restart command goes out.
    EXPECT_EQ(w.commandsAtSummary, before + 2) << "the summary comes before the reboot";
    EXPECT_TRUE(w.log.empty());

    // The read that follows at once finds the register restarting: what it
    // could not read stays as the form had it, unread, and nothing is pending.
    const std::string shownClock = model_.KktTimeStr;
    // A read made straight after the write meets the restarting register, so its queries fail and
    // are listed as unread.
    read();
    EXPECT_TRUE(state_.unreadQueries.count("GetOfdSettings"));
    EXPECT_TRUE(state_.unreadQueries.count("GetPrinterSettings"));
    EXPECT_EQ(model_.PrintModel, "2");
    EXPECT_EQ(model_.LanAddr, "192.168.1.77");
    EXPECT_EQ(model_.KktTimeStr, shownClock);
    EXPECT_TRUE(pendingIds().empty());
    model_.PrintModel = "1";
    // Editing a setting that was not read back must not create a change.
    EXPECT_TRUE(pendingIds().empty()) << "an unread setting is never a change";

    // Once it is up again, on the address it always listened on, it has the
    // written values.
    const auto giveUp = std::chrono::steady_clock::now() + 10 * kDowntime;
    while (!driver_->GetPowerFlag().ok() && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(100ms);
    }
    read();
    EXPECT_TRUE(state_.unreadQueries.empty());
    EXPECT_EQ(model_.PrintModel, "2");
    EXPECT_EQ(model_.LanAddr, "192.168.1.77");
    EXPECT_TRUE(pendingIds().empty());
    EXPECT_FALSE(driver_->GetPowerFlag().value()) << "it restarted";
}

// Five changes; the printer fault makes both printer settings fail, and the other three are still
// written.
TEST_F(ServiceOnDevice, TwoFailuresOfFiveAreCountedLoggedAndTheRestWritten) {
    read();
    model_.PrintModel = "2";
    model_.PrintBaud = "9600";
    model_.OptTimezone = "5";
    model_.OptQRPos = "2";
    ASSERT_TRUE(applyClicheLine(model_, 0, {"ООО Ромашка", "1", "0", "0", 0, 0, false}));
    ASSERT_EQ(pendingIds().size(), 5u);

    // Fault is set only for the length of the write and cleared before the read that checks the
    // result.
    register_.failCommands("<SET PRINTER", 1);
    const Written w = write();
    register_.clearFaults();

    EXPECT_EQ(w.result.failures, 2);
    ASSERT_EQ(w.summaries.size(), 1u);
    EXPECT_TRUE(w.summaries[0].withErrors);
    EXPECT_EQ(w.summaries[0].title, "Завершено с ошибками");
    EXPECT_EQ(w.summaries[0].text, "Не удалось применить 2 настроек.\nСм. лог (консоль).");
    ASSERT_EQ(w.log.size(), 2u);
    EXPECT_EQ(w.log[0].rfind("Error applying Printer_Model: ", 0), 0u) << w.log[0];
    EXPECT_EQ(w.log[1].rfind("Error applying Printer_Baud: ", 0), 0u) << w.log[1];
    // Each logged line is also printed to standard output, ending in a newline.
    EXPECT_EQ(w.out, w.log[0] + "\n" + w.log[1] + "\n") << "standard output keeps its lines";
    EXPECT_EQ(w.captions, (std::vector<std::string>{"Запись 1/5...", "Запись 2/5...", "Запись 3/5...",
                                                    "Запись 4/5...", "Запись 5/5..."}));

    // The read-back shows the printer at its old values, "1" and 115200, and the other three
    // settings as written.
    read();
    EXPECT_EQ(model_.PrintModel, "1");
    EXPECT_EQ(model_.PrintBaud, "115200");
    EXPECT_EQ(model_.OptTimezone, "5");
    EXPECT_EQ(model_.OptQRPos, "2");
    EXPECT_EQ(model_.ClicheItems[0].Text(), "ООО Ромашка");
    EXPECT_EQ(model_.ClicheItems[0].Format(), "000001");
    EXPECT_TRUE(pendingIds().empty());
}

// The printer query and header 2's query fail during the read, so those settings stay unread.
// Edits to them are not pending and are never written, even though the fields were changed.
TEST_F(ServiceOnDevice, ASettingWhoseReadFailedIsNeverWritten) {
    register_.failCommands("<GET PRINTER", 1);
    register_.failCommands("<GET HEADER='2'", 1);
    read();
    EXPECT_EQ(state_.unreadQueries, (std::set<std::string>{"GetHeader(2)", "GetPrinterSettings"}));
    EXPECT_EQ(unreadSettingsLogLine(state_),
              "[SERVICE] Не прочитано: Клише \"После пользователя\", Принтер. Эти настройки не будут записаны.");

    model_.PrintModel = "2";
    model_.PrintPaper = "57";
    model_.OptTimezone = "5";
    // Switching to cliché type 2 makes applyClicheLine edit the header whose read failed.
    model_.SelectedClicheType = "2";
    ASSERT_TRUE(switchClicheHeader(model_, state_));
    ASSERT_TRUE(applyClicheLine(model_, 0, {"Не прочитано", "0", "0", "0", 0, 0, false}));
    ASSERT_EQ(pendingIds(), (std::vector<std::string>{"Timezone"}));

    const size_t before = recorder_.commands().size();
    write();
    // Only the time zone reached the register. The checks from index 0 below cover every command
    // of the session.
    EXPECT_EQ(commandsSince(before), (std::vector<std::string>{"<SET TIMEZONE='5'/>"}));
    EXPECT_FALSE(sentStartingWith(0, "<SET PRINTER"));
    EXPECT_FALSE(sentStartingWith(0, "<SET HEADER"));

    register_.clearFaults();
    // With faults cleared the register still has its old printer model and an empty first line of
    // header 2.
    EXPECT_EQ(driver_->GetPrinterSettings().value().Model, "1");
    EXPECT_EQ(driver_->GetHeader(2).value().at(0).Text, "");
}

TEST_F(ServiceOnDevice, OperationsClockAndTechnologicalResetReachTheRegister) {
    const struct {
        const char* caption;
        const char* printed;
    } cases[] = {
        {"Прогон/Отрезка", "отрез"},
        {"Ден. ящик", "ДЕНЕЖНЫЙ ЯЩИК ОТКРЫТ"},
        {"X-отчёт", "ОТЧЕТ БЕЗ ГАШЕНИЯ"},
        {"Сброс МГМ", "СБРОС МГМ"},
    };
    // The table follows the order of oneClickOperations(), checking the caption and what is
    // printed for each entry.
    ASSERT_EQ(oneClickOperations().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const ServiceOperation& op = oneClickOperations()[i];
        EXPECT_STREQ(op.caption, cases[i].caption);
        const size_t printedBefore = register_.paperLines().size();
        op.run(*driver_);
        EXPECT_TRUE(printedSince(printedBefore, cases[i].printed)) << op.caption;
        if (std::string(op.caption) == "Прогон/Отрезка") {
            // Feed and cut adds six paper lines.
            EXPECT_EQ(register_.paperLines().size(), printedBefore + 6) << "five lines fed, then the cut";
        }
    }

    // "Установить" with a text that parses sets the clock as typed.
    const auto time = parseTimeToSet("31.12.2030 23:59:58");
    ASSERT_TRUE(time.ok());
    ASSERT_FALSE(driver_->SetDateTime(time.value()));
    read();
    const auto shown = settings::parseDisplayTime(model_.KktTimeStr);
    ASSERT_TRUE(shown);
    // Allows up to 5 s between the time set and the time shown, because the register's clock keeps
    // running until the read.
    EXPECT_LE(*shown - *settings::parseDisplayTime("31.12.2030 23:59:58"), 5s) << model_.KktTimeStr;

    // The technological reset brings back the factory's settings.
    ASSERT_FALSE(driver_->SetOption(1, 2));
    ASSERT_FALSE(driver_->SetTimezone(7));
    const size_t printedBefore = register_.paperLines().size();
    ASSERT_FALSE(driver_->TechReset());
    EXPECT_TRUE(printedSince(printedBefore, "ТЕХНОЛОГИЧЕСКОЕ ОБНУЛЕНИЕ"));
    read();
    EXPECT_EQ(model_.OptQRPos, "0");
    EXPECT_EQ(model_.OptTimezone, "3");
}

}  // namespace
}  // namespace ts::app
