/*
 * For each bound control, stores a pair of closures: one copies the control into its model field,
 * the other copies the field back. submit, reset and resetShown walk these pairs in binding order.
 * The window's pointers are captured raw, so the controls and fields must outlive the binder.
 */
#include "gui/reg_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace ts::gui {

void RegBinder::bind(QLineEdit* edit, std::string* field) {
    bindings_.push_back({[edit, field] { *field = edit->text().toStdString(); },
                         [edit, field] { edit->setText(QString::fromStdString(*field)); }});
}

void RegBinder::bind(QCheckBox* box, bool* field) {
    bindings_.push_back({[box, field] { *field = box->isChecked(); }, [box, field] { box->setChecked(*field); }});
}

void RegBinder::bind(QComboBox* combo, std::string* field) {
    // When no row is selected (index -1), submit leaves the field unchanged. On reset, findData
    // returns -1 for a code no row carries, which clears the selection.
    bindings_.push_back({[combo, field] {
                             if (combo->currentIndex() >= 0) *field = combo->currentData().toString().toStdString();
                         },
                         [combo, field] { combo->setCurrentIndex(combo->findData(QString::fromStdString(*field))); }});
}

void RegBinder::bind(QLabel* label, std::string* field) {
    // The submit closure does nothing and shownOnly is set, so resetShown refreshes labels and no
    // other control.
    bindings_.push_back({[] {}, [label, field] { label->setText(QString::fromStdString(*field)); }, true});
}

void RegBinder::submit() {
    for (const Binding& b : bindings_) b.submit();
}

void RegBinder::reset() {
    for (const Binding& b : bindings_) b.reset();
}

void RegBinder::resetShown() {
    for (const Binding& b : bindings_) {
        if (b.shownOnly) b.reset();
    }
}

}  // namespace ts::gui
