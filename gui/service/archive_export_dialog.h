// "Выгрузить архив ФН…": the file asked for, then the progress dialog while
// the FN's documents are read into it on the window's pool, then the summary.
// "Отмена" stops the export after the document being read; the file stays
// valid, and the next export into it continues where this one stopped.
#pragma once

#include <QDialog>

#include <atomic>
#include <memory>
#include <string>

#include "app/archive/archive_export.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ts::gui {

class WindowContext;

inline constexpr const char* kArchiveExportTitle = "Выгрузка архива ФН";
inline constexpr const char* kArchiveSaveTitle = "Выгрузить архив ФН";
inline constexpr const char* kArchiveFileFilter =
    "JSON Lines, документ в строке (*.jsonl)|*.jsonl|CSV, таблица (*.csv)|*.csv";

// The progress of one export: what was read of how many, the rate and the
// time left, and "Отмена". Closing it (Esc, the title bar) asks the same as
// "Отмена": the dialog goes only when the export has ended.
class ArchiveExportDialog : public QDialog {
    Q_OBJECT
public:
    ArchiveExportDialog(QWidget* parent, const std::string& path, std::shared_ptr<std::atomic<bool>> cancel);

    // Window thread.
    void showProgress(const app::ArchiveProgress& progress);
    // The export has ended: the dialog closes and is deleted.
    void finish();

    QPushButton* cancelButton() const { return cancel_; }
    QProgressBar* progressBar() const { return bar_; }
    QLabel* progressLabel() const { return progressLabel_; }

protected:
    void reject() override;

private:
    void requestCancel();

    std::shared_ptr<std::atomic<bool>> cancelFlag_;
    QLabel* progressLabel_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool finished_ = false;
};

// The whole workflow behind the button, from the click: the FN's serial and
// last document read, the file asked for (proposed
// "<FN serial>_archive.jsonl" in the reports folder; CSV when the chosen
// filter or the name says so), then the export, exclusive for the window
// from the click until the summary is closed. Window thread.
void ExportArchive(WindowContext& ctx, QWidget* owner);

// JSON lines unless the name ends in ".csv" (in any case).
app::ArchiveFormat archiveFormatOf(const std::string& path);

}  // namespace ts::gui
