/*
 * Runs one archive export from start to end. The FN's status fixes the range and the FN number.
 * The existing file is inspected and refused if it belongs to another FN. Documents are then read
 * one at a time, and each result goes to a RowWriter over the opened file. A ProgressMeter turns
 * loop positions into throttled progress reports. The loop stops on cancel, on a link-kind error
 * or once the writer has failed, and the writer is finished before the result is filled in.
 */
#include "app/archive/archive_export.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "app/archive/archive_file.h"
#include "app/archive/archive_rows.h"
#include "app/archive/row_writer.h"
#include "common/error_kinds.h"
#include "common/format.h"
#include "common/plural.h"
#include "common/text.h"

namespace ts::app {
namespace {

using Clock = std::chrono::steady_clock;

// Progress goes out at most this often, and for the first and last document.
constexpr auto kProgressEvery = std::chrono::milliseconds(250);

// The link itself failed: the register is gone, not the document. Any other
// error (the register's error answer, a damaged block) belongs to the document.
constexpr std::array kLinkKinds{kErrorNotSent, kErrorNoAnswer, kErrorAnswerLost, kErrorPortAccessDenied,
                                kErrorPortBusy};

// True when the error matches any kind in kLinkKinds, each checked with Error::is; a register that
// answers with an error does not count.
bool linkFailed(const Error& error) {
    return std::any_of(kLinkKinds.begin(), kLinkKinds.end(), [&](ErrorKind k) { return error.is(k); });
}

// Any format other than Csv gets the JSON lines rows.
const ArchiveRows& rowsOf(ArchiveFormat format) { return format == ArchiveFormat::Csv ? csvRows() : jsonLinesRows(); }

struct Range {
    int64_t from = 0, to = 0;
};

// Resolves the request against the FN's last document number, where to == 0 means that last one:
// from 1, to 0 with 500 documents gives 1..500. An FN with no documents is refused. So is a range
// that starts below 1, ends before it starts, or ends past the last document.
Result<Range> rangeOf(const ArchiveExportRequest& request, int64_t lastInFn) {
    if (lastInFn <= 0) return Error("в ФН нет документов");
    const Range range{request.from, request.to == 0 ? lastInFn : request.to};
    if (range.from < 1 || range.to < range.from) {
        return Error(format("неверный диапазон документов: с №%d по №%d", range.from, range.to));
    }
    if (range.to > lastInFn) {
        return Error(format("в ФН нет документа №%d: последний документ — №%d", range.to, lastInFn));
    }
    return range;
}

// Turns loop positions into ArchiveProgress. Done and total count the requested range, while the
// rate counts only documents read in this run, from first on, so rows already in a continued file
// do not inflate it.
class ProgressMeter {
public:
    ProgressMeter(const std::function<void(const ArchiveProgress&)>& report, Range range, int64_t first)
        : report_(report), range_(range), first_(first), started_(Clock::now()) {}

