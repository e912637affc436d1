/*
 * Asks for the factory number and the order number and, with the INN handed in, turns them into an
 * RNM through app::generateRnm. The result goes to the caller's callback.
 */
#include "gui/registration/rnm_dialog.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/registration/rnm_form.h"
#include "gui/widgets/accessible_names.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/dialogs.h"

namespace ts::gui {
namespace {

// Stacks a caption over a line edit prefilled with value, names the edit after the caption, and
// returns the edit so the caller can set its limits.
QLineEdit* labelled(QVBoxLayout* layout, const char* caption, const std::string& value) {
    auto* label = new QLabel(qs(caption));
    auto* edit = new QLineEdit(qs(value));
    nameAfterLabel(label, edit);
    layout->addWidget(label);
    layout->addWidget(edit);
    return edit;
}

}  // namespace

void runRnmGenerationDialog(QWidget* owner, Dialogs& dialogs, const std::string& inn, const std::string& serial,
                            const std::function<void(const std::string&)>& onRnm) {
    QDialog dialog(owner);
    dialog.setObjectName("rnmDialog");
    dialog.setWindowTitle(qs(app::kRnmDialogTitle));
    dialog.setMinimumSize(350, 200);

    auto* layout = new QVBoxLayout(&dialog);
    QLineEdit* innEdit = labelled(layout, "ИНН Пользователя (из формы):", inn);
    // The INN comes from the caller and cannot be edited here.
    innEdit->setReadOnly(true);
    QLineEdit* serialEdit = labelled(layout, "Заводской номер ККТ (20 знаков):", serial);
    serialEdit->setMaxLength(app::kRnmSerialMaxLength);
    // The order number starts at app::kRnmDefaultOrderNumber and, like the factory number, is cut
    // at its maximum length while typing.
    QLineEdit* orderEdit = labelled(layout, "Порядковый номер регистрации (обычно 1):", app::kRnmDefaultOrderNumber);
    orderEdit->setMaxLength(app::kRnmOrderMaxLength);

    // A number that cannot be made keeps the dialog open, to correct.
    addAcceptCancelRow(dialog, layout, "Сгенерировать", [&] {
        Result<std::string> rnm = app::generateRnm(serialEdit->text().toStdString(), orderEdit->text().toStdString(), inn);
        if (!rnm.ok()) {
            dialogs.showError("Ошибка", rnm.error().message());
            return false;
        }
        // The callback runs before the dialog closes, so the caller already has the RNM when
        // exec() returns.
        onRnm(rnm.value());
        return true;
    });
    dialog.exec();
}

}  // namespace ts::gui
