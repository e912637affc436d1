// An IPv4 address written as four decimal parts, read the same on every
// system: the Windows socket library also takes "1.2.3" and "10.1", which
// neither the register nor a person typing an address means.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace ts {

// "a.b.c.d", each part 0–255 without a leading zero, nothing else around it;
// the address in host byte order (a the highest byte).
std::optional<uint32_t> parseIpv4(std::string_view text);

}  // namespace ts
