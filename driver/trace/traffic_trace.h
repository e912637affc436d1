// The trace: every byte exchanged with a register, as JSON lines a person can
// read and the simulator can play back. The first line names the program;
// each later line is one event with "ms" since the trace was made, "link"
// (linkName) and "event": connect, disconnect, tx (one command as it went on
// the wire), rx (one chunk as one read returned it), error (a failed
// exchange), identity (the register's model, serial, FN and INN once known).
// Bytes are "text" (Windows-1251 decoded to UTF-8) when every byte is text,
// else "hex".
//
// A trace goes to a file (each event written whole and flushed at once, so a
// killed process leaves every earlier event), to memory (the last maxBytes of
// events, for the window's "save" button), or both. Thread-safe; a link with
// no trace (a null pointer in its Config) does nothing at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "common/error.h"
#include "driver/config.h"
#include "driver/records.h"

namespace ts::driver {

class TrafficTrace {
public:
    explicit TrafficTrace(std::string program);  // "tallyscope" / "tallyscope-cli"
    ~TrafficTrace();
    TrafficTrace(const TrafficTrace&) = delete;
    TrafficTrace& operator=(const TrafficTrace&) = delete;

    // Creates or truncates the file and writes the header; every later event
    // goes to it. Errors: "не удалось открыть файл журнала обмена PATH: …".
    Error recordToFile(const std::string& path);
    // The last maxBytes of event lines stay in memory (kept()).
    void keepInMemory(size_t maxBytes);

    void connected(const std::string& link);
    void disconnected(const std::string& link);
    void sent(const std::string& link, const Bytes& wire);
    void sent(const std::string& link, const uint8_t* data, size_t size);
    void received(const std::string& link, const Bytes& chunk);
    void received(const std::string& link, const uint8_t* data, size_t size);
    void failed(const std::string& link, const Error& error);
    void identified(const nlohmann::json& identity);

    // The header and the kept events, JSON lines; `cut` when the memory bound
    // dropped the oldest events.
    struct Kept {
        std::string text;
        bool cut = false;
    };
    Kept kept() const;
    // The identity last recorded; null before any.
    nlohmann::json identity() const;
    // Its register's serial number; empty before any.
    std::string identifiedSerial() const;

private:
    // The fields after "ms" of an event on `link`: ,"link":…,"event":"name".
    static std::string event(const std::string& link, const char* name);
    // Times the event and writes and keeps its line.
    void record(const std::string& fields);

    const std::chrono::steady_clock::time_point start_;
    const std::string header_;  // the first line, with its "\n"
    mutable std::mutex mu_;
    std::FILE* file_ = nullptr;
    size_t maxKept_ = 0;  // 0: nothing kept in memory
    std::deque<std::string> kept_;
    size_t keptBytes_ = 0;
    bool cut_ = false;
    nlohmann::json identity_;
};

// The link as a trace names it: "tcp 127.0.0.1:8200", "serial /dev/pts/3 115200".
std::string linkName(const Config& config);

// Bytes as a trace holds them, appended to an event's fields: ,"text":"…"
// (UTF-8) when every byte is text (no control byte but \t \r \n, each a
// Windows-1251 character), else ,"hex":"0A1B…".
void appendBytes(std::string& fields, const uint8_t* data, size_t size);

}  // namespace ts::driver
