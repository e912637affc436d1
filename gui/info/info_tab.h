// The "Информация" page: the device summary and the four quick printer
// operations. Its buttons stay enabled; each handler checks for a device.
#pragma once

#include <QWidget>

#include <functional>

#include "driver/driver.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ts::gui {

class WindowContext;

class InfoTab : public QWidget {
    Q_OBJECT
public:
    explicit InfoTab(WindowContext& ctx, QWidget* parent = nullptr);

    // Reads the summary of the current device into the text, then checks its
    // health into the line below; any thread.
    void refreshInfo();
    // The text holds a summary or its error, not "Загрузка данных..." nor nothing.
    bool showsSummary() const;
    // Window thread, after every connect and disconnect: the text and the
    // health line of the register before are cleared.
    void followConnection(bool connected);

private:
    void onPrintX();
    void onPrintCopy();
    void onPrintZ();
    void onFeedAndCut();
    // Runs a quick operation's steps on the connected register, then one log
    // line: `done`, or "`failure`: error".
    void runQuick(const char* failure, const char* done, std::function<Error(driver::Driver&)> steps);

    WindowContext& ctx_;
    QPlainTextEdit* infoText_;
    QLabel* healthLine_;  // the worst level and the number of findings; the list in its tooltip
    QPushButton* ofdCheckBtn_;  // beside it while documents that wait for the OFD are a finding
};

}  // namespace ts::gui
