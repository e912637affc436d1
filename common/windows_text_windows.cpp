/*
 * Converts between the program's UTF-8 and the system's UTF-16 with the Windows conversion calls,
 * and turns an error code into the system's message in UTF-8.
 */
#include "common/windows_text.h"

#include <windows.h>

namespace ts {

std::wstring wideFromUtf8(std::string_view text) {
    // Empty text returns at once, since a conversion of zero bytes reports failure.
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    // The first call, with no buffer, returns only the count of UTF-16 units needed; the second
    // call fills a string of that size.
    const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring out(static_cast<size_t>(n), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, out.data(), n);
    return out;
}

std::string utf8FromWide(std::wstring_view text) {
    if (text.empty()) return {};
    const int size = static_cast<int>(text.size());
    const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(n), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

std::string windowsErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD n = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // With ALLOCATE_BUFFER the system allocates the message and stores its address through the
    // cast pointer; LocalFree below releases it.
    if (n == 0 || buffer == nullptr) return "ошибка Windows " + std::to_string(code);
    std::wstring_view text(buffer, n);
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' ||
                             text.back() == L'.'))
        text.remove_suffix(1);
    // The conversion comes before LocalFree because text still points into the system's buffer.
    std::string out = utf8FromWide(text);
    ::LocalFree(buffer);
    return out;
}

}  // namespace ts
