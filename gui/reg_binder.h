// Binds the registration form's controls to the fields of its model. Nothing
// flows on its own: a handler calls submit() to take what the user typed and
// reset() to show what the model holds.
#pragma once

#include <functional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

namespace ts::gui {

class RegBinder {
public:
    void bind(QLineEdit* edit, std::string* field);
    void bind(QCheckBox* box, bool* field);
    // The combo's rows carry their codes as item data; a code no row has
    // (a register's "3") shows no row and stays in the field on submit.
    void bind(QComboBox* combo, std::string* field);
    // Shown only: a label is never submitted.
    void bind(QLabel* label, std::string* field);

    // Every control into its field.
    void submit();
    // Every field into its control.
    void reset();
    // Only the labels: a refresh of what the form shows, keeping what the
    // user typed and has not submitted.
    void resetShown();

private:
    struct Binding {
        std::function<void()> submit;
        std::function<void()> reset;
        bool shownOnly = false;
    };
    std::vector<Binding> bindings_;
};

}  // namespace ts::gui
