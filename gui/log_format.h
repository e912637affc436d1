// The text formatting of log messages: %s a text, %d a decimal integer, %v a
// value in its default form (an error's text), %% a percent sign.
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/error.h"

namespace ts::gui {

inline std::string logValue(const std::string& v) { return v; }
inline std::string logValue(std::string_view v) { return std::string(v); }
inline std::string logValue(const char* v) { return v; }
inline std::string logValue(const Error& e) { return e.message(); }
template <class T, class = std::enable_if_t<std::is_integral_v<T>>>
std::string logValue(T v) {
    return std::to_string(v);
}

// Fills the placeholders in order; a placeholder without a value stays as it is.
std::string formatLogMessage(std::string_view format, const std::vector<std::string>& values);

template <class... Values>
std::string formatLog(std::string_view format, const Values&... values) {
    return formatLogMessage(format, {logValue(values)...});
}

}  // namespace ts::gui
