// Whole files: read with a size limit, replaced atomically.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/error_kinds.h"

namespace ts {

enum class FileKinds { Any, RegularOnly };

// The whole content, refused (not cut) when it is larger than `maxBytes`.
// Opening never waits for a writer (a FIFO with none reads as empty), and
// files whose size the system does not know (/proc, pipes, devices) are read
// up to the limit. Errors: "не удалось открыть файл PATH: …" (kind
// kFileMissing when there is none), "не удалось прочитать файл PATH: …",
// "файл PATH больше N байт".
Result<std::string> readFile(const std::string& path, std::size_t maxBytes, FileKinds kinds = FileKinds::Any);

// Writes the content to a temporary file beside `path` (PATH.tmp-XXXXXX, mode
// 0644 where the system has modes), syncs it, renames it over `path` and syncs
// the folder (on Windows the rename is written through instead): a crash or a
// full disk leaves the old file or the new one, never a part. Missing parent
// folders are created. Paths are UTF-8 on every system. Errors: "не удалось
// записать файл PATH: …".
Error replaceFile(const std::string& path, std::string_view content);

}  // namespace ts
