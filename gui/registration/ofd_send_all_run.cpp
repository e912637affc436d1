/*
 * Sends every waiting document from the connected register to the OFD on a background task, with a
 * window-modal progress box that starts with no known total and then shows "Отправлено N из M".
 * The progress box and a stop flag live in a shared box. The sending task reads the flag through
 * `stopRequested`, and progress posts back to the box only while the same connection is current.
 * The finishing callback closes the box and reports one of four outcomes. The exclusive hold taken
 * at the start is moved into the task, so it lasts until the outcome arrives.
 */
#include "gui/registration/ofd_send_all_run.h"

#include <QPointer>
#include <QProgressDialog>

#include <algorithm>
#include <atomic>
#include <memory>

#include "app/ofd/ofd_send_all.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/window_context.h"

namespace ts::gui {
namespace {

QString progressText(int64_t sent, int64_t total) {
    return qs("Отправлено %1 из %2").arg(sent).arg(total);
}

// What the sending task shares with the window: the task only copies the
// pointer and reads `stop`; the box is touched on the window thread alone.
struct SendAllBox {
    // A QPointer becomes null once the dialog is deleted, whether by a connection change or by the
    // finish, so later posts and the outcome can see it is gone.
    QPointer<QProgressDialog> dialog;
    // Atomic because the window thread sets it while the sending task reads it.
    std::atomic<bool> stop{false};
};

}  // namespace

void SendAllToOfd(WindowContext& ctx, QWidget* owner) {
    DeviceSession session = ctx.connectedDevice();
    if (!session) return;
    ExclusiveHold hold = ctx.beginExclusive(kSendAllTitle);
    if (!hold) return;

    auto box = std::make_shared<SendAllBox>();
    QProgressDialog* progress = new QProgressDialog(owner);
    box->dialog = progress;
    progress->setObjectName("sendAllProgress");
    progress->setWindowTitle(qs(kSendAllTitle));
    progress->setLabelText(qs("Чтение очереди документов..."));
    progress->setCancelButtonText(qs("Остановить"));
    progress->setWindowModality(Qt::WindowModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    // A range of 0..0 makes the bar busy with no total until the first progress report gives one.
    progress->setRange(0, 0);
    QObject::connect(progress, &QProgressDialog::canceled, progress, [progress, box] {
        box->stop.store(true);
        // The box stays until the document being sent has its answer.
        progress->show();
        progress->setLabelText(qs("Остановка после текущего документа..."));
    });
    progress->show();
    // A register no longer connected drops the outcome: the box goes with it.
    ctx.onConnectionChanged(progress, [progress](bool) { progress->deleteLater(); });

    app::SendAllOptions options;
    options.stopRequested = [box] { return box->stop.load(); };
    options.transfer.onUnsentCount = [&ctx](int64_t unsent) { ctx.setOfdCount(unsent); };
    options.onProgress = [&ctx, session, box](int64_t sent, int64_t total) {
        ctx.postIfCurrent(session, [box, sent, total] {
            // After "Остановить", progress is dropped so that the "Остановка..." label stays until
            // the outcome.
            if (!box->dialog || box->stop.load()) return;
            // QProgressDialog takes int, so counts above INT32_MAX are clamped; the label still
            // shows the full numbers.
            box->dialog->setRange(0, static_cast<int>(std::min<int64_t>(total, INT32_MAX)));
            box->dialog->setValue(static_cast<int>(std::min<int64_t>(sent, INT32_MAX)));
            box->dialog->setLabelText(progressText(sent, total));
        });
    };
    ctx.log("Отправка документов в ОФД...");
    ctx.runOn(
        session, [options](driver::Driver& device) { return app::sendAllUnsent(device, options); },
        [&ctx, box](const app::SendAllOutcome& outcome) {
            // The box may already be deleted by a connection change.
            if (box->dialog) {
                box->dialog->hide();
                box->dialog->deleteLater();
            }
            const std::string text = outcome.text();
            ctx.log("Отправка в ОФД: %s", text);
            // Order matters: an empty queue is reported first, and a failure outranks a stop, so a
            // stop that ends in an error shows the error.
            if (outcome.nothingToSend()) {
                ctx.dialogs().showInfo("Информация", kNothingToSendText);
            } else if (outcome.failure) {
                ctx.dialogs().showError("Ошибка", text);
            } else if (outcome.stopped) {
                ctx.dialogs().showWarning("Информация", text);
            } else {
                ctx.dialogs().showInfo("Успех", text);
            }
        },
        std::move(hold));
}

}  // namespace ts::gui
