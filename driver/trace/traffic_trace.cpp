#include "driver/trace/traffic_trace.h"

#include <cerrno>
#include <cstring>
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

// Invalid UTF-8 cannot come from the decoder, but a dump must never throw.
std::string lineOf(const nlohmann::ordered_json& value) {
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

// Now as RFC 3339 local time with its offset: "2026-12-17T08:45:14+03:00".
std::string startedText() {
    const std::time_t now = std::time(nullptr);
    std::tm local = toLocalTm(now);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    const long offset = static_cast<long>(fromUtcTm(local) - now) / 60;  // minutes east of UTC
    const long minutes = offset < 0 ? -offset : offset;
    char zone[40];
    std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return std::string(text) + zone;
}

std::string headerLine(const std::string& program) {
    return lineOf({{"trace", 1}, {"program", program}, {"version", kVersion}, {"started", startedText()}});
}

// A byte a person reads as text: printable, or a tab or line end. 0x98 has no
// character in Windows-1251.
bool textByte(uint8_t b) { return (b >= 0x20 && b != 0x7F && b != 0x98) || b == '\t' || b == '\r' || b == '\n'; }

std::FILE* openForWriting(const std::string& path) {
#ifdef _WIN32
    return ::_wfopen(pathFromUtf8(path).c_str(), L"wb");
#else
    return std::fopen(path.c_str(), "wb");
#endif
}

}  // namespace

void putBytes(nlohmann::ordered_json& event, const uint8_t* data, size_t size) {
    bool text = true;
    for (size_t i = 0; i < size && text; ++i) text = textByte(data[i]);
    if (text) {
        auto decoded = toUTF8(std::string(reinterpret_cast<const char*>(data), size));
        if (decoded.ok()) {
            event["text"] = std::move(decoded.value());
            return;
        }
    }
    event["hex"] = toHexUpper(Bytes(data, data + size));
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
    if (std::fwrite(header_.data(), 1, header_.size(), file) != header_.size()) {
        std::fclose(file);
        return Error("не удалось записать файл журнала обмена " + path + ": " +
                     systemErrorText(std::error_code(errno, std::generic_category())));
    }
    std::lock_guard lock(mu_);
    if (file_) std::fclose(file_);
    file_ = file;
    return {};
}

void TrafficTrace::keepInMemory(size_t maxBytes) {
    std::lock_guard lock(mu_);
    maxKept_ = maxBytes;
}

nlohmann::ordered_json TrafficTrace::event(const std::string& link, const char* name) const {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start_);
    return {{"ms", ms.count()}, {"link", link}, {"event", name}};
}

void TrafficTrace::record(const nlohmann::ordered_json& event) {
    std::string line = lineOf(event);
    std::lock_guard lock(mu_);
    if (file_) {
        // A full disk loses the trace's tail; the exchange with the register goes on.
        (void)std::fwrite(line.data(), 1, line.size(), file_);
    }
    if (maxKept_ == 0) return;
    keptBytes_ += line.size();
    kept_.push_back(std::move(line));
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
    nlohmann::ordered_json e = event(link, "tx");
    putBytes(e, data, size);
    record(e);
}

void TrafficTrace::received(const std::string& link, const Bytes& chunk) {
    received(link, chunk.data(), chunk.size());
}

void TrafficTrace::received(const std::string& link, const uint8_t* data, size_t size) {
    nlohmann::ordered_json e = event(link, "rx");
    putBytes(e, data, size);
    record(e);
}

void TrafficTrace::failed(const std::string& link, const Error& error) {
    nlohmann::ordered_json e = event(link, "error");
    e["error"] = error.message();
    e["kind"] = error.kind();
    record(e);
}

void TrafficTrace::identified(const nlohmann::json& identity) {
    nlohmann::ordered_json e = event("", "identity");  // of the register, whatever link reached it
    e["identity"] = identity;
    record(e);
    std::lock_guard lock(mu_);
    identity_ = identity;
}

nlohmann::json TrafficTrace::identity() const {
    std::lock_guard lock(mu_);
    return identity_;
}

TrafficTrace::Kept TrafficTrace::kept() const {
    std::lock_guard lock(mu_);
    Kept k;
    k.cut = cut_;
    k.text.reserve(header_.size() + keptBytes_);
    k.text += header_;
    for (const auto& line : kept_) k.text += line;
    return k;
}

}  // namespace ts::driver
