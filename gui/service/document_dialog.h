// "Документ №…": one fiscal document of the FN, asked for by number, read on
// the window's pool and shown in readable words, with "Копировать",
// "Печать копии" and "Закрыть". The register prints a copy of its last
// document only, so "Печать копии" serves the FN's last document alone.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "gui/window/window_context.h"

class QPlainTextEdit;
class QPushButton;

namespace ts::gui {

inline constexpr const char* kDocumentAskTitle = "Документ ФН";
inline constexpr const char* kDocumentNumberLabel = "Номер документа:";
inline constexpr const char* kPrintOnlyLastTip = "ККТ печатает копию только своего последнего документа";
inline constexpr const char* kPrintCopyTip = "Напечатать копию документа на ККТ";

// The document's text, window-modal; it deletes itself when closed, and
// closes when the register it was read from is no longer the connected one.
class DocumentDialog : public QDialog {
    Q_OBJECT
public:
    // `lastInFn`: the document is the FN's last one, the only one the
    // register can print a copy of.
    DocumentDialog(QWidget* parent, WindowContext& ctx, DeviceSession session, int64_t number, const std::string& text,
                   bool lastInFn);

    QPlainTextEdit* textView() const { return text_; }
    QPushButton* printButton() const { return print_; }

private:
    void onPrint();

    WindowContext& ctx_;
    DeviceSession session_;
    int64_t number_;
    bool lastInFn_;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* print_ = nullptr;
};

// The whole workflow behind the button, from the click: the FN's last
// document number read, the number asked for (that one proposed), the
// document read and shown. Window thread.
void ShowFnDocument(WindowContext& ctx, QWidget* owner);

}  // namespace ts::gui
