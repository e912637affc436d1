// Reading a traffic trace (JSON lines: a header, then one event per line) back
// into events, for the simulator's replay and for the tests of the recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/bytes.h"
#include "common/error.h"

namespace ts::driver {

// One line after the header. `bytes` holds the wire bytes of "tx" and "rx"
// (Windows-1251, whether the line had "text" or "hex"); `error` and `kind`
// those of "error"; `identity` that of "identity".
struct TraceEvent {
    int64_t ms = 0;
    std::string link, event, error;
    int64_t kind = 0;
    Bytes bytes;
    nlohmann::json identity;
};

struct TraceFile {
    nlohmann::json header;
    std::vector<TraceEvent> events;
    // The last line had no line end and did not parse: the recording process
    // was killed while writing it. It is left out of `events`.
    bool lastLineCut = false;
};

// A trace larger than this is refused rather than read into memory.
inline constexpr std::size_t kMaxTraceBytes = std::size_t{1} << 30;

// The whole file. A cut last line is the only damage accepted; any other bad
// line fails with the file and the line: "trace.jsonl:12: …".
Result<TraceFile> readTrace(const std::string& path);
// The same on a trace's text; `name` stands for the file in the errors.
Result<TraceFile> parseTrace(const std::string& text, const std::string& name);

}  // namespace ts::driver
