/*
 * Works out how much of an existing export can be kept and which document it last holds, then
 * opens the file for appending. inspectArchiveFile checks the head against the chosen format,
 * scans the rest in fixed chunks for row ends and parses only the last whole row.
 * ArchiveFile::open trusts that state and cuts the file to keep bytes before appending, so a file
 * must be inspected and then opened with the same rows.
 */
#include "app/archive/archive_file.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/utf8_path.h"

namespace ts::app {
namespace {

constexpr size_t kChunk = 64 * 1024;

Error readError(const std::string& path) { return Error("не удалось прочитать файл " + path); }

// Reads exactly count bytes at from, or fails. The stream's flags are cleared first because an
// earlier read to the end leaves eof and fail set, which would make the seek and the read do
// nothing.
Result<std::string> readAt(std::ifstream& in, const std::string& path, uint64_t from, uint64_t count) {
    std::string bytes(count, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(from));
    in.read(bytes.data(), static_cast<std::streamsize>(count));
    if (static_cast<uint64_t>(in.gcount()) != count) return readError(path);
    return bytes;
}

Error notAnExport(const std::string& path, std::string_view why) {
    return Error("файл " + path + " не является выгрузкой архива ФН" + std::string(why));
}

}  // namespace

Result<ArchiveFileState> inspectArchiveFile(const std::string& path, const ArchiveRows& rows) {
    std::error_code ec;
    const std::filesystem::path fsPath = pathFromUtf8(path);
    if (!std::filesystem::exists(fsPath, ec)) return ArchiveFileState{};
    if (!std::filesystem::is_regular_file(fsPath, ec)) return Error("файл " + path + " не является обычным файлом");
    const uint64_t size = std::filesystem::file_size(fsPath, ec);
    if (ec) return readError(path);
    if (size == 0) return ArchiveFileState{};

    std::ifstream in(fsPath, std::ios::binary);
    if (!in) return readError(path);
    const std::string start = rows.start();
    // Reads at least 64 bytes, or the whole start if longer, so both the other-format check and
    // the header comparison have enough, but never more than the file holds.
    auto head = readAt(in, path, 0, std::min<uint64_t>(size, std::max<size_t>(start.size(), 64)));
    if (!head.ok()) return head.error();
    if (!rows.recognises(head.value())) {
        // Only used to name the other format in the refusal; the file is refused either way.
        for (const ArchiveRows* other : {&jsonLinesRows(), &csvRows()}) {
            if (other != &rows && other->recognises(head.value())) {
                return Error("файл " + path + " — выгрузка в формате " + std::string(other->name) +
                             ", а выбран формат " + std::string(rows.name) + ": выберите тот же формат или другой файл");
            }
        }
        return notAnExport(path, "");
    }
    // A header cut short by a crash: the file starts afresh.
    if (size < start.size()) {
        // Example: a CSV file holding only the first bytes of its header matches the header's
        // prefix and gets keep 0, so open empties it and writes the header again.
        if (start.compare(0, size, head.value()) == 0) return ArchiveFileState{};
        return notAnExport(path, ": заголовок не тот");
    }
    if (head.value().compare(0, start.size(), start) != 0) {
        return notAnExport(path, ": заголовок не тот");
    }

    // Rows end at a line feed; in CSV only outside quotes.
    ArchiveFileState state;
    state.keep = start.size();
    uint64_t lastRowStart = 0;
    bool haveRow = false;
    bool inQuotes = false;
    std::vector<char> chunk(kChunk);
    in.clear();
    in.seekg(static_cast<std::streamoff>(start.size()));
    // keep moves to just past each line feed that ends a row, and lastRowStart to the previous
    // keep. For example, line feeds at bytes 3 and 7 of a 10-byte file with an empty start give
    // keep 8 and a last row of bytes 4..7, and the 2 bytes after it are dropped.
    for (uint64_t at = start.size(); at < size;) {
        in.read(chunk.data(), static_cast<std::streamsize>(std::min<uint64_t>(kChunk, size - at)));
        const auto got = static_cast<uint64_t>(in.gcount());
        // No bytes while size says more remain is a read error, which also keeps the loop from
        // spinning.
        if (got == 0) return readError(path);
        for (uint64_t i = 0; i < got; ++i) {
            const char c = chunk[i];
            // A doubled quote inside a field toggles twice, leaving the state as it was.
            if (c == '"' && rows.quotedLineBreaks) inQuotes = !inQuotes;
            if (c == '\n' && !inQuotes) {
                lastRowStart = state.keep;
                state.keep = at + i + 1;
                haveRow = true;
            }
        }
        at += got;
    }
    // No row end after the start means nothing to resume from: last stays empty, and any partial
    // first row is dropped.
    if (!haveRow) return state;
    auto lastRow = readAt(in, path, lastRowStart, state.keep - lastRowStart);
    if (!lastRow.ok()) return lastRow.error();
    state.last = rows.identify(lastRow.value());
    if (!state.last) {
        return notAnExport(path, ": последняя строка не разобрана");
    }
    return state;
}

Result<ArchiveFile> ArchiveFile::open(const std::string& path, const ArchiveRows& rows,
                                      const ArchiveFileState& state) {
    const std::filesystem::path fsPath = pathFromUtf8(path);
    std::error_code ec;
    if (std::filesystem::exists(fsPath, ec)) {
        // Drops whatever follows the last whole row; with keep 0, a file holding only a cut header
        // is emptied.
        std::filesystem::resize_file(fsPath, state.keep, ec);
        if (ec) return Error("не удалось обрезать файл " + path + " до последней целой строки");
    }
    ArchiveFile file(path);
    file.out_.open(fsPath, std::ios::binary | std::ios::app);
    if (!file.out_) return Error("не удалось открыть файл " + path + " для записи");
    // Only an empty file gets the start; a file with a header or rows already has it.
    if (state.keep == 0) {
        if (Error err = file.append(rows.start())) return err;
    }
    return file;
}

Error ArchiveFile::append(std::string_view row) {
    out_.write(row.data(), static_cast<std::streamsize>(row.size()));
    // A stream that failed stays failed, so every later append also reports the error.
    out_.flush();
    if (!out_) return Error("не удалось записать файл " + path_);
    return {};
}

}  // namespace ts::app
