// The archive file on disk: what an existing file already holds, and the
// appending of rows, each flushed as it is written.
#pragma once

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "app/archive/archive_rows.h"
#include "common/error.h"

namespace ts::app {

struct ArchiveFileState {
    // The bytes to keep: up to the end of the last whole row. Whatever
    // follows (a row cut off by a crash) is dropped before appending.
    uint64_t keep = 0;
    // The last whole document row; nothing in a fresh file or one with only its header.
    std::optional<ArchiveRowIdentity> last;
};

// Reads the file a row at a time, never whole. A missing or empty file is a
// fresh one. Refused: a file of the other format ("файл PATH — выгрузка в
// формате CSV, а выбран формат JSON lines"), a file that is no export, or
// whose last whole row does not read.
Result<ArchiveFileState> inspectArchiveFile(const std::string& path, const ArchiveRows& rows);

class ArchiveFile {
public:
    // Cuts the file to `state.keep` bytes and opens it for appending; a fresh
    // file gets the format's start (the CSV header).
    static Result<ArchiveFile> open(const std::string& path, const ArchiveRows& rows, const ArchiveFileState& state);

    // Writes the row and flushes it to the system.
    Error append(std::string_view row);

private:
    explicit ArchiveFile(std::string path) : path_(std::move(path)) {}

    std::string path_;
    std::ofstream out_;
};

}  // namespace ts::app
