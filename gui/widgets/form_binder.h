// Binds a form's controls to the fields of its model. Nothing flows on its
// own: a handler calls submit() to take what the user typed and reset() to
// show what the model holds.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ts::gui {

class FormBinder {
public:
    template <class T>
    struct Accessor {
        std::function<T()> get;
        std::function<void(T)> set;
    };

    void bind(QLineEdit* edit, std::string* field);
    void bind(QCheckBox* box, bool* field);
    // The combo's rows carry their codes as item data; a code no row has
    // (a register's "3") shows no row and stays in the field on submit.
    void bind(QComboBox* combo, std::string* field);
    // A whole number; the edit's range bounds what it shows.
    void bind(QSpinBox* edit, int64_t* field);
    // Shown only: a label is never submitted.
    void bind(QLabel* label, std::string* field);

    // The same through a field's accessors (a property that rebuilds what
    // depends on it when set).
    void bind(QLineEdit* edit, Accessor<std::string> field);
    void bind(QCheckBox* box, Accessor<bool> field);
    void bind(QComboBox* combo, Accessor<std::string> field);
    void bind(QSpinBox* edit, Accessor<int64_t> field);

    // Every control into its field.
    void submit();
    // Every field into its control.
    void reset();
    // Only the labels: a refresh of what the form shows, keeping what the
    // user typed and has not submitted.
    void resetShown();

private:
    template <class T>
    static Accessor<T> direct(T* field) {
        return {[field] { return *field; }, [field](T value) { *field = std::move(value); }};
    }

    struct Binding {
        std::function<void()> submit;
        std::function<void()> reset;
        bool shownOnly = false;
    };
    std::vector<Binding> bindings_;
};

}  // namespace ts::gui
