// The log area at the bottom of the window: the group "Лог" with every line
// and the button "Сохранить" whose menu holds "Сохранить журнал обмена…" and
// "Сохранить для поддержки…",
// or, collapsed, a one-line bar with the latest.
#pragma once

#include <QWidget>

#include <string>

class QGroupBox;
class QPlainTextEdit;

namespace ts::gui {

class ElidedLabel;

class LogPanel : public QWidget {
    Q_OBJECT
public:
    explicit LogPanel(QWidget* parent = nullptr);

    // Window thread: one time-stamped line, appended and shown in the bar.
    void showLine(const std::string& stamp, const std::string& message);
    // The click of both toggle buttons: expanded ⇄ collapsed.
    void toggleLog();
    bool expanded() const { return logExpanded_; }
    // Every line shown, as the panel shows them.
    std::string text() const;

signals:
    // "Сохранить журнал обмена…" was clicked.
    void saveTraceRequested();
    // "Сохранить для поддержки…" was clicked.
    void saveSupportRequested();

private:
    // The one place that shows the expanded or the collapsed form.
    void updateUIState();

    QGroupBox* logGroup_;
    QPlainTextEdit* logText_;
    QWidget* logBar_;
    ElidedLabel* lastLogLabel_;
    bool logExpanded_ = true;
};

}  // namespace ts::gui
