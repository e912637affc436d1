// The main window: composes the connection bar, the three pages and the log
// panel around one WindowContext. The pages own their controls and their
// workflows; the window only places them and closes the device on closing.
#pragma once

#include <QWidget>

#include <memory>

#include "gui/connection/connection_bar.h"
#include "driver/trace/traffic_trace.h"
#include "gui/window/dialogs.h"

class QTabWidget;

namespace ts::gui {

class InfoTab;
class LogPanel;
class WindowContext;

inline const char* const kWindowTitle = "Orvek Driver Utility";

struct WindowDeps {
    // Message boxes and questions; empty: QMessageBox over the window.
    std::shared_ptr<Dialogs> dialogs;
    ConnectionBarDeps connection;
    // The trace of every connection (tallyscope --record writes it to a
    // file too); empty: one kept in memory only.
    std::shared_ptr<driver::TrafficTrace> trace;
};

class MainWindow : public QWidget {
    Q_OBJECT
public:
    explicit MainWindow(WindowDeps deps = {});
    ~MainWindow() override;

    WindowContext& context() { return *ctx_; }
    const WindowContext& context() const { return *ctx_; }
    ConnectionBar& connectionBar() const { return *bar_; }
    InfoTab& infoTab() const { return *info_; }
    LogPanel& logPanel() const { return *log_; }
    void showTab(int index);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Destroyed before the pages (the window's children), after its tasks end.
    std::unique_ptr<WindowContext> ctx_;
    ConnectionBar* bar_;
    QTabWidget* tabs_;
    InfoTab* info_;
    LogPanel* log_;
};

}  // namespace ts::gui
