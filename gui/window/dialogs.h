// Every message box and question of the program goes through Dialogs, so the
// window's workflows run unchanged under tests with recorded answers.
#pragma once

#include <cstdint>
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
    // A name typed without an extension takes the chosen filter's.
    virtual std::optional<std::string> askSaveFile(const std::string& title, const std::string& filter,
                                                   const std::string& proposed) = 0;
    // A whole number from `min` to `max`, `proposed` offered, under `label`
    // ("Номер документа:"); nothing when cancelled.
    virtual std::optional<int64_t> askInteger(const std::string& title, const std::string& label, int64_t proposed,
                                              int64_t min, int64_t max) = 0;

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
    std::optional<int64_t> askInteger(const std::string& title, const std::string& label, int64_t proposed,
                                      int64_t min, int64_t max) override;

private:
    QWidget* parent_;
};

}  // namespace ts::gui
