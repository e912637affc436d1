/*
 * Streams health reports in one of three formats through HealthWriter. The caller calls begin
 * once, add for each register and end once; healthWriter picks the writer by name. The table fixes
 * its first and third column widths up front from the targets, the level words and the headers.
 * CSV writes one row per finding and repeats the register's fields on each. JSON uses a first_
 * flag to place commas and the closing bracket.
 */
#include "cli/health_output.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "cli/arguments.h"
#include "common/csv_field.h"
#include "driver/text_encoding.h"

namespace ts::cli {
namespace {

const char* const kNone = "—";

// Documents that do not leave: the road check says why.
const char* const kUnsentHint = "подробнее: tallyscope-cli ofd check";

std::string hintFor(const app::HealthFinding& f) {
    // Used by the table and JSON outputs, so both point to the same follow-up command; CSV carries
    // no hint.
    return f.check == "unsent" && f.level != app::HealthLevel::Ok ? kUnsentHint : "";
}

// The findings worth a look, "text (figure)" joined by "; ".
std::string notableText(const app::HealthReport& report) {
    std::string text;
    for (const auto& f : report.findings) {
        if (f.level == app::HealthLevel::Ok) continue;
        if (!text.empty()) text += "; ";
        text += f.figure.empty() ? f.text : f.text + " (" + f.figure + ")";
        if (const std::string hint = hintFor(f); !hint.empty()) text += ", " + hint;
    }
    // A register with no findings, or only Ok ones, shows the dash instead of an empty last
    // column.
    return text.empty() ? kNone : text;
}

std::string orNone(const std::string& text) { return text.empty() ? kNone : text; }

class TableWriter : public HealthWriter {
public:
    explicit TableWriter(const std::vector<std::string>& targets) {
        for (const std::string& t : targets) widths_[0] = std::max(widths_[0], driver::utf8CharCount(t));
        for (auto level : {app::HealthLevel::Ok, app::HealthLevel::Warning, app::HealthLevel::Alert}) {
            widths_[2] = std::max(widths_[2], driver::utf8CharCount(app::healthLevelText(level)));
        }
        // The serial column starts at 0 and only gets the header's width; row pads a longer serial
        // by its own length plus two spaces.
        for (size_t i = 0; i < 3; ++i) widths_[i] = std::max(widths_[i], driver::utf8CharCount(kHeader[i]));
    }
    void begin(std::ostream& out) override { row(out, {kHeader[0], kHeader[1], kHeader[2], kHeader[3]}); }
    void add(std::ostream& out, const CheckedRegister& c) override {
        row(out, {c.target, orNone(c.report.serial), app::healthLevelText(c.report.worst()), notableText(c.report)});
    }
    void end(std::ostream&) override {}

private:
    static constexpr const char* kHeader[4] = {"ЦЕЛЬ", "ЗАВОДСКОЙ №", "УРОВЕНЬ", "ЗАМЕЧАНИЯ"};

    // Every column but the last filled to its width, in characters, and
    // always followed by at least two spaces.
    void row(std::ostream& out, const std::vector<std::string>& cells) const {
        std::string text;
        for (size_t i = 0; i < 3; ++i) {
            const size_t length = driver::utf8CharCount(cells[i]);
            // Example: width 6 and a 4-character cell give 4 spaces; a 9-character cell exceeds
            // the width and gets exactly 2. Lengths count UTF-8 characters, not bytes, so Cyrillic
            // cells line up.
            text += cells[i] + std::string(std::max(widths_[i], length) - length + 2, ' ');
        }
        out << text << cells[3] << "\n";
    }

    size_t widths_[3] = {};
};

class CsvWriter : public HealthWriter {
public:
    void begin(std::ostream& out) override { out << "target,serial,worst,check,level,text,figure\n"; }
    void add(std::ostream& out, const CheckedRegister& c) override {
        const std::string worst = app::healthLevelName(c.report.worst());
        std::string text;
        for (const auto& f : c.report.findings) {
            const std::string fields[] = {c.target, c.report.serial, worst, f.check, app::healthLevelName(f.level),
                                          f.text, f.figure};
            // Each field goes through csvField, so commas, quotes or newlines in a finding stay
            // within one field; a register with no findings writes no row.
            for (size_t i = 0; i < std::size(fields); ++i) text += (i ? "," : "") + csvField(fields[i], ',');
            text += "\n";
        }
        out << text;
    }
    void end(std::ostream&) override {}
};

// The list as jsonText would write it whole: each register indented by two
// spaces within the brackets.
class JsonWriter : public HealthWriter {
public:
    void begin(std::ostream& out) override { out << "["; }
    void add(std::ostream& out, const CheckedRegister& c) override {
        nlohmann::json findings = nlohmann::json::array();
        for (const auto& f : c.report.findings) {
            nlohmann::json finding = {{"check", f.check},
                                      {"level", app::healthLevelName(f.level)},
                                      {"text", f.text},
                                      {"figure", f.figure}};
            if (const std::string hint = hintFor(f); !hint.empty()) finding["hint"] = hint;
            findings.push_back(std::move(finding));
        }
        const nlohmann::json one = {{"target", c.target},
                                    {"serial", c.report.serial},
                                    {"worst", app::healthLevelName(c.report.worst())},
                                    {"findings", std::move(findings)}};
        // The separator goes before every register but the first, so no comma is left before the
        // closing bracket.
        std::string text = first_ ? "\n  " : ",\n  ";
        for (char ch : jsonText(one)) {
            text += ch;
            // Every newline in jsonText's output gets two more spaces, which nests the register's
            // lines one level inside the list.
            if (ch == '\n') text += "  ";
        }
        out << text;
        first_ = false;
    }
    // With no registers added the output is "[]" on one line; otherwise the closing bracket goes
    // on a new line.
    void end(std::ostream& out) override { out << (first_ ? "]\n" : "\n]\n"); }

private:
    bool first_ = true;
};

}  // namespace

std::unique_ptr<HealthWriter> healthWriter(const std::string& format, const std::vector<std::string>& targets) {
    if (format == "table") return std::make_unique<TableWriter>(targets);
    if (format == "csv") return std::make_unique<CsvWriter>();
    if (format == "json") return std::make_unique<JsonWriter>();
    return nullptr;
}

}  // namespace ts::cli
