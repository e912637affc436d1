// The rows of an export made and written on a thread of their own, in the
// order the documents were read. The link spends most of a document waiting
// for the register; reading the XML into a row and writing it fits in that
// wait instead of adding to it.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "app/archive/archive_file.h"
#include "app/archive/archive_rows.h"
#include "common/error.h"

namespace ts::app {

class RowWriter {
public:
    // Rows of documents from `first` on, of the FN `fn`, appended to `file`.
    RowWriter(ArchiveFile& file, const ArchiveRows& rows, std::string fn, int64_t first);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // Hands over the next document as read (or what kept it from being
    // read); waits while a few are still to be written.
    void put(Result<std::string> xml);
    // True once a row could not be written: reading further is of no use.
    bool failed() const;

    struct Outcome {
        int64_t written = 0, failed = 0;
        int64_t nextNumber = 0;             // the first number not in the file
        std::optional<Error> writeFailure;  // the row that could not be written
    };
    // Writes every document handed over and ends the thread.
    Outcome finish();

private:
    void run();

    ArchiveFile& file_;
    const ArchiveRows& rows_;
    const std::string fn_;

    mutable std::mutex mu_;
    std::condition_variable changed_;
    std::deque<Result<std::string>> pending_;
    bool closing_ = false;
    Outcome outcome_;
    std::thread thread_;
};

}  // namespace ts::app
