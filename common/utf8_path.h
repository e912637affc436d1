// Paths are UTF-8 text in the program; std::filesystem::path is the system's
// own (UTF-16 on Windows, where a plain std::string would be read in the
// ANSI code page). These two cross between them without loss.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace ts {

inline std::filesystem::path pathFromUtf8(std::string_view text) {
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string utf8FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace ts
