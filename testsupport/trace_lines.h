// The lines of a recorded trace as JSON values and the bytes of its events.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "driver/records.h"
#include "driver/text_encoding.h"

namespace ts::testsupport {

// Every line parsed; a line that does not parse is a discarded value.
inline std::vector<nlohmann::json> traceLines(const std::string& text) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return lines;
}

// The events (the header left out) named `name`, or all of them for "".
inline std::vector<nlohmann::json> eventsNamed(const std::vector<nlohmann::json>& lines, const std::string& name) {
    std::vector<nlohmann::json> found;
    for (size_t i = 1; i < lines.size(); ++i) {
        if (name.empty() || lines[i].value("event", "") == name) found.push_back(lines[i]);
    }
    return found;
}

// The bytes an event holds, back from its text (to Windows-1251) or hex.
inline std::string eventBytes(const nlohmann::json& e) {
    driver::Bytes b;
    if (e.contains("text")) b = driver::encodeCP1251(e["text"].get<std::string>()).valueOr({});
    else b = driver::fromHex(e["hex"].get<std::string>()).valueOr({});
    return std::string(b.begin(), b.end());
}

inline std::string joinedBytes(const std::vector<nlohmann::json>& events) {
    std::string all;
    for (const nlohmann::json& e : events) all += eventBytes(e);
    return all;
}

}  // namespace ts::testsupport
