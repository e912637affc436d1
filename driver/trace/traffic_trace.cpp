/*
 * Writes a traffic trace in the JSON-lines form that trace_reader.cpp parses: a header line, then
 * one object per event with "ms", "link", "event" and the event's own fields. The constructor
 * fixes the start time and builds the header once. Each event method builds its fields by hand
 * with event() and the appenders. record() then stamps the milliseconds since construction under
 * mu_, writes the line unbuffered to the file set by recordToFile, and, once keepInMemory allows
 * it, keeps a bounded tail that kept() returns behind the header. The identity last given to
 * identified() is stored apart for identity() and identifiedSerial().
 */
#include "driver/trace/traffic_trace.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <ctime>
#include <system_error>

#include "common/local_time.h"
#include "common/system_error_text.h"
#include "common/text.h"
#include "common/utf8_path.h"
#include "common/version.h"
#include "driver/text_encoding.h"

namespace ts::driver {
namespace {

// A JSON value on one line; invalid UTF-8 is replaced, never thrown about.
std::string dumped(const nlohmann::ordered_json& value) {
    // Compact output (-1), non-ASCII left as UTF-8 (false), and invalid sequences replaced by
    // U+FFFD instead of raising an exception.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string lineOf(const nlohmann::ordered_json& value) { return dumped(value) + "\n"; }

// Appends `text` (valid UTF-8) as a JSON string. Events are formatted by hand:
// building and dumping a JSON object cost more than the loopback round trip
// it describes.
void appendString(std::string& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out += '"';
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\t': out += "\\t"; break;
            case '\r': out += "\\r"; break;
            case '\n': out += "\\n"; break;
            default:
                if (b < 0x20) {
                    out += "\\u00";
                    out += kHex[b >> 4];
                    out += kHex[b & 0xF];
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

bool ascii(std::string_view text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// A text of unknown origin (a port name): checked as UTF-8 unless plain ASCII.
void appendAnyString(std::string& out, const std::string& text) {
    // ASCII cannot be invalid UTF-8, so it takes the fast path. Anything else goes through the
    // library dump, which replaces bad sequences.
    if (ascii(text)) appendString(out, text);
    else out += dumped(text);
}

// Now as RFC 3339 local time with its offset: "2026-12-17T08:45:14+03:00".
std::string startedText() {
    const std::time_t now = std::time(nullptr);
    std::tm local = toLocalTm(now);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    // The offset is the gap, in whole minutes, between fromUtcTm of the local fields and now. A
    // gap of 10800 seconds gives 180 and "+03:00"; a gap of -19800 gives -330.
    const long offset = static_cast<long>(fromUtcTm(local) - now) / 60;  // minutes east of UTC
    const long minutes = offset < 0 ? -offset : offset;
    char zone[40];
    // The sign is printed apart from the magnitude, so -330 becomes "-05:30" and not a negative
    // hour and minute.
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return std::string(text) + zone;
}

std::string headerLine(const std::string& program) {
    // ordered_json keeps this key order in the line, and "trace": 1 is the format the reader
    // requires.
    return lineOf({{"trace", 1}, {"program", program}, {"version", kVersion}, {"started", startedText()}});
}

// A byte a person reads as text: printable, or a tab or line end. 0x98 has no
// character in Windows-1251.
bool textByte(uint8_t b) { return (b >= 0x20 && b != 0x7F && b != 0x98) || b == '\t' || b == '\r' || b == '\n'; }

std::FILE* openForWriting(const std::string& path) {
#ifdef _WIN32
    // On Windows the UTF-8 path is widened so non-ASCII names open; elsewhere its bytes are passed
    // as they are. "wb" truncates an existing file.
    return ::_wfopen(pathFromUtf8(path).c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

}  // namespace

void appendBytes(std::string& out, const uint8_t* data, size_t size) {
    bool text = true;
    // All or nothing: a single byte failing textByte makes the whole chunk hex. For example,
    // "OK\r\n" is written as "text", while 06 4F 4B is written as "hex":"064F4B".
    for (size_t i = 0; i < size && text; ++i) text = textByte(data[i]);
    if (text) {
        auto decoded = toUTF8(std::string(reinterpret_cast<const char*>(data), size));
        if (decoded.ok()) {
            out += ",\"text\":";
            appendString(out, decoded.value());
            return;
        }
    }
    out += ",\"hex\":\"";
    appendHexUpper(out, data, size);
    out += '"';
}

std::string linkName(const Config& config) {
    switch (config.ConnectionType) {
        case kConnectionTcp:
            return "tcp " + joinHostPort(config.IPAddress, config.TCPPort);
        case kConnectionSerial:
            return "serial " + config.ComName + " " +
                   std::to_string(config.BaudRate == 0 ? kDefaultBaudRate : config.BaudRate);
        default:
            return "type " + std::to_string(config.ConnectionType);
    }
}

TrafficTrace::TrafficTrace(std::string program)
    : start_(std::chrono::steady_clock::now()), header_(headerLine(program)) {}

TrafficTrace::~TrafficTrace() {
    if (file_) std::fclose(file_);
}

Error TrafficTrace::recordToFile(const std::string& path) {
    std::FILE* file = openForWriting(path);
    if (!file) {
        return Error("не удалось открыть файл журнала обмена " + path + ": " +
                     systemErrorText(std::error_code(errno, std::generic_category())));
    }
    // Each event goes out in one write: a killed process cuts at most the line being written.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // The header is written before the lock is taken. If it fails, only the new file is closed and
    // any earlier file_ stays in use.
    if (std::fwrite(header_.data(), 1, header_.size(), file) != header_.size()) {
        std::fclose(file);
        return Error("не удалось записать файл журнала обмена " + path + ": " +
                     systemErrorText(std::error_code(errno, std::generic_category())));
    }
    std::lock_guard lock(mu_);
    // A second call switches files. The earlier file is closed and later lines go only to the new
    // one.
    if (file_) std::fclose(file_);
    file_ = file;
    return {};
}

void TrafficTrace::keepInMemory(size_t maxBytes) {
    std::lock_guard lock(mu_);
    maxKept_ = maxBytes;
}

std::string TrafficTrace::event(const std::string& link, const char* name) {
    std::string fields;
    fields.reserve(128);
    fields += ",\"link\":";
    appendAnyString(fields, link);
    fields += ",\"event\":\"";
    // name is inserted unescaped, so it must be a plain literal such as "tx".
    fields += name;
    fields += '"';
    return fields;
}

void TrafficTrace::record(const std::string& fields) {
    // Timed under the lock: the lines of several threads' links keep their times in order.
    std::lock_guard lock(mu_);
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    std::string line;
    line.reserve(fields.size() + 24);
    line += "{\"ms\":";
    line += std::to_string(since.count());
    line += fields;
    line += "}\n";
    if (file_) {
        // A full disk loses the trace's tail; the exchange with the register goes on.
        (void)std::fwrite(line.data(), 1, line.size(), file_);
    }
    // A limit of 0 keeps nothing in memory; the file write above still happened.
    if (maxKept_ == 0) return;
    keptBytes_ += line.size();
    kept_.push_back(std::move(line));
    // The oldest lines are dropped until the total fits. With a limit of 100 and two 60-byte
    // lines, the first is dropped. A single line longer than the limit is dropped as well, leaving
    // only cut_ set.
    while (keptBytes_ > maxKept_ && !kept_.empty()) {
        keptBytes_ -= kept_.front().size();
        kept_.pop_front();
        cut_ = true;
    }
}

void TrafficTrace::connected(const std::string& link) { record(event(link, "connect")); }

void TrafficTrace::disconnected(const std::string& link) { record(event(link, "disconnect")); }

void TrafficTrace::sent(const std::string& link, const Bytes& wire) { sent(link, wire.data(), wire.size()); }

void TrafficTrace::sent(const std::string& link, const uint8_t* data, size_t size) {
    std::string fields = event(link, "tx");
    appendBytes(fields, data, size);
    record(fields);
}

void TrafficTrace::received(const std::string& link, const Bytes& chunk) {
    received(link, chunk.data(), chunk.size());
}

void TrafficTrace::received(const std::string& link, const uint8_t* data, size_t size) {
    std::string fields = event(link, "rx");
    appendBytes(fields, data, size);
    record(fields);
}

void TrafficTrace::failed(const std::string& link, const Error& error) {
    std::string fields = event(link, "error");
    fields += ",\"error\":";
    // dumped escapes the message and replaces invalid UTF-8, which appendString would copy raw.
    fields += dumped(error.message());
    fields += ",\"kind\":";
    fields += std::to_string(error.kind());
    record(fields);
}

void TrafficTrace::identified(const nlohmann::json& identity) {
    // The line is written before identity_ is updated, and the two steps take the lock separately.
    std::string fields = event("", "identity");  // of the register, whatever link reached it
    fields += ",\"identity\":";
    fields += identity.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    record(fields);
    std::lock_guard lock(mu_);
    identity_ = identity;
}

nlohmann::json TrafficTrace::identity() const {
    std::lock_guard lock(mu_);
    return identity_;
}

std::string TrafficTrace::identifiedSerial() const {
    // A copy is taken under the lock and read without it. The result is an empty string unless
    // "serial" is a string.
    const nlohmann::json identity = this->identity();
    const bool known = identity.is_object() && identity.contains("serial") && identity["serial"].is_string();
    return known ? identity["serial"].get<std::string>() : std::string();
}

TrafficTrace::Kept TrafficTrace::kept() const {
    std::lock_guard lock(mu_);
    Kept k;
    k.cut = cut_;
    // k.cut tells the caller that lines after the header were dropped, so the text no longer holds
    // every event.
    k.text.reserve(header_.size() + keptBytes_);
    k.text += header_;
    for (const auto& line : kept_) k.text += line;
    return k;
}

}  // namespace ts::driver
