/*
 * Each bind call stores a Binding of two closures, one that copies the control into its field and
 * one that copies the field into its control. Plain field pointers are wrapped by direct() so they
 * take the same Accessor path. submit() and reset() run these closures in the order the bindings
 * were made. Label bindings have an empty submit and are marked shownOnly, which lets resetShown()
 * refresh only them. Controls and fields are captured by pointer, so both must outlive any later
 * submit or reset.
 */
#include "gui/widgets/form_binder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>

#include <algorithm>

#include "gui/widgets/qt_text.h"

namespace ts::gui {

void FormBinder::bind(QLineEdit* edit, std::string* field) { bind(edit, direct(field)); }

void FormBinder::bind(QCheckBox* box, bool* field) { bind(box, direct(field)); }

void FormBinder::bind(QComboBox* combo, std::string* field) { bind(combo, direct(field)); }

void FormBinder::bind(QSpinBox* edit, int64_t* field) { bind(edit, direct(field)); }

void FormBinder::bind(QLabel* label, std::string* field) {
    // The trailing true marks this binding shownOnly, and its empty submit closure means submit()
    // never writes a label back.
    bindings_.push_back({[] {}, [label, field] { label->setText(qs(*field)); }, true});
}

void FormBinder::bind(QLineEdit* edit, Accessor<std::string> field) {
    bindings_.push_back({[edit, field] { field.set(edit->text().toStdString()); },
                         [edit, field] { edit->setText(qs(field.get())); }});
}

void FormBinder::bind(QCheckBox* box, Accessor<bool> field) {
    bindings_.push_back({[box, field] { field.set(box->isChecked()); }, [box, field] { box->setChecked(field.get()); }});
}

void FormBinder::bind(QComboBox* combo, Accessor<std::string> field) {
    // On reset, findData gives -1 for a code no row carries, which leaves the combo with no row
    // selected.
    bindings_.push_back({[combo, field] {
                             // With no row selected (index -1), submit leaves the field as it was,
                             // so an unknown code survives a round trip.
                             if (combo->currentIndex() >= 0) field.set(combo->currentData().toString().toStdString());
                         },
                         [combo, field] { combo->setCurrentIndex(combo->findData(qs(field.get()))); }});
}

void FormBinder::bind(QSpinBox* edit, Accessor<int64_t> field) {
    bindings_.push_back({[edit, field] { field.set(edit->value()); },
                         [edit, field] {
                             // The int64 field is clamped into the edit's int range before
                             // narrowing. For example, 5000000000 with a maximum of 99999 shows
                             // 99999, and a submit then writes 99999 back.
                             const int64_t value = std::clamp<int64_t>(field.get(), edit->minimum(), edit->maximum());
                             edit->setValue(static_cast<int>(value));
                         }});
}

void FormBinder::submit() {
    // Bindings run in the order bind was called, so a setter that rebuilds dependent state sees
    // the fields submitted before it.
    for (const Binding& b : bindings_) b.submit();
}

void FormBinder::reset() {
    for (const Binding& b : bindings_) b.reset();
}

void FormBinder::resetShown() {
    for (const Binding& b : bindings_) {
        if (b.shownOnly) b.reset();
    }
}

}  // namespace ts::gui
