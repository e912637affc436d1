#include "cli/health_output.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cli/arguments.h"
#include "driver/text_encoding.h"

namespace ts::cli {
namespace {

const char* const kNone = "—";

// The findings worth a look, "text (figure)" joined by "; ".
std::string notableText(const app::HealthReport& report) {
    std::string text;
    for (const auto& f : report.findings) {
        if (f.level == app::HealthLevel::Ok) continue;
        if (!text.empty()) text += "; ";
        text += f.figure.empty() ? f.text : f.text + " (" + f.figure + ")";
    }
    return text.empty() ? kNone : text;
}

std::string orNone(const std::string& text) { return text.empty() ? kNone : text; }

// A field as RFC 4180 wants it: quoted when it holds a separator, a quote
// or a line break, inner quotes doubled.
std::string csvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

std::string healthTable(const std::vector<CheckedRegister>& checked) {
    std::vector<std::vector<std::string>> rows = {{"ЦЕЛЬ", "ЗАВОДСКОЙ №", "УРОВЕНЬ", "ЗАМЕЧАНИЯ"}};
    for (const auto& c : checked) {
        rows.push_back({c.target, orNone(c.report.serial), app::healthLevelText(c.report.worst()),
                        notableText(c.report)});
    }
    // Every column but the last is filled to its widest cell, in characters.
    size_t widths[3] = {};
    for (const auto& row : rows) {
        for (size_t i = 0; i < 3; ++i) widths[i] = std::max(widths[i], driver::utf8CharCount(row[i]));
    }
    std::string text;
    for (const auto& row : rows) {
        for (size_t i = 0; i < 3; ++i) text += row[i] + std::string(widths[i] - driver::utf8CharCount(row[i]) + 2, ' ');
        text += row[3] + "\n";
    }
    return text;
}

std::string healthCsv(const std::vector<CheckedRegister>& checked) {
    std::string text = "target,serial,worst,check,level,text,figure\n";
    for (const auto& c : checked) {
        const std::string worst = app::healthLevelName(c.report.worst());
        for (const auto& f : c.report.findings) {
            const std::string fields[] = {c.target, c.report.serial, worst, f.check, app::healthLevelName(f.level),
                                          f.text, f.figure};
            for (size_t i = 0; i < std::size(fields); ++i) text += (i ? "," : "") + csvField(fields[i]);
            text += "\n";
        }
    }
    return text;
}

std::string healthJson(const std::vector<CheckedRegister>& checked) {
    nlohmann::json all = nlohmann::json::array();
    for (const auto& c : checked) {
        nlohmann::json findings = nlohmann::json::array();
        for (const auto& f : c.report.findings) {
            findings.push_back({{"check", f.check},
                                {"level", app::healthLevelName(f.level)},
                                {"text", f.text},
                                {"figure", f.figure}});
        }
        all.push_back({{"target", c.target},
                       {"serial", c.report.serial},
                       {"worst", app::healthLevelName(c.report.worst())},
                       {"findings", std::move(findings)}});
    }
    return jsonText(all) + "\n";
}

}  // namespace ts::cli
