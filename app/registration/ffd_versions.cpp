/*
 * Keeps the three FFD codes in one table. Both the listing and the check read it, so the error
 * text names exactly the codes the check accepts.
 */
#include "app/registration/ffd_versions.h"

namespace ts::app {
namespace {

constexpr FfdVersion kVersions[] = {{"2", "1.05"}, {"3", "1.1"}, {"4", "1.2"}};

}  // namespace

std::span<const FfdVersion> ffdVersions() { return kVersions; }

Error checkFfdCode(const std::string& code) {
    if (code.empty()) return {};
    std::string allowed;
    for (size_t i = 0; i < std::size(kVersions); ++i) {
        if (code == kVersions[i].code) return {};
        // No separator comes before the first entry, " или " comes before the last, and ", "
        // before the others. With three rows this gives "2 (ФФД 1.05), 3 (ФФД 1.1) или 4 (ФФД
        // 1.2)".
        if (i > 0) allowed += i + 1 == std::size(kVersions) ? " или " : ", ";
        allowed += std::string(kVersions[i].code) + " (ФФД " + kVersions[i].name + ")";
    }
    return Error("Версия ФФД \"" + code + "\" не поддерживается: укажите код " + allowed +
                 ", либо оставьте поле пустым (версия ФН)");
}

}  // namespace ts::app
