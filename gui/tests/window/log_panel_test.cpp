/*
 * Tests the window's log panel and the logging behind it. Each line is stamped "[hh:mm:ss.mmm] "
 * in both the panel text and the collapsed bar. Lines logged from several threads keep each
 * thread's order. Collapsing and expanding the panel keeps lines written meanwhile. Logging with
 * no window lands in the diagnostic log.
 */
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <map>
#include <thread>

#include "app/diagnostic_log.h"
#include "gui/widgets/elided_label.h"
#include "gui/window/log.h"
#include "gui/window/log_panel.h"
#include "gui/tests/window_fixture.h"

namespace ts::gui {
namespace {

TEST_F(WindowTest, LineIsTimeStampedInTheTextAndTheBar) {
    logMsg("Соединение с %s...", "COM3:115200");
    logUnchanged("<< RX: <OK PROGRESS='100%'/>");
    ASSERT_TRUE(waitFor([&] { return logHas("100%"); }));
    const auto lines = textLines(logText());
    ASSERT_GE(lines.size(), 2u);
    const QRegularExpression stamped(R"(^\[\d\d:\d\d:\d\d\.\d\d\d\] )");
    // The two calls log in this order and the wait ends on the second, so the line before the last
    // is logMsg's.
    const std::string& first = lines[lines.size() - 2];
    EXPECT_TRUE(stamped.match(QString::fromStdString(first)).hasMatch()) << first;
    // The stamp "[09:05:07.042] " takes 15 characters: two brackets, twelve for the time and one
    // space.
    EXPECT_EQ(first.substr(15), "Соединение с COM3:115200...");
    EXPECT_EQ(lines.back().substr(15), "<< RX: <OK PROGRESS='100%'/>");
    EXPECT_EQ(lastLogLabel()->fullText().toStdString(), lines.back());
}

TEST(LogTimeStamp, HoursMinutesSecondsMilliseconds) {
    std::tm local{};
    // tm_year counts from 1900 and tm_mon from 0, and tm_isdst of -1 lets mktime decide daylight
    // saving, so local 09:05:07 comes back unchanged.
    local.tm_year = 124;
    local.tm_mon = 2;
    local.tm_mday = 15;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 7;
    local.tm_isdst = -1;
    const auto when = std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(42);
    EXPECT_EQ(logTimeStamp(when), "09:05:07.042");
}

TEST_F(WindowTest, EachThreadsLinesKeepTheirOrder) {
    constexpr int kThreads = 4, kLines = 150;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int n = 0; n < kLines; ++n) logMsg("поток %d строка %d", t, n);
        });
    }
    for (auto& th : threads) th.join();
    // Checks for at least 4 × 150 = 600 lines, since other lines may share the log.
    ASSERT_TRUE(waitFor([&] { return textLines(logText()).size() >= size_t(kThreads * kLines); }));

    std::map<int, int> next;
    const QRegularExpression pattern(QString::fromUtf8(R"(поток (\d+) строка (\d+)$)"));
    for (const auto& line : textLines(logText())) {
        const auto m = pattern.match(QString::fromStdString(line));
        if (!m.hasMatch()) continue;
        const int t = m.captured(1).toInt(), n = m.captured(2).toInt();
        // The map starts each thread at 0, so every thread's lines must run 0, 1, 2… while threads
        // may interleave with each other.
        EXPECT_EQ(n, next[t]) << "thread " << t;
        next[t] = n + 1;
    }
    // Reaching 150 for every thread shows no line was lost.
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], kLines);
}

TEST_F(WindowTest, TogglingTwiceRestoresThePanelAndKeepsTheLines) {
    ASSERT_TRUE(window_->logPanel().expanded());
    EXPECT_FALSE(logGroup()->isHidden());
    EXPECT_TRUE(logBar()->isHidden());

    collapseLogBtn()->click();
    EXPECT_FALSE(window_->logPanel().expanded());
    EXPECT_TRUE(logGroup()->isHidden());
    EXPECT_FALSE(logBar()->isHidden());

    logMsg("пока свернуто");
    // While collapsed, the bar's label carries the newest line.
    ASSERT_TRUE(waitFor([&] { return lastLogLabel()->fullText().endsWith(QString::fromUtf8("пока свернуто")); }));

    expandLogBtn()->click();
    EXPECT_TRUE(window_->logPanel().expanded());
    EXPECT_FALSE(logGroup()->isHidden());
    EXPECT_TRUE(logBar()->isHidden());
    EXPECT_TRUE(logHas("пока свернуто"));
}

TEST(LogWithoutWindow, GoesToTheDiagnosticLog) {
    app::DiagLogCapture diag;
    logMsg("до окна %d", 1);
    ASSERT_EQ(diag.lines().size(), 1u);
    // "] " shows the stamp still precedes the message without a window.
    EXPECT_NE(diag.lines()[0].find("] до окна 1"), std::string::npos) << diag.lines()[0];
}

}  // namespace
}  // namespace ts::gui
