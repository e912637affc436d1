// Raw bytes: device answers, FN documents, OFD messages.
#pragma once

#include <cstdint>
#include <vector>

namespace ts {

using Bytes = std::vector<std::uint8_t>;

}  // namespace ts
