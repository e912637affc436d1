// The boundary between the program's UTF-8 and the device's Windows-1251.
#pragma once

#include <string>
#include <string_view>

#include "common/error.h"
#include "driver/records.h"

namespace ts::driver {

// Fails as a whole on a character Windows-1251 cannot represent.
Result<Bytes> encodeCP1251(const std::string& text);
Result<std::string> toUTF8(const Bytes& cp1251);
Result<std::string> toUTF8(const std::string& cp1251);
// An XML text converted to UTF-8 says so: the encoding its declaration names
// becomes "UTF-8". A text without a declaration, or whose declaration names
// no encoding (UTF-8 then), is left as it is; nothing after the declaration
// is touched.
std::string withUtf8Declaration(std::string xml);

// Characters, not bytes, of a UTF-8 text: what a printed line or an aligned
// column counts.
size_t utf8CharCount(const std::string& text);

// A device text quoted in an error message: whole when it is short, else its
// first kEchoChars characters, "…" and its full size in bytes, so that a
// huge answer never becomes a huge message.
inline constexpr size_t kEchoChars = 200;
std::string echoText(std::string_view text);

// Safe inside element content and inside an attribute delimited by apostrophes.
std::string escapeXMLText(const std::string& text);

// Hexadecimal data of the device's answers and commands.
std::string toHexUpper(const Bytes& data);
std::string toHexLower(const Bytes& data);
// toHexUpper of bytes that are not a Bytes, appended to `out`.
void appendHexUpper(std::string& out, const uint8_t* data, size_t size);
// Either letter case; an even number of hex digits and nothing else.
Result<Bytes> fromHex(const std::string& text);

}  // namespace ts::driver
