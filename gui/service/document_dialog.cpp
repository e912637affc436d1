/*
 * ShowFnDocument reads the FN status on the session's pool; a zero-delay timer then asks for a
 * number between 1 and the last document, and a second pool task reads that document's XML, turns
 * it into readable text and checks whether it is still the FN's last. The result opens a
 * non-blocking DocumentDialog that deletes itself when closed and closes on any connection change.
 * Its print button runs another pool task that checks the last document number again right before
 * asking the register to print, since documents may have been issued after the dialog opened.
 */
#include "gui/service/document_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <optional>
#include <utility>

#include "app/archive/readable_document.h"
#include "common/format.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/fonts.h"
#include "gui/window/log.h"

namespace ts::gui {
namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 460;

// For 42 this gives "Документ №42", used for the window title, the accessible name and every error
// about that document.
std::string titleOf(int64_t number) { return "Документ №" + std::to_string(number); }

// A document read, and whether it is the FN's last one then.
struct ShownDocument {
    std::string text;
    bool lastInFn = false;
};

// Both read failures are wrapped with the document's title so the message names the number; a
// failed status read is not an error here and only withholds the copy.
Result<ShownDocument> readShownDocument(driver::Driver& device, int64_t number) {
    Result<std::string> xml = device.GetDocumentXMLFromFN(number);
    if (!xml.ok()) return Error::wrap(titleOf(number) + " не прочитан", xml.error());
    Result<app::ReadableDocument> doc = app::readDocument(xml.value());
    if (!doc.ok()) return Error::wrap(titleOf(number) + " не прочитан", doc.error());
    Result<driver::FnStatus> fn = device.GetFnStatus();
    // Unknown, the copy is not offered: printing another document is worse than none.
    const bool last = fn.ok() && fn.value().LastFD == number;
    return ShownDocument{app::readableText(doc.value()), last};
}

// The register prints its last document: it must still be this one.
Error printCopyOf(driver::Driver& device, int64_t number) {
    // A document issued after the dialog opened makes LastFD differ, and the print is refused with
    // the new last number in the message.
    Result<driver::FnStatus> fn = device.GetFnStatus();
    if (!fn.ok()) return fn.error();
    if (fn.value().LastFD != number) {
        return Error(
            format("последний документ ФН теперь №%d, а ККТ печатает копию только последнего", fn.value().LastFD));
    }
    return device.PrintLastDocument();
}

void askNumberAndShow(WindowContext& ctx, QWidget* owner, const DeviceSession& session, int64_t last) {
    // Zero or less means the FN holds no documents, and a range of 1..last would be empty.
    if (last <= 0) {
        ctx.dialogs().showInfo(kDocumentAskTitle, "В ФН нет документов.");
        return;
    }
    // The last document is proposed and the input is limited to 1..last.
    const std::optional<int64_t> number =
        ctx.dialogs().askInteger(kDocumentAskTitle, kDocumentNumberLabel, last, 1, last);
    // The session is checked again because the register may have changed while the input dialog
    // was open.
    if (!number || !ctx.isCurrent(session)) return;
    QPointer<QWidget> guard(owner);
    ctx.runOn(
        session, [n = *number](driver::Driver& device) { return readShownDocument(device, n); },
        [&ctx, guard, session, n = *number](const Result<ShownDocument>& shown) {
            if (!shown.ok()) {
                ctx.dialogs().showError("Ошибка", shown.error().message());
                return;
            }
            // If the owner was destroyed meanwhile, the guard converts to null and the dialog
            // opens without a parent.
            auto* dialog = new DocumentDialog(guard, ctx, session, n, shown.value().text, shown.value().lastInFn);
            dialog->show();
        });
}

}  // namespace

