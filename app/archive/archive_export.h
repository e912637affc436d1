// The FN's archive out to a file: every fiscal document from..to read one
// after another and appended as it arrives, as JSON lines or CSV. A file that
// already holds documents of the same FN is continued after its last complete
// document; a document that cannot be read becomes an error row; a dead link
// stops the export with the file valid. No Qt: the window and the command
// line share it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "common/error.h"
#include "driver/driver.h"

namespace ts::app {

enum class ArchiveFormat { JsonLines, Csv };

struct ArchiveExportRequest {
    std::string path;
    int64_t from = 1;
    int64_t to = 0;  // 0: the FN's last document
    ArchiveFormat format = ArchiveFormat::JsonLines;
};

struct ArchiveProgress {
    int64_t done = 0, total = 0;
    double perSecond = 0;
    int64_t secondsLeft = -1;
};

struct ArchiveExportResult {
    int64_t written = 0, failed = 0;
    int64_t resumedAfter = 0;  // 0: a fresh file
    int64_t nextNumber = 0;    // the first number not yet in the file
    int64_t lastNumber = 0;
    bool cancelled = false;
    std::optional<Error> stoppedBy;  // the link failed, or a row could not be written
};

// Reads from..to with Driver::GetDocumentXMLFromFN, appends each document to
// the file as it arrives (flushed; the rows are made and written beside the
// reading, and every document read is in the file when this returns).
// Refusals before any reading (a file of another FN, an unreadable file, a
// bad range) are the Result's error.
Result<ArchiveExportResult> exportArchive(driver::Driver& driver, const ArchiveExportRequest& request,
                                          const std::function<void(const ArchiveProgress&)>& progress,
                                          const std::atomic<bool>& cancel);

// "прочитано N из M, K док./с, осталось ~T"
std::string progressText(const ArchiveProgress& p);
// The closing lines, in Russian.
std::string summaryText(const ArchiveExportResult& r);

}  // namespace ts::app
