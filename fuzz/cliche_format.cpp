// The six-character format of a header line, as the device reports it and as
// the cliche editor builds it.
#include <algorithm>
#include <cstring>

#include "fuzz/fuzz_check.h"
#include "settings/cliche_format.h"

namespace {

using namespace ts::settings;
using ts::fuzz::check;

Props clamped(Props p) {
    p.Width = std::clamp(p.Width, 0, 8);
    p.Height = std::clamp(p.Height, 0, 8);
    p.Font = std::clamp(p.Font, 0, 2);
    p.Underline = std::clamp(p.Underline, 0, 2);
    p.Align = std::clamp(p.Align, 0, 2);
    return p;
}

void checkBuilt(const Props& props) {
    const std::string format = BuildFormat(props);
    check(format.size() == 6 && format.find_first_not_of("0123456789") == std::string::npos,
          "a built format is not six digits: " + format);
    check(ParseFormat(format) == clamped(props), "a built format reads back as other properties: " + format);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = ts::fuzz::inputText(data, size);
    const Props parsed = ParseFormat(text);
    checkBuilt(parsed);

    // Properties from any integers, as a hand-edited snapshot could hold.
    int32_t values[5] = {};
    std::memcpy(values, data, std::min(size, sizeof values));
    Props any;
    any.Invert = size > sizeof values && (data[sizeof values] & 1);
    any.Width = values[0];
    any.Height = values[1];
    any.Font = values[2];
    any.Underline = values[3];
    any.Align = values[4];
    checkBuilt(any);
    return 0;
}
