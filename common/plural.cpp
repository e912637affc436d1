#include "common/plural.h"

namespace ts {

const char* pluralForm(int64_t n, const PluralForms& forms) {
    // Through uint64_t so that the most negative number has a magnitude too.
    const uint64_t magnitude = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    const uint64_t lastTwo = magnitude % 100;
    const uint64_t last = magnitude % 10;
    if (lastTwo >= 11 && lastTwo <= 14) return forms.many;
    if (last == 1) return forms.one;
    if (last >= 2 && last <= 4) return forms.few;
    return forms.many;
}

std::string countOf(int64_t n, const PluralForms& forms) { return std::to_string(n) + " " + pluralForm(n, forms); }

}  // namespace ts
