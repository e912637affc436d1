#include "gui/registration/rnm_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/registration/rnm_form.h"
#include "gui/widgets/accessible_names.h"
#include "gui/window/dialogs.h"

namespace ts::gui {
namespace {

QLineEdit* labelled(QVBoxLayout* layout, const char* caption, const std::string& value) {
    auto* label = new QLabel(QString::fromUtf8(caption));
    auto* edit = new QLineEdit(QString::fromStdString(value));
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
    dialog.setWindowTitle(QString::fromUtf8(app::kRnmDialogTitle));
    dialog.setMinimumSize(350, 200);

    auto* layout = new QVBoxLayout(&dialog);
    QLineEdit* innEdit = labelled(layout, "ИНН Пользователя (из формы):", inn);
    innEdit->setReadOnly(true);
    QLineEdit* serialEdit = labelled(layout, "Заводской номер ККТ (20 знаков):", serial);
    serialEdit->setMaxLength(app::kRnmSerialMaxLength);
    QLineEdit* orderEdit = labelled(layout, "Порядковый номер регистрации (обычно 1):", app::kRnmDefaultOrderNumber);
    orderEdit->setMaxLength(app::kRnmOrderMaxLength);

    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* generate = new QPushButton(QString::fromUtf8("Сгенерировать"));
    auto* cancel = new QPushButton(QString::fromUtf8("Отмена"));
    row->addWidget(generate);
    row->addWidget(cancel);
    layout->addLayout(row);
    generate->setDefault(true);

    QObject::connect(generate, &QPushButton::clicked, &dialog, [&] {
        Result<std::string> rnm = app::generateRnm(serialEdit->text().toStdString(), orderEdit->text().toStdString(), inn);
        if (!rnm.ok()) {
            dialogs.showError("Ошибка", rnm.error().message());
            return;
        }
        onRnm(rnm.value());
        dialog.accept();
    });
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    dialog.exec();
}

}  // namespace ts::gui
