// One format of the archive file: the rows it writes for a document and for a
// document that could not be read, and how it knows its own rows again when
// an export continues a file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/archive/readable_document.h"

namespace ts::app {

// Which document a row holds, and of which FN.
struct ArchiveRowIdentity {
    int64_t number = 0;
    std::string fn;
};

struct ArchiveRows {
    std::string_view name;  // "CSV", "JSON lines": named in refusals
    // The bytes a fresh file starts with (CSV: the byte order mark and the
    // header row); empty for JSON lines.
    std::string (*start)();
    // Whether a file's first bytes are of this format.
    bool (*recognises)(std::string_view fileStart);
    // A line break between quotes belongs to the field, it does not end the row.
    bool quotedLineBreaks;
    // Each row ends with its line break.
    std::string (*document)(int64_t number, std::string_view fn, const ReadableDocument& doc);
    std::string (*error)(int64_t number, std::string_view fn, std::string_view message);
    // The number and FN of a whole row (its line break included); nothing for
    // a row of another kind (CSV's header) or one that does not read.
    std::optional<ArchiveRowIdentity> (*identify)(std::string_view row);
};

const ArchiveRows& jsonLinesRows();
const ArchiveRows& csvRows();

}  // namespace ts::app
