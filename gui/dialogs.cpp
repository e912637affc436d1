/*
 * Shows modal Qt message boxes for the app's dialog calls, translating its icon kinds to Qt's.
 */
#include "gui/dialogs.h"

#include <QMessageBox>

namespace ts::gui {
namespace {

// None gives no icon, and so does any value outside the listed cases.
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

}  // namespace

void MessageBoxDialogs::showMessage(const std::string& title, const std::string& text, DialogIcon icon) {
    QMessageBox box(toQt(icon), QString::fromStdString(title), QString::fromStdString(text), QMessageBox::Ok,
                    parent_);
    box.exec();
}

// No is the default button, so pressing Enter declines; only Yes returns true, and any other way
// of closing returns false.
bool MessageBoxDialogs::askYesNo(const std::string& title, const std::string& text, DialogIcon icon) {
    QMessageBox box(toQt(icon), QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Yes | QMessageBox::No, parent_);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

}  // namespace ts::gui
