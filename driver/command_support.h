// Small pieces shared by the command families (cmd_*.cpp).
#pragma once

#include <charconv>
#include <string>

#include "common/error.h"
// Command patterns are filled with formatArgs: each %s, %d or %X takes the
// next argument (numbers already formatted, caller texts already escaped), so
// the patterns read exactly like the device's commands.
#include "common/format.h"
#include "driver/orvek_driver.h"
#include "driver/record_mappings.h"
#include "driver/text_encoding.h"
#include "driver/xml_decode.h"

namespace ts::driver {

// Reads an answer into a fresh record.
template <class T>
Result<T> decodeRecord(const Bytes& answer) {
    T record{};
    if (Error err = decodeXML(answer, record)) return err;
    return record;
}

// One command whose answer is one record; both errors come back unchanged.
template <class T>
Result<T> queryRecord(OrvekDriver& driver, const std::string& command) {
    Result<Bytes> answer = driver.sendCommand(command);
    if (!answer.ok()) return answer.error();
    return decodeRecord<T>(answer.value());
}

// A command whose answer only has to be a success.
inline Error sendOnly(OrvekDriver& driver, const std::string& command) {
    return driver.sendCommand(command).error();
}

// "context: inner" when there is an error, success otherwise.
inline Error withContext(const std::string& context, const Error& inner) {
    return inner ? Error::wrap(context, inner) : Error();
}

// A decimal integer, independent of the locale.
template <class Int>
std::string dec(Int value) {
    return std::to_string(value);
}

// Fixed decimals with a point whatever the locale, rounded to nearest.
inline std::string fixedDecimals(double value, int decimals) {
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (ec != std::errc()) return "0";
    return std::string(buf, end);
}

}  // namespace ts::driver
