// Records of answers that only the driver itself reads: the pieces of a
// query's answer that are not a public record of their own.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace ts::driver {

struct ModelResp {
    std::string Dev;  // DEV
};

struct DateTimeResp {
    std::string Date, Time;  // DATE, TIME
};

struct ComResp {
    int32_t Com = 0;  // COM
};

struct PowerResp {
    int64_t Power = 0;  // POWER
};

// Kept as text: an empty or missing zone is an error of its own.
struct TimezoneResp {
    std::string Timezone;  // TIMEZONE
};

// One header line as the device reports it.
struct HeaderLine {
    std::string Text;  // character data
    std::string F;     // F
    std::string Form;  // FORM
};

struct HeaderResp {
    std::array<HeaderLine, 10> Lines;  // L0 .. L9
};

// The answer to the start of reading a message for the OFD.
struct OfdBeginResp {
    int64_t Length = 0;  // LENGTH
};

// A block of hex data: an OFD message block or an archive block.
struct HexBlockResp {
    int64_t Length = 0;  // LENGTH
    std::string Data;    // inner text, hexadecimal digits
};

// Where an archive document lies in the fiscal storage.
struct DocLocationResp {
    std::string Offset;  // OFFSET, hexadecimal without prefix
    int64_t Length = 0;  // LENGTH
};

struct DocTypeResp {
    int64_t Type = 0;  // TYPE
};

}  // namespace ts::driver
