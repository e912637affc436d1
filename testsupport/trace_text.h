// A traffic trace written by a test, line by line in the recorder's format,
// for the replay's tests before (or without) a recording.
#pragma once

#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "driver/text_encoding.h"

namespace ts::testsupport {

class TraceText {
public:
    // Every event of the trace on `link` ("tcp 127.0.0.1:8200", "serial /dev/pts/3 115200").
    explicit TraceText(std::string link) : link_(std::move(link)) {
        text_ = nlohmann::json{{"trace", 1},
                               {"program", "tallyscope-cli"},
                               {"version", "test"},
                               {"started", "2026-12-17T10:00:00+03:00"}}
                    .dump() +
                "\n";
    }

    // Wire bytes (Windows-1251): as text when every byte is text, else as hex.
    TraceText& tx(int64_t ms, const std::string& wire) { return bytes(ms, "tx", wire); }
    TraceText& rx(int64_t ms, const std::string& wire) { return bytes(ms, "rx", wire); }
    TraceText& error(int64_t ms, const std::string& error, int kind = 0) {
        return line({{"ms", ms}, {"link", link_}, {"event", "error"}, {"error", error}, {"kind", kind}});
    }
    TraceText& event(int64_t ms, const std::string& name) {
        return line({{"ms", ms}, {"link", link_}, {"event", name}});
    }

    const std::string& text() const { return text_; }

private:
    TraceText& bytes(int64_t ms, const char* name, const std::string& wire) {
        nlohmann::json j{{"ms", ms}, {"link", link_}, {"event", name}};
        bool text = true;
        for (unsigned char c : wire) text = text && (c >= 0x20 || c == '\t' || c == '\r' || c == '\n');
        const Bytes raw(wire.begin(), wire.end());
        auto utf8 = driver::toUTF8(raw);
        if (text && utf8.ok()) {
            j["text"] = utf8.value();
        } else {
            j["hex"] = driver::toHexUpper(raw);
        }
        return line(j);
    }
    TraceText& line(const nlohmann::json& j) {
        text_ += j.dump() + "\n";
        return *this;
    }

    std::string link_;
    std::string text_;
};

}  // namespace ts::testsupport
