// "Сохранить журнал обмена…": the window's trace of its connections, saved.
#include <QAction>
#include <QRegularExpression>

#include <sstream>

#include <nlohmann/json.hpp>

#include "gui/tests/window_fixture.h"
#include "gui/window/trace_saving.h"
#include "testsupport/temp_dir.h"
#include "testsupport/trace_lines.h"

namespace ts::gui {
namespace {

using nlohmann::json;

using testsupport::traceLines;

class TraceSavingTest : public WindowTest {
protected:
    QAction* saveTrace() const { return named<QAction>(*window_, "saveTraceAction"); }

    testsupport::TempDir files;
    std::string path = files.file("trace.jsonl");
};

TEST_F(TraceSavingTest, SavesTheTrafficOfTheConnection) {
    ASSERT_EQ(saveTrace()->text().toStdString(), "Сохранить журнал обмена…");
    connectTo(target());
    const std::string serial = serialLabel()->text().toStdString().substr(4);  // after "SN: "
    ASSERT_FALSE(serial.empty());

    // A cancelled dialog writes nothing.
    dialogs_->saveTo(std::nullopt);
    saveTrace()->trigger();
    EXPECT_EQ(dialogs_->last().title, kTraceSaveTitle);
    EXPECT_TRUE(testsupport::fileText(path).empty());
    EXPECT_FALSE(logHas("Журнал обмена сохранён"));

    // Proposed after the register: "<serial>_trace_YYYYMMDD_HHMMSS.jsonl".
    const QRegularExpression proposed(QString::fromStdString(serial) + R"(_trace_\d{8}_\d{6}\.jsonl$)");
    EXPECT_TRUE(proposed.match(QString::fromStdString(dialogs_->last().text)).hasMatch()) << dialogs_->last().text;

    dialogs_->saveTo(path);
    saveTrace()->trigger();
    ASSERT_TRUE(waitFor([&] { return logHas("Журнал обмена сохранён: " + path); })) << logged();
    EXPECT_FALSE(logHas("начало отрезано"));

    const auto lines = traceLines(testsupport::fileText(path));
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0]["program"], "tallyscope");
    bool connected = false, identified = false;
    size_t commands = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        ASSERT_TRUE(lines[i].is_object()) << "line " << i + 1;
        const std::string event = lines[i]["event"];
        connected |= event == "connect" && lines[i]["link"] == "tcp " + target();
        identified |= event == "identity" && lines[i]["identity"]["serial"] == serial;
        commands += event == "tx";
    }
    EXPECT_TRUE(connected);
    EXPECT_TRUE(identified);
    // The power monitor's polls are there too: at least every command the register got so far.
    EXPECT_GE(commands, 3u);
}

TEST_F(TraceSavingTest, SaysWhenTheBeginningWasCut) {
    connectTo(target());
    // More than the trace keeps: the connection's first events are gone. A
    // smaller bound than the window's spares the test 8 MB of events; the
    // line still names the window's.
    constexpr size_t kBound = 64 * 1024;
    const auto trace = window_->context().trace();
    trace->keepInMemory(kBound);
    const driver::Bytes filler(4096, 'x');
    for (size_t sent = 0; sent <= kBound; sent += filler.size()) trace->sent("tcp " + target(), filler);

    dialogs_->saveTo(path);
    saveTrace()->trigger();
    ASSERT_TRUE(waitFor([&] {
        return logHas("Журнал обмена сохранён: " + path + " (начало отрезано: хранятся последние 8 МБ)");
    })) << logged().substr(0, 2000);
    const std::string text = testsupport::fileText(path);
    EXPECT_LE(text.size(), kBound + 200) << "the header and the last events";
    const auto lines = traceLines(text);
    EXPECT_EQ(lines[0]["program"], "tallyscope");
    for (size_t i = 1; i < lines.size(); ++i) ASSERT_NE(lines[i].value("event", ""), "connect") << "cut away";
}

}  // namespace
}  // namespace ts::gui