DocumentDialog::DocumentDialog(QWidget* parent, WindowContext& ctx, DeviceSession session, int64_t number,
                               const std::string& text, bool lastInFn)
    : QDialog(parent), ctx_(ctx), session_(std::move(session)), number_(number), lastInFn_(lastInFn) {
    setObjectName("documentDialog");
    // Deleted on close, so nothing else has to track the heap-allocated dialog.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(qs(titleOf(number)));
    resize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(this);
    text_ = new QPlainTextEdit;
    text_->setObjectName("documentText");
    text_->setAccessibleName(qs(titleOf(number)));
    text_->setReadOnly(true);
    // Each line of the document stays on one screen line; long ones scroll sideways.
    text_->setLineWrapMode(QPlainTextEdit::NoWrap);
    text_->setFont(infoTextFont());
    text_->setPlainText(qs(text));
    layout->addWidget(text_, 1);

    const ButtonRow row = addButtonRow(
        layout,
        {{"Копировать", "documentCopyBtn"}, {"Печать копии", "documentPrintBtn"}, {"Закрыть", "documentCloseBtn"}});
    // Buttons come back in the order given: copy, print, close.
    print_ = row.buttons[1];
    // Only the FN's last document can be printed; the tooltip tells why the button is otherwise
    // disabled.
    print_->setEnabled(lastInFn_);
    print_->setToolTip(qs(lastInFn_ ? kPrintCopyTip : kPrintOnlyLastTip));

    // A missing clipboard is not worth a message: the text stays in view.
    connect(row.buttons[0], &QPushButton::clicked, this, [this] {
        if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text_->toPlainText());
    });
    connect(print_, &QPushButton::clicked, this, [this] { onPrint(); });
    // Closing goes through reject(), and with WA_DeleteOnClose the dialog is then deleted.
    connect(row.buttons[2], &QPushButton::clicked, this, &QDialog::reject);
    // The document belongs to the register it was read from: it goes with it.
    ctx_.onConnectionChanged(this, [this](bool) { close(); });
}

void DocumentDialog::onPrint() {
    // A register changed since the document was read gets the no-device error instead of a print.
    if (!ctx_.isCurrent(session_)) {
        ctx_.dialogs().showError("Ошибка", kNoDeviceText);
        return;
    }
    // Disabled while printing so a second click cannot queue another copy; the completion restores
    // it to lastInFn_.
    print_->setEnabled(false);
    // The dialog may be closed and deleted while the register prints, so the completion reaches it
    // only through this QPointer and takes the context by reference instead of through this.
    QPointer<DocumentDialog> self(this);
    const int64_t number = number_;
    ctx_.runOn(
        session_, [number](driver::Driver& device) { return printCopyOf(device, number); },
        [&ctx = ctx_, self, number](const Error& err) {
            if (self) self->print_->setEnabled(self->lastInFn_);
            if (err) {
                ctx.dialogs().showError(
                    "Ошибка", "Копия документа №" + std::to_string(number) + " не напечатана: " + err.message());
                return;
            }
            // A successful print only goes to the log; no message is shown.
            logMsg("Копия документа №%d напечатана", number);
        });
}

void ShowFnDocument(WindowContext& ctx, QWidget* owner) {
    const DeviceSession session = ctx.connectedDevice();
    if (!session) return;
    QPointer<QWidget> guard(owner);
    ctx.runOn(
        session, [](driver::Driver& device) { return device.GetFnStatus(); },
        [&ctx, guard, session](const Result<driver::FnStatus>& fn) {
            if (!fn.ok()) {
                ctx.dialogs().showError("Ошибка", "Не удалось прочитать состояние ФН: " + fn.error().message());
                return;
            }
            // Asked once this read has settled: no task counts as running
            // while the user types the number.
            if (!guard) return;
            // Only the last document number is carried into the timer, which is parented to the
            // owner and dropped if the owner goes first.
            QTimer::singleShot(0, guard.data(), [&ctx, guard, session, last = fn.value().LastFD] {
                askNumberAndShow(ctx, guard.data(), session, last);
            });
        });
}

}  // namespace ts::gui
