/*
 * Turns tag values between the FN's written form and a readable one. kopecksOf reads a sum into
 * whole kopecks and roublesText writes kopecks back as roubles. The two date functions reformat
 * what driver::parseDocDateTime reads. readableValue picks among these by the tag's value kind,
 * and any text that does not read as its kind is returned as written.
 */
#include "app/archive/tag_values.h"

#include <limits>

#include "common/text.h"
#include "driver/orvek_driver.h"

namespace ts::app {
namespace {

// A number wider than the width is returned whole, never cut.
std::string padded(int value, size_t width) {
    std::string text = std::to_string(value);
    return text.size() < width ? std::string(width - text.size(), '0') + text : text;
}

}  // namespace

std::optional<int64_t> kopecksOf(std::string_view text) {
    text = trimView(text);
    const size_t point = text.find_first_of(".,");
    // With no separator the text is read as kopecks already: "123450" gives 123450.
    if (point == std::string_view::npos) return decimalValue<int64_t>(text);
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction = text.substr(point + 1);
    if (fraction.empty() || fraction.size() > 2) return std::nullopt;
    // The sign is taken from the front of the whole part and only the bare digits are read, so
    // "-1,5" gives -150.
    const bool negative = whole.rfind('-', 0) == 0;
    const std::string_view wholeDigits = negative ? whole.substr(1) : whole;
    // An empty whole part counts as zero roubles: ",50" gives 50 and "-.5" gives -50.
    const auto roubles = wholeDigits.empty() ? std::optional<int64_t>(0) : decimalValue<int64_t>(wholeDigits, {.minus = false});
    auto cents = decimalValue<int64_t>(fraction, {.minus = false});
    if (!roubles || !cents) return std::nullopt;
    // A single decimal is tenths: "1234,5" reads 5 and becomes 50, so the result is 123450.
    if (fraction.size() == 1) *cents *= 10;
    // Keeps roubles * 100 + 99 within int64; a larger sum gives nothing rather than wrapping.
    if (*roubles > (std::numeric_limits<int64_t>::max() - 99) / 100) return std::nullopt;
    const int64_t kopecks = *roubles * 100 + *cents;
    return negative ? -kopecks : kopecks;
}

std::string roublesText(int64_t kopecks) {
    // The sign is negated in unsigned arithmetic so that INT64_MIN has a magnitude too.
    const uint64_t magnitude = kopecks < 0 ? 0 - static_cast<uint64_t>(kopecks) : static_cast<uint64_t>(kopecks);
    const std::string cents = padded(static_cast<int>(magnitude % 100), 2);
    return (kopecks < 0 ? "-" : "") + std::to_string(magnitude / 100) + "," + cents;
}

std::string readableDateTime(std::string_view text) {
    const auto v = driver::parseDocDateTime(text);
    if (!v) return std::string(text);
    return padded(v->Day, 2) + "." + padded(v->Month, 2) + "." + padded(v->Year, 4) + " " + padded(v->Hour, 2) +
           ":" + padded(v->Minute, 2);
}

std::string isoDateTime(std::string_view text) {
    const auto v = driver::parseDocDateTime(text);
    if (!v) return std::string(text);
    // Unlike readableDateTime, this keeps the seconds.
    return padded(v->Year, 4) + "-" + padded(v->Month, 2) + "-" + padded(v->Day, 2) + "T" + padded(v->Hour, 2) +
           ":" + padded(v->Minute, 2) + ":" + padded(v->Second, 2);
}

std::string readableValue(const DocumentTag& tag, std::string_view text) {
    switch (tag.value) {
        case TagValue::Kopecks:
            if (auto kopecks = kopecksOf(text)) return roublesText(*kopecks);
            break;
        case TagValue::DateTime:
            return readableDateTime(text);
        case TagValue::Integer:
            // A code matching none of the tag's words falls through and returns the untrimmed
            // text, as a sum that fails kopecksOf does.
            if (auto code = decimalValue<int64_t>(trimView(text)); code && !tag.words.empty()) {
                for (const CodeWord& w : tag.words) {
                    if (w.code == *code) return std::string(w.word);
                }
            }
            break;
        case TagValue::Text:
            break;
    }
    return std::string(text);
}

}  // namespace ts::app
