/*
 * Keeps what the simulated register prints. Each printed line joins an in-memory history capped at
 * 2000 lines and, when a file path is set, is appended to that file. feed and cut both go through
 * print. The free helpers lay text out on a kPaperWidth-character line, counting UTF-8 characters
 * rather than bytes so that Cyrillic text aligns.
 */
#include "sim/paper_roll.h"

#include <fstream>
#include <iostream>

#include "driver/text_encoding.h"

namespace ts::sim {
namespace {

constexpr size_t kKeptLines = 2000;

}  // namespace

void PaperRoll::print(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        recent_.push_back(line);
        // Dropping from the front after each push keeps the history at no more than kKeptLines,
        // the newest lines last.
        if (recent_.size() > kKeptLines) recent_.pop_front();
    }
    // With no file set, lines go to memory only.
    if (path_.empty()) return;
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    for (const std::string& line : lines) out << line << '\n';
    // A write failure is reported but not returned; the lines already stay in memory.
    if (!out) std::cerr << "не удалось напечатать в " << path_ << std::endl;
}

void PaperRoll::feed(int lines) { print(std::vector<std::string>(static_cast<size_t>(lines), "")); }

// 17 dashes, " отрез " (7 characters) and 18 dashes make exactly 42.
void PaperRoll::cut() { print({std::string(kPaperWidth / 2 - 4, '-') + " отрез " + std::string(kPaperWidth / 2 - 3, '-')}); }

std::string paperRow(const std::string& label, const std::string& value) {
    const size_t used = driver::utf8CharCount(label) + driver::utf8CharCount(value);
    // For "ИТОГ" (4 characters) and "100.00" (6), used is 10 and the gap is 32, filling 42. When
    // the two barely fit or overflow, the gap is 1 and the line runs past the width.
    const size_t gap = used + 1 < kPaperWidth ? kPaperWidth - used : 1;
    return label + std::string(gap, ' ') + value;
}

std::string paperCentered(const std::string& text) {
    const size_t w = driver::utf8CharCount(text);
    // Pads on the left only; text as wide as the paper or wider is returned unchanged.
    return w >= kPaperWidth ? text : std::string((kPaperWidth - w) / 2, ' ') + text;
}

std::string paperClicheLine(const std::string& text, const std::string& form) {
    // A format shorter than six characters counts as '0', left-aligned.
    const char align = form.size() >= 6 ? form[5] : '0';
    const size_t w = driver::utf8CharCount(text);
    if (align == '1') return paperCentered(text);
    // Right alignment; text already at full width falls through unpadded.
    if (align == '2' && w < kPaperWidth) return std::string(kPaperWidth - w, ' ') + text;
    return text;
}

}  // namespace ts::sim
