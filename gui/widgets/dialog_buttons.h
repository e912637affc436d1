// The row of buttons at the foot of a dialog: the buttons at the right, the
// first of them the default (Enter presses it).
#pragma once

#include <functional>
#include <initializer_list>
#include <vector>

class QBoxLayout;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QWidget;

namespace ts::gui {

struct DialogButton {
    const char* caption;
    const char* objectName = nullptr;
};

struct ButtonRow {
    QHBoxLayout* row;
    std::vector<QPushButton*> buttons;  // in the given order
};

// Adds the row to `layout`, after `lead` at its left when given (a hint).
ButtonRow addButtonRow(QBoxLayout* layout, std::initializer_list<DialogButton> buttons, QWidget* lead = nullptr);

struct AcceptCancelRow {
    QHBoxLayout* row;
    QPushButton* accept;
    QPushButton* cancel;  // "Отмена"
};

// `acceptCaption` and "Отмена". "Отмена" rejects `dialog`, as Esc does;
// `acceptCaption` accepts it when `onAccept` returns true, or always when
// there is no `onAccept` (a false leaves the dialog open, to correct).
AcceptCancelRow addAcceptCancelRow(QDialog& dialog, QBoxLayout* layout, const char* acceptCaption,
                                   std::function<bool()> onAccept = {}, QWidget* lead = nullptr);

}  // namespace ts::gui