    // `next` is the first number not yet done.
    void update(int64_t next, bool force) {
        // Without a callback nothing is measured or reported.
        if (!report_) return;
        const auto now = Clock::now();
        // Unforced updates closer than kProgressEvery to the last report are dropped. lastReport_
        // starts at the clock's epoch, and the first call is forced anyway.
        if (!force && now - lastReport_ < kProgressEvery) return;
        lastReport_ = now;
        ArchiveProgress p;
        p.total = range_.to - range_.from + 1;
        // A file that already held documents past the range is done with all of it.
        p.done = std::min(next, range_.to + 1) - range_.from;
        const double seconds = std::chrono::duration<double>(now - started_).count();
        // Example: first 101 and next 151 after 10 s give 5 per second; with to 200, the 50 left
        // take ceil(50 / 5) = 10 s. Until something is read, perSecond stays 0 and secondsLeft
        // stays -1.
        const int64_t readNow = next - first_;
        if (readNow > 0 && seconds > 0) {
            p.perSecond = static_cast<double>(readNow) / seconds;
            p.secondsLeft = static_cast<int64_t>(std::ceil(static_cast<double>(range_.to - next + 1) / p.perSecond));
        }
        report_(p);
    }

private:
    // Held by reference, so the callback must outlive the meter; here the meter lives only inside
    // exportArchive.
    const std::function<void(const ArchiveProgress&)>& report_;
    Range range_;
    int64_t first_;
    Clock::time_point started_;
    Clock::time_point lastReport_{};
};

// Under a minute shows seconds; otherwise it shows whole minutes rounded up. For example, 61 s
// gives 2 мин, and 3700 s gives 62 minutes, shown as 1 ч 2 мин.
std::string durationText(int64_t seconds) {
    if (seconds < 60) return std::to_string(seconds) + " с";
    const int64_t minutes = (seconds + 59) / 60;
    if (minutes < 60) return std::to_string(minutes) + " мин";
    return std::to_string(minutes / 60) + " ч " + std::to_string(minutes % 60) + " мин";
}

// From 10 up, and for 0, shows a whole number; below 10 it shows one decimal with a comma. For
// example, 3.46 rounds to 35 tenths and reads 3,5, while 0.04 rounds to 0 tenths, is padded to 00
// and reads 0,0.
std::string rateText(double perSecond) {
    if (perSecond >= 10 || perSecond == 0) return std::to_string(std::llround(perSecond));
    std::string text = std::to_string(std::llround(perSecond * 10));
    if (text.size() < 2) text.insert(0, "0");
    return text.substr(0, text.size() - 1) + "," + text.substr(text.size() - 1);
}

}  // namespace

Result<ArchiveExportResult> exportArchive(driver::Driver& driver, const ArchiveExportRequest& request,
                                          const std::function<void(const ArchiveProgress&)>& progress,
                                          const std::atomic<bool>& cancel) {
    // The status gives both the FN serial, trimmed for comparison with the file, and the last
    // document number that bounds the range.
    auto status = driver.GetFnStatus();
    if (!status.ok()) return Error::wrap("не удалось прочитать состояние ФН", status.error());
    const std::string fn = trim(status.value().Serial);
    auto range = rangeOf(request, status.value().LastFD);
    if (!range.ok()) return range.error();

    const ArchiveRows& rows = rowsOf(request.format);
    auto state = inspectArchiveFile(request.path, rows);
    if (!state.ok()) return state.error();
    // A file holding another FN's documents is refused before open cuts or writes anything in it.
    if (state.value().last && state.value().last->fn != fn) {
        return Error("файл " + request.path + " содержит документы ФН " + state.value().last->fn + ", а подключён ФН " +
                     fn + ": выберите другой файл");
    }
    auto file = ArchiveFile::open(request.path, rows, state.value());
    if (!file.ok()) return file.error();

    ArchiveExportResult result;
    // Reading starts after the file's last whole row or at from, whichever is later: with a file
    // ending at 120 and from 1, the first read is 121. If that is past to, the loop runs zero
    // times and the meter reports the whole range as done.
    result.resumedAfter = state.value().last ? state.value().last->number : 0;
    result.lastNumber = range.value().to;
    const int64_t first = std::max(range.value().from, result.resumedAfter + 1);
    result.nextNumber = first;
    ProgressMeter meter(progress, range.value(), first);
    // Forced so a report goes out before any document is read.
    meter.update(first, true);
    RowWriter writer(file.value(), rows, fn, first);
    std::optional<Error> linkFailure;
    // The writer's failure is checked before every read, so no further documents are read once a
    // row could not be written.
    for (int64_t n = first; n <= range.value().to && !writer.failed(); ++n) {
        // Checked before each read, so a cancel lands between documents and the document already
        // read is still handed to the writer.
        if (cancel.load()) {
            result.cancelled = true;
            break;
        }
        Result<std::string> xml = driver.GetDocumentXMLFromFN(n);
        // Only link errors stop the export; any other error Result is handed to the writer just
        // like a document.
        if (!xml.ok() && linkFailed(xml.error())) {
            linkFailure = Error::wrap(format("документ №%d не прочитан", n), xml.error());
            break;
        }
        writer.put(std::move(xml));
        // Forced on the last number of the range, so the final report always goes out.
        meter.update(n + 1, n == range.value().to);
    }
    // Every document read is in the file before the export says how far it got.
    const RowWriter::Outcome written = writer.finish();
    result.written = written.written;
    result.failed = written.failed;
    result.nextNumber = written.nextNumber;
    // A write failure takes precedence over a link failure. nextNumber comes from the writer's
    // outcome, not from the loop counter.
    result.stoppedBy = written.writeFailure ? written.writeFailure : linkFailure;
    return result;
}

// Rate and time left are appended only once the meter has set them, that is, perSecond above 0 and
// secondsLeft not -1.
std::string progressText(const ArchiveProgress& p) {
    std::string text = format("прочитано %d из %d", p.done, p.total);
    if (p.perSecond > 0) text += ", " + rateText(p.perSecond) + " док./с";
    if (p.secondsLeft >= 0) text += ", осталось ~" + durationText(p.secondsLeft);
    return text;
}

// A stop by error wins over a cancel, and either one reports nextNumber as the place the export
// stopped; otherwise the whole range up to lastNumber counts as exported.
std::string summaryText(const ArchiveExportResult& r) {
    std::string text;
    if (r.resumedAfter > 0) text += format("Файл продолжен после документа №%d.\n", r.resumedAfter);
    text += "Записано: " + countOf(r.written, kDocuments) + "; не прочитано: " + countOf(r.failed, kDocuments) +
            (r.failed > 0 ? " (в файле — строки с ошибкой)" : "") + ".\n";
    if (r.stoppedBy) {
        text += format("Связь с ККТ прервалась, выгрузка остановлена перед документом №%d из %d: %s.\n", r.nextNumber,
                       r.lastNumber, r.stoppedBy->message());
    } else if (r.cancelled) {
        text += format("Выгрузка отменена перед документом №%d из %d; файл цел.\n", r.nextNumber, r.lastNumber);
    } else {
        text += format("Выгружены документы по №%d.\n", r.lastNumber);
    }
    return text;
}

}  // namespace ts::app
