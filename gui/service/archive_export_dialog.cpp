#include "gui/service/archive_export_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "app/registration/reports.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/elided_label.h"
#include "gui/widgets/qt_text.h"
#include "gui/window/log.h"
#include "gui/window/window_context.h"

namespace ts::gui {
namespace {

constexpr int kDialogWidth = 460;
// Progress reaches the window at most this often; the last document always.
constexpr std::chrono::milliseconds kProgressPeriod{100};

constexpr const char* kResumeHint = "Прерванную выгрузку можно продолжить: выберите тот же файл.";
constexpr const char* kStoppingText = "Остановка после текущего документа…";
constexpr const char* kFnStatusFailure = "Не удалось прочитать состояние ФН";
constexpr const char* kExportFailure = "Выгрузка архива ФН не выполнена";

std::string proposedPath(const driver::FnStatus& fn) {
    const std::string name = (fn.Serial.empty() ? std::string("fn") : fn.Serial) + "_archive.jsonl";
    const std::string folder = app::reportInitialFolder();
    return folder.empty() ? name : (std::filesystem::path(folder) / name).string();
}

bool anythingAmiss(const app::ArchiveExportResult& r) { return r.failed > 0 || r.cancelled || r.stoppedBy; }

// Posts the progress of the export to its dialog, at most once a period; runs
// on the pool.
class ProgressPoster {
public:
    ProgressPoster(WindowContext& ctx, DeviceSession session, QPointer<ArchiveExportDialog> dialog)
        : ctx_(ctx), session_(std::move(session)), dialog_(std::move(dialog)) {}

    void operator()(const app::ArchiveProgress& p) {
        const auto now = std::chrono::steady_clock::now();
        if (last_ && now - *last_ < kProgressPeriod && p.done < p.total) return;
        last_ = now;
        ctx_.postIfCurrent(session_, [dialog = dialog_, p] {
            if (dialog) dialog->showProgress(p);
        });
    }

private:
    WindowContext& ctx_;
    DeviceSession session_;
    QPointer<ArchiveExportDialog> dialog_;
    std::optional<std::chrono::steady_clock::time_point> last_;
};

void runExport(WindowContext& ctx, QWidget* owner, const DeviceSession& session, ExclusiveHold hold,
               const std::string& path) {
    const app::ArchiveExportRequest request{path, 1, 0, archiveFormatOf(path)};
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    QPointer<ArchiveExportDialog> dialog = new ArchiveExportDialog(owner, path, cancel);
    // Another register, or none: the export's link is gone and its outcome
    // will not be shown here (the log has it), so its dialog goes now.
    ctx.onConnectionChanged(dialog, [dialog, cancel](bool) {
        cancel->store(true);
        if (dialog) dialog->finish();
    });
    dialog->open();
    logMsg("Выгрузка архива ФН в файл %s", path);

    auto work = [&ctx, session, dialog, request, cancel](driver::Driver& device) {
        ProgressPoster progress(ctx, session, dialog);
        Result<app::ArchiveExportResult> outcome =
            app::exportArchive(device, request, std::ref(progress), *cancel);
        if (outcome.ok()) {
            logUnchanged(app::summaryText(outcome.value()));
        } else {
            logMsg("%s: %v", kExportFailure, outcome.error());
        }
        return outcome;
    };
    auto done = [&ctx, dialog](const Result<app::ArchiveExportResult>& outcome) {
        if (dialog) dialog->finish();
        if (!outcome.ok()) {
            ctx.dialogs().showError("Ошибка", std::string(kExportFailure) + ":\n" + outcome.error().message());
            return;
        }
        const app::ArchiveExportResult& r = outcome.value();
        ctx.dialogs().showMessage(kArchiveExportTitle, app::summaryText(r),
                                  anythingAmiss(r) ? DialogIcon::Warning : DialogIcon::Information);
    };
    ctx.runOn(session, std::move(work), std::move(done), std::move(hold));
}

void chooseFileAndExport(WindowContext& ctx, QWidget* owner, const DeviceSession& session, ExclusiveHold hold,
                         const driver::FnStatus& fn) {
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
    setWindowModality(Qt::WindowModal);
    setMinimumWidth(kDialogWidth);

    auto* layout = new QVBoxLayout(this);
    auto* fileCaption = new QLabel(qs("Файл:"));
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
    connect(cancel_, &QPushButton::clicked, this, [this, hint] {
        requestCancel();
        hint->setText(qs(kStoppingText));
    });
}

void ArchiveExportDialog::showProgress(const app::ArchiveProgress& progress) {
    // The bar counts in int: a count beyond it is shown in proportion.
    constexpr int64_t kLimit = std::numeric_limits<int>::max();
    const int64_t total = std::max<int64_t>(progress.total, 1);
    const int64_t scale = total > kLimit ? total / kLimit + 1 : 1;
    bar_->setRange(0, static_cast<int>(total / scale));
    bar_->setValue(static_cast<int>(std::clamp<int64_t>(progress.done, 0, total) / scale));
    progressLabel_->setText(qs(app::progressText(progress)));
}

void ArchiveExportDialog::finish() {
    if (finished_) return;
    finished_ = true;
    QDialog::done(QDialog::Accepted);
    deleteLater();
}

void ArchiveExportDialog::reject() { cancel_->click(); }

void ArchiveExportDialog::requestCancel() {
    cancelFlag_->store(true);
    cancel_->setEnabled(false);
}

void ExportArchive(WindowContext& ctx, QWidget* owner) {
    const DeviceSession session = ctx.connectedDevice();
    if (!session) return;
    ExclusiveHold hold = ctx.beginExclusive(kArchiveExportTitle);
    if (!hold) return;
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
            QTimer::singleShot(0, guard.data(), [&ctx, guard, session, hold, status = fn.value()] {
                chooseFileAndExport(ctx, guard.data(), session, hold, status);
            });
        },
        hold);
}

app::ArchiveFormat archiveFormatOf(const std::string& path) {
    const QString suffix = qs(std::filesystem::path(path).extension().string()).toLower();
    return suffix == ".csv" ? app::ArchiveFormat::Csv : app::ArchiveFormat::JsonLines;
}

}  // namespace ts::gui
