// Every message box and question of the program goes through Dialogs, so the
// window's workflows run unchanged under tests with recorded answers.
#pragma once

#include <optional>
#include <string>

class QWidget;

namespace ts::gui {

enum class DialogIcon { None, Information, Warning, Error, Question };

class Dialogs {
public:
    virtual ~Dialogs() = default;

    // A box with an OK button; returns when it is closed.
    virtual void showMessage(const std::string& title, const std::string& text, DialogIcon icon) = 0;
    // Yes/No; true only for Yes.
    virtual bool askYesNo(const std::string& title, const std::string& text, DialogIcon icon) = 0;

    // A save-file dialog: `filter` as "Описание|*.ext|..." pairs, `proposed`
    // the path offered (folder and name). The chosen path, or nothing when
    // cancelled. It asks nothing about a file already there: the caller does.
    virtual std::optional<std::string> askSaveFile(const std::string& title, const std::string& filter,
                                                   const std::string& proposed) = 0;

    void showError(const std::string& title, const std::string& text) { showMessage(title, text, DialogIcon::Error); }
    void showInfo(const std::string& title, const std::string& text) {
        showMessage(title, text, DialogIcon::Information);
    }
    void showWarning(const std::string& title, const std::string& text) {
        showMessage(title, text, DialogIcon::Warning);
    }
};

// Modal QMessageBox over `parent`.
class MessageBoxDialogs final : public Dialogs {
public:
    explicit MessageBoxDialogs(QWidget* parent = nullptr) : parent_(parent) {}
    void setParent(QWidget* parent) { parent_ = parent; }

    void showMessage(const std::string& title, const std::string& text, DialogIcon icon) override;
    bool askYesNo(const std::string& title, const std::string& text, DialogIcon icon) override;
    std::optional<std::string> askSaveFile(const std::string& title, const std::string& filter,
                                           const std::string& proposed) override;

private:
    QWidget* parent_;
};

}  // namespace ts::gui
