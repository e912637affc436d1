#include "gui/window/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "gui/widgets/qt_text.h"

namespace ts::gui {
namespace {

QMessageBox::Icon toQt(DialogIcon icon) {
    switch (icon) {
    case DialogIcon::Information: return QMessageBox::Information;
    case DialogIcon::Warning: return QMessageBox::Warning;
    case DialogIcon::Error: return QMessageBox::Critical;
    case DialogIcon::Question: return QMessageBox::Question;
    case DialogIcon::None: break;
    }
    return QMessageBox::NoIcon;
}

// "Text Files (*.txt)|*.txt|All Files (*.*)|*.*" → "Text Files (*.txt);;All Files (*.*)":
// Qt takes the patterns from the descriptions.
QString qtFilter(const std::string& filter) {
    const QStringList parts = qs(filter).split('|');
    QStringList names;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) names << parts[i];
    return names.join(";;");
}

}  // namespace

void MessageBoxDialogs::showMessage(const std::string& title, const std::string& text, DialogIcon icon) {
    QMessageBox box(toQt(icon), qs(title), qs(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

bool MessageBoxDialogs::askYesNo(const std::string& title, const std::string& text, DialogIcon icon) {
    QMessageBox box(toQt(icon), qs(title), qs(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

std::optional<std::string> MessageBoxDialogs::askSaveFile(const std::string& title, const std::string& filter,
                                                          const std::string& proposed) {
    // Over the active dialog (the report's) when there is one.
    QWidget* owner = QApplication::activeModalWidget() != nullptr ? QApplication::activeModalWidget() : parent_;
    // The callers ask themselves before a file there is replaced (one question, answerable in tests).
    const QString path =
        QFileDialog::getSaveFileName(owner, qs(title), qs(proposed),
                                     qtFilter(filter), nullptr, QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return std::nullopt;
    return path.toStdString();
}

}  // namespace ts::gui
