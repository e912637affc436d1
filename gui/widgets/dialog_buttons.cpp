/*
 * Builds a dialog's bottom button row as a horizontal layout: an optional lead widget at the left,
 * then a stretch, then the buttons in order, with the first made the default. addAcceptCancelRow
 * builds on it with one caption plus Отмена, routing accept through an optional check and cancel
 * to reject.
 */
#include "gui/widgets/dialog_buttons.h"

#include <QBoxLayout>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

#include "gui/widgets/qt_text.h"

namespace ts::gui {

ButtonRow addButtonRow(QBoxLayout* layout, std::initializer_list<DialogButton> buttons, QWidget* lead) {
    ButtonRow out{new QHBoxLayout, {}};
    if (lead != nullptr) out.row->addWidget(lead);
    out.row->addStretch();
    for (const DialogButton& b : buttons) {
        auto* button = new QPushButton(qs(b.caption));
        if (b.objectName != nullptr) button->setObjectName(b.objectName);
        out.row->addWidget(button);
        out.buttons.push_back(button);
    }
    layout->addLayout(out.row);
    // With no buttons, no default is set.
    if (!out.buttons.empty()) out.buttons.front()->setDefault(true);
    return out;
}

AcceptCancelRow addAcceptCancelRow(QDialog& dialog, QBoxLayout* layout, const char* acceptCaption,
                                   std::function<bool()> onAccept, QWidget* lead) {
    ButtonRow made = addButtonRow(layout, {{acceptCaption}, {"Отмена"}}, lead);
    AcceptCancelRow out{made.row, made.buttons[0], made.buttons[1]};
    // The dialog is the connection's context, so the connection goes away with the dialog that the
    // lambda references.
    QObject::connect(out.accept, &QPushButton::clicked, &dialog, [&dialog, onAccept = std::move(onAccept)] {
        if (!onAccept || onAccept()) dialog.accept();
    });
    QObject::connect(out.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    return out;
}

}  // namespace ts::gui
