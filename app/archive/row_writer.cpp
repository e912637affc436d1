#include "app/archive/row_writer.h"

#include "app/archive/readable_document.h"

namespace ts::app {
namespace {

// Documents read ahead of the file at most: enough to ride out a slow write,
// few enough that a stop loses no time.
constexpr size_t kReadAhead = 4;

// The row of one document: the document, or what kept it from being read.
std::string rowOf(const ArchiveRows& rows, int64_t number, const std::string& fn, const Result<std::string>& xml) {
    if (!xml.ok()) return rows.error(number, fn, xml.error().message());
    auto doc = readDocument(xml.value());
    if (!doc.ok()) return rows.error(number, fn, doc.error().message());
    return rows.document(number, fn, doc.value());
}

}  // namespace

RowWriter::RowWriter(ArchiveFile& file, const ArchiveRows& rows, std::string fn, int64_t first)
    : file_(file), rows_(rows), fn_(std::move(fn)) {
    outcome_.nextNumber = first;
    thread_ = std::thread([this] { run(); });
}

RowWriter::~RowWriter() { (void)finish(); }

void RowWriter::put(Result<std::string> xml) {
    std::unique_lock lock(mu_);
    changed_.wait(lock, [this] { return pending_.size() < kReadAhead || outcome_.writeFailure; });
    if (outcome_.writeFailure) return;
    pending_.push_back(std::move(xml));
    changed_.notify_all();
}

bool RowWriter::failed() const {
    std::lock_guard lock(mu_);
    return outcome_.writeFailure.has_value();
}

RowWriter::Outcome RowWriter::finish() {
    {
        std::lock_guard lock(mu_);
        closing_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mu_);
    return outcome_;
}

void RowWriter::run() {
    std::unique_lock lock(mu_);
    for (;;) {
        changed_.wait(lock, [this] { return !pending_.empty() || closing_; });
        if (pending_.empty()) return;
        const Result<std::string> xml = std::move(pending_.front());
        pending_.pop_front();
        const int64_t number = outcome_.nextNumber;
        lock.unlock();
        const Error err = file_.append(rowOf(rows_, number, fn_, xml));
        lock.lock();
        if (err) {
            // Nothing after a row that is not in the file may go in.
            outcome_.writeFailure = err;
            pending_.clear();
            changed_.notify_all();
            return;
        }
        ++(xml.ok() ? outcome_.written : outcome_.failed);
        outcome_.nextNumber = number + 1;
        changed_.notify_all();
    }
}

}  // namespace ts::app
