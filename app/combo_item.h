// One row of a combo box, shared by the tabs' item lists.
#pragma once

#include <string>

namespace ts::app {

// The name shown and the code bound to the view model.
struct NV {
    std::string Name;
    std::string Code;
    bool operator==(const NV&) const = default;
};

}  // namespace ts::app
