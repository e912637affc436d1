// What the register prints: text lines appended to a file (none by default),
// and the last lines kept in memory for tests.
#pragma once

#include <deque>
#include <string>
#include <vector>

namespace ts::sim {

inline constexpr int kPaperWidth = 42;  // characters of font A on 80 mm paper

class PaperRoll {
public:
    void setFile(std::string path) { path_ = std::move(path); }
    void print(const std::vector<std::string>& lines);
    void feed(int lines);
    void cut();
    std::vector<std::string> lastLines() const { return {recent_.begin(), recent_.end()}; }

private:
    std::string path_;
    std::deque<std::string> recent_;
};

// "label ......... value" filling the paper width.
std::string paperRow(const std::string& label, const std::string& value);
std::string paperCentered(const std::string& text);
// A cliche line laid out by its format's alignment (sixth character).
std::string paperClicheLine(const std::string& text, const std::string& form);

}  // namespace ts::sim
