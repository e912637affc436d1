#include "gui/window/dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

#include <algorithm>
#include <limits>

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

// The extension of the filter described as `chosen` ("csv" of "CSV (*.csv)|*.csv"); empty for "*.*" or none.
QString filterExtension(const std::string& filter, const QString& chosen) {
    const QStringList parts = qs(filter).split('|');
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i] != chosen) continue;
        const QString pattern = parts[i + 1].split(';').front();
        const QString extension = pattern.startsWith("*.") ? pattern.mid(2) : QString();
        return extension.contains('*') ? QString() : extension;
    }
    return {};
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
    QString chosen;
    QString path = QFileDialog::getSaveFileName(owner, qs(title), qs(proposed), qtFilter(filter), &chosen,
                                                QFileDialog::DontConfirmOverwrite);
    if (path.isEmpty()) return std::nullopt;
    const QString extension = filterExtension(filter, chosen);
    if (!extension.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += '.' + extension;
    return path.toStdString();
}

std::optional<int64_t> MessageBoxDialogs::askInteger(const std::string& title, const std::string& label,
                                                     int64_t proposed, int64_t min, int64_t max) {
    // The dialog counts in int: a range beyond it is cut to what it can show.
    constexpr int64_t kLow = std::numeric_limits<int>::min();
    constexpr int64_t kHigh = std::numeric_limits<int>::max();
    const int low = static_cast<int>(std::clamp(min, kLow, kHigh));
    const int high = static_cast<int>(std::clamp(max, int64_t{low}, kHigh));
    QInputDialog dialog(parent_);
    dialog.setWindowTitle(qs(title));
    dialog.setLabelText(qs(label));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(low, high);
    dialog.setIntValue(static_cast<int>(std::clamp(proposed, int64_t{low}, int64_t{high})));
    dialog.setOkButtonText(qs("OK"));
    dialog.setCancelButtonText(qs("Отмена"));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.intValue();
}

}  // namespace ts::gui
