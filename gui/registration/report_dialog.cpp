/*
 * Shows a built report as read-only text in a fixed-size modal dialog with copy, save and close
 * buttons, and saves report text to a file the user picks. RunReportModal builds the text once,
 * and the copy and save buttons both reuse that same string, so what is copied or saved matches
 * what is shown.
 */
#include "gui/registration/report_dialog.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/dialogs.h"
#include "gui/window/fonts.h"
#include "gui/window/save_target.h"

namespace ts::gui {
namespace {

// The dialog's size in pixels; setFixedSize keeps the user from resizing it, so long text scrolls
// in the view instead.
constexpr int kWidth = 500;
constexpr int kHeight = 400;

}  // namespace

void saveReportWithDialog(Dialogs& dialogs, const std::string& text, const app::ReportMeta& meta) {
    // Another report may sit there already: replacing it is the user's call.
    const std::optional<std::string> path =
        askSaveTarget(dialogs, app::kReportSaveTitle, kReportFileFilter, app::generateReportFileName(meta));
    // A cancelled path prompt ends here with no message.
    if (!path) return;
    // An Error that tests true is a failed write; reportSaveFailureText turns it into the box's
    // text.
    if (Error err = app::writeReportFile(*path, text)) {
        dialogs.showError("Ошибка", app::reportSaveFailureText(err));
        return;
    }
    dialogs.showInfo("Успех", app::kReportSavedText);
}

void RunReportModal(QWidget* owner, Dialogs& dialogs, const app::ReportMeta& meta) {
    Result<std::string> built = app::buildFormattedReportText(meta);
    if (!built.ok()) {
        dialogs.showError("Ошибка", built.error().message());
        return;
    }
    const std::string text = built.value();

    QDialog dialog(owner);
    dialog.setObjectName("reportDialog");
    dialog.setWindowTitle(qs(meta.Title));
    dialog.setFixedSize(kWidth, kHeight);

    // The layout, and the view and buttons added to it, belong to the stack-held dialog and go
    // away with it when this function returns.
    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QPlainTextEdit;
    view->setObjectName("reportText");
    view->setAccessibleName(qs(meta.Title));
    view->setReadOnly(true);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setFont(infoTextFont());
    view->setPlainText(qs(text));
    layout->addWidget(view, 1);

    const ButtonRow row = addButtonRow(
        layout, {{"Копировать", "copyBtn"}, {"Сохранить...", "saveBtn"}, {"Закрыть", "closeBtn"}});
    row.row->setSpacing(6);
    QPushButton* copy = row.buttons[0];
    QPushButton* save = row.buttons[1];
    QPushButton* close = row.buttons[2];

    // A missing clipboard is not worth a message: the text stays in view.
    QObject::connect(copy, &QPushButton::clicked, &dialog, [text] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(qs(text));
    });
    // text and meta are captured by value; dialogs is captured by reference, and the lambda can
    // fire only while exec() below runs inside this call.
    QObject::connect(save, &QPushButton::clicked, &dialog,
                     [&dialogs, text, meta] { saveReportWithDialog(dialogs, text, meta); });
    // Esc rejects the dialog as "Закрыть" does.
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.exec();
}

}  // namespace ts::gui
