#include "gui/registration/report_dialog.h"

#include <QClipboard>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>

#include "gui/window/dialogs.h"
#include "gui/window/fonts.h"

namespace ts::gui {
namespace {

constexpr int kWidth = 500;
constexpr int kHeight = 400;

QPushButton* button(const char* caption, const char* name) {
    auto* b = new QPushButton(QString::fromUtf8(caption));
    b->setObjectName(name);
    return b;
}

}  // namespace

void saveReportWithDialog(Dialogs& dialogs, const std::string& text, const app::ReportMeta& meta) {
    const std::string folder = app::reportInitialFolder();
    const std::string name = app::generateReportFileName(meta);
    const std::string proposed = folder.empty() ? name : (std::filesystem::path(folder) / name).string();
    const std::optional<std::string> path = dialogs.askSaveFile(app::kReportSaveTitle, kReportFileFilter, proposed);
    if (!path) return;
    // Another report may sit there already: replacing it is the user's call.
    std::error_code unknown;
    if (std::filesystem::exists(*path, unknown) &&
        !dialogs.askYesNo(app::kReportReplaceTitle, app::reportReplaceQuestion(*path), DialogIcon::Question)) {
        return;
    }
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
    dialog.setWindowTitle(QString::fromStdString(meta.Title));
    dialog.setFixedSize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(&dialog);
    auto* view = new QPlainTextEdit;
    view->setObjectName("reportText");
    view->setAccessibleName(QString::fromStdString(meta.Title));
    view->setReadOnly(true);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setFont(infoTextFont());
    view->setPlainText(QString::fromStdString(text));
    layout->addWidget(view, 1);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch();
    QPushButton* copy = button("Копировать", "copyBtn");
    QPushButton* save = button("Сохранить...", "saveBtn");
    QPushButton* close = button("Закрыть", "closeBtn");
    for (QPushButton* b : {copy, save, close}) row->addWidget(b);
    layout->addLayout(row);
    copy->setDefault(true);

    // A missing clipboard is not worth a message: the text stays in view.
    QObject::connect(copy, &QPushButton::clicked, &dialog, [text] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
    });
    QObject::connect(save, &QPushButton::clicked, &dialog,
                     [&dialogs, text, meta] { saveReportWithDialog(dialogs, text, meta); });
    // Esc rejects the dialog as "Закрыть" does.
    QObject::connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.exec();
}

}  // namespace ts::gui
