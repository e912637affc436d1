// The window's side of the log panel: showing lines and collapsing the panel.
#include <QGroupBox>
#include <QPlainTextEdit>

#include "gui/elided_label.h"
#include "gui/main_window.h"

namespace ts::gui {

void MainWindow::showLogLine(const std::string& stamp, const std::string& message) {
    const QString line = QString::fromStdString("[" + stamp + "] " + message);
    logText->appendPlainText(line);
    lastLogLabel->setFullText(line);
}

void MainWindow::toggleLog() {
    logExpanded = !logExpanded;
    // One layout pass for both changes.
    setUpdatesEnabled(false);
    logGroup->setVisible(logExpanded);
    logBar->setVisible(!logExpanded);
    setUpdatesEnabled(true);
}

}  // namespace ts::gui
