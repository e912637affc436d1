/*
 * Runs the FN archive export in three steps on the window thread and the session's pool:
 * ExportArchive takes an exclusive hold and reads the FN status, a zero-delay timer then asks for
 * the file, and runExport opens the progress dialog and runs app::exportArchive on the pool.
 * Progress travels from the pool to the dialog through ProgressPoster, which keeps at most one
 * post queued and shows the newest value when it arrives. One shared atomic flag carries a stop
 * request from "Отмена" or from a connection change to the running export. The dialog can be
 * finished both by the export's completion and by a connection change, and finish() accepts being
 * called twice.
 */
#include "gui/service/archive_export_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "common/text.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/log.h"
#include "gui/window/save_target.h"
#include "gui/window/window_context.h"

namespace ts::gui {
namespace {

constexpr int kDialogWidth = 460;

constexpr const char* kResumeHint = "Прерванную выгрузку можно продолжить: выберите тот же файл.";
constexpr const char* kStoppingText = "Остановка после текущего документа…";
constexpr const char* kFnStatusFailure = "Не удалось прочитать состояние ФН";
constexpr const char* kExportFailure = "Выгрузка архива ФН не выполнена";

// The serial is trimmed and a blank one falls back to "fn", so " 123 " proposes
// "123_archive.jsonl" and an empty serial proposes "fn_archive.jsonl", both resolved by
// proposedSavePath.
std::string proposedPath(const driver::FnStatus& fn) {
    const std::string serial = trim(fn.Serial);
    return proposedSavePath((serial.empty() ? std::string("fn") : serial) + "_archive.jsonl");
}

// The summary's lines without the last one's end.
std::string summaryOf(const app::ArchiveExportResult& r) {
    // Every trailing newline is removed, not just one, so the text ends cleanly in the log and
    // after the "Файл:" line of the final message.
    std::string text = app::summaryText(r);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// A failed document, a cancel or a stop turns the final message's icon from information into a
// warning.
bool anythingAmiss(const app::ArchiveExportResult& r) { return r.failed > 0 || r.cancelled || r.stoppedBy; }

// Hands the export's progress to its dialog; runs on the pool. One post at a
// time is on its way to the window thread, and it shows the latest progress
// when it arrives: a window busy elsewhere is never flooded, and never behind.
class ProgressPoster {
public:
    ProgressPoster(WindowContext& ctx, DeviceSession session, QPointer<ArchiveExportDialog> dialog)
        : ctx_(ctx), session_(std::move(session)), dialog_(std::move(dialog)) {}

    // Runs on the pool for each progress step: the newest value always overwrites latest, but
    // exchange lets only the step that finds posted false queue a post, and later steps just
    // update the value until the window thread clears the flag.
    void operator()(const app::ArchiveProgress& p) {
        {
            std::lock_guard lock(shared_->mu);
            shared_->latest = p;
            if (std::exchange(shared_->posted, true)) return;
        }
        // The queued lambda holds the shared state by shared_ptr, so it stays valid after the
        // poster and the export are gone; the QPointer turns a dialog already deleted into a
        // no-op.
        ctx_.postIfCurrent(session_, [shared = shared_, dialog = dialog_] {
            app::ArchiveProgress latest;
            {
                std::lock_guard lock(shared->mu);
                latest = shared->latest;
                // The flag is cleared under the lock before the dialog is updated, so a step
                // arriving during the update queues a fresh post instead of being lost.
                shared->posted = false;
            }
            if (dialog) dialog->showProgress(latest);
        });
    }

private:
    struct Shared {
        std::mutex mu;
        app::ArchiveProgress latest;
        bool posted = false;
    };
    WindowContext& ctx_;
    DeviceSession session_;
    QPointer<ArchiveExportDialog> dialog_;
    // Kept on the heap so the poster and every queued lambda share one mutex, value and flag.
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

void runExport(WindowContext& ctx, QWidget* owner, const DeviceSession& session, ExclusiveHold hold,
               const std::string& path) {
    const app::ArchiveExportRequest request{path, 1, 0, archiveFormatOf(path)};
    // Shared by the dialog's "Отмена", the connection watcher and exportArchive, which reads it
    // between documents.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    // A QPointer because finish() deletes the dialog later; the watcher, the poster and the
    // completion each check it before use.
    QPointer<ArchiveExportDialog> dialog = new ArchiveExportDialog(owner, path, cancel);
    // Another register, or none: the export's link is gone and its outcome
    // will not be shown here (the log has it), so its dialog goes now.
    ctx.onConnectionChanged(dialog, [dialog, cancel](bool) {
        cancel->store(true);
        if (dialog) dialog->finish();
    });
    // open() shows it without blocking, so runExport returns and the export runs on the pool
    // behind it.
    dialog->open();
    logMsg("Выгрузка архива ФН в файл %s", path);

    // Runs on the pool and logs the outcome there, before handing it to the completion, so the log
    // keeps the result whether or not the dialog still exists.
    auto work = [&ctx, session, dialog, request, cancel](driver::Driver& device) {
        ProgressPoster progress(ctx, session, dialog);
        Result<app::ArchiveExportResult> outcome = app::exportArchive(device, request, std::ref(progress), *cancel);
        if (outcome.ok()) {
            logUnchanged(summaryOf(outcome.value()));
        } else {
            logMsg("%s: %v", kExportFailure, outcome.error());
        }
        return outcome;
    };
    // The progress dialog goes first, then either the error or the summary with the file's path,
    // so the two never show together.
    auto done = [&ctx, dialog, path](const Result<app::ArchiveExportResult>& outcome) {
        if (dialog) dialog->finish();
        if (!outcome.ok()) {
            ctx.dialogs().showError("Ошибка", std::string(kExportFailure) + ":\n" + outcome.error().message());
            return;
        }
        const app::ArchiveExportResult& r = outcome.value();
        ctx.dialogs().showMessage(kArchiveExportTitle, "Файл: " + path + "\n" + summaryOf(r),
                                  anythingAmiss(r) ? DialogIcon::Warning : DialogIcon::Information);
    };
    ctx.runOn(session, std::move(work), std::move(done), std::move(hold));
}

void chooseFileAndExport(WindowContext& ctx, QWidget* owner, const DeviceSession& session, ExclusiveHold hold,
                         const driver::FnStatus& fn) {
    // The file dialog blocks the window thread; a cancelled choice or a session that stopped being
    // current meanwhile ends here, and the hold goes out of scope unused.
    const std::optional<std::string> path =
        ctx.dialogs().askSaveFile(kArchiveSaveTitle, kArchiveFileFilter, proposedPath(fn));
    // A file that exists is continued, never replaced: nothing to ask.
    if (!path || !ctx.isCurrent(session)) return;
    runExport(ctx, owner, session, std::move(hold), *path);
}

}  // namespace

ArchiveExportDialog::ArchiveExportDialog(QWidget* parent, const std::string& path,
                                         std::shared_ptr<std::atomic<bool>> cancel)
    : QDialog(parent), cancelFlag_(std::move(cancel)) {
    setObjectName("archiveExportDialog");
    setWindowTitle(qs(kArchiveExportTitle));
    // Window-modal: it blocks its owner's window while the export runs, not the whole application.
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(kDialogWidth);

    auto* layout = new QVBoxLayout(this);
    auto* fileCaption = new QLabel(qs("Файл:"));
    // The label shortens a long path to fit; the tooltip and the accessible name keep it whole.
    auto* file = new ElidedLabel(qs(path));
    file->setObjectName("archiveFileLabel");
    file->setToolTip(qs(path));
    file->setAccessibleName(qs(path));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(fileCaption);
    fileRow->addWidget(file, 1);
    layout->addLayout(fileRow);

    bar_ = new QProgressBar;
    bar_->setObjectName("archiveProgressBar");
    bar_->setAccessibleName(qs("Прочитано документов"));
    bar_->setRange(0, 0);  // busy until the first document tells the count
    layout->addWidget(bar_);

    progressLabel_ = new QLabel(qs("Подготовка…"));
    progressLabel_->setObjectName("archiveProgressLabel");
    layout->addWidget(progressLabel_);

    auto* hint = new QLabel(qs(kResumeHint));
    hint->setObjectName("archiveHintLabel");
    hint->setWordWrap(true);
    layout->addWidget(hint);

    const ButtonRow row = addButtonRow(layout, {{"Отмена", "archiveCancelBtn"}});
    cancel_ = row.buttons.front();
    // The dialog does not close here: only the stopping text appears, and it stays until finish()
    // is called.
    connect(cancel_, &QPushButton::clicked, this, [this, hint] {
        requestCancel();
        hint->setText(qs(kStoppingText));
    });
}

void ArchiveExportDialog::showProgress(const app::ArchiveProgress& progress) {
    // The bar counts in int: a count beyond it is shown in proportion.
    constexpr int64_t kLimit = std::numeric_limits<int>::max();
    // A total of 0 becomes 1 so the range is never empty; 5,000,000,000 documents give scale
    // 5,000,000,000 / 2,147,483,647 + 1 = 3, a range of 0..1,666,666,666, and 3,000,000,000 done
    // shows as 1,000,000,000.
    const int64_t total = std::max<int64_t>(progress.total, 1);
    const int64_t scale = total > kLimit ? total / kLimit + 1 : 1;
    bar_->setRange(0, static_cast<int>(total / scale));
    // done is clamped to 0..total before scaling, so a count past the total fills the bar and
    // never overflows the int.
    bar_->setValue(static_cast<int>(std::clamp<int64_t>(progress.done, 0, total) / scale));
    progressLabel_->setText(qs(app::progressText(progress)));
}

// The watcher and the completion can both call this; finished_ makes the second call do nothing,
// and deleteLater defers deletion until control returns to the event loop, after which the
// QPointers read null.
void ArchiveExportDialog::finish() {
    if (finished_) return;
    finished_ = true;
    QDialog::done(QDialog::Accepted);
    deleteLater();
}

// Esc and the title bar go through the button, so they only request a stop; once the button is
// disabled, click() does nothing and the dialog stays open.
void ArchiveExportDialog::reject() { cancel_->click(); }

void ArchiveExportDialog::requestCancel() {
    cancelFlag_->store(true);
    // Disabling the button after the first request means the flag is set only once from here.
    cancel_->setEnabled(false);
}

void ExportArchive(WindowContext& ctx, QWidget* owner) {
    const DeviceSession session = ctx.connectedDevice();
    if (!session) return;
    // With no device session, or when beginExclusive gives no hold, nothing starts and nothing is
    // shown.
    ExclusiveHold hold = ctx.beginExclusive(kArchiveExportTitle);
    if (!hold) return;
    // The owner may be destroyed before the status read completes; the guard turns that into a
    // quiet return.
    QPointer<QWidget> guard(owner);
    ctx.runOn(
        session, [](driver::Driver& device) { return device.GetFnStatus(); },
        [&ctx, guard, session, hold](const Result<driver::FnStatus>& fn) {
            if (!fn.ok()) {
                ctx.dialogs().showError("Ошибка", std::string(kFnStatusFailure) + ": " + fn.error().message());
                return;
            }
            // Asked once this read has settled: no task counts as running
            // while the user chooses the file.
            if (!guard) return;
            // The timer is parented to the owner, so it is dropped if the owner goes first; the
            // hold and the status are copied into it.
            QTimer::singleShot(0, guard.data(), [&ctx, guard, session, hold, status = fn.value()] {
                chooseFileAndExport(ctx, guard.data(), session, hold, status);
            });
        },
        hold);
}

app::ArchiveFormat archiveFormatOf(const std::string& path) {
    // The extension is compared in lower case: "A.CSV" gives Csv, while ".jsonl", ".txt" or no
    // extension give JsonLines.
    const QString suffix = qs(std::filesystem::path(path).extension().string()).toLower();
    return suffix == ".csv" ? app::ArchiveFormat::Csv : app::ArchiveFormat::JsonLines;
}

}  // namespace ts::gui
