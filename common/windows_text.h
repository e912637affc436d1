// Windows only: the system's UTF-16 beside the program's UTF-8, and the
// system's own text for an error code. Included by the *_windows.cpp forms.
#pragma once

#include <string>
#include <string_view>

namespace ts {

std::wstring wideFromUtf8(std::string_view text);
std::string utf8FromWide(std::wstring_view text);

// The system's message for a GetLastError() code, without the trailing line
// break; "ошибка Windows N" when the system has none.
std::string windowsErrorText(unsigned long code);

}  // namespace ts
