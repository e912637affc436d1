/*
 * Sends system-category codes through windowsErrorText; codes of other categories keep the
 * standard library's message.
 */
#include "common/system_error_text.h"

#include "common/windows_text.h"

namespace ts {

std::string systemErrorText(const std::error_code& ec) {
    if (ec.category() == std::system_category()) return windowsErrorText(static_cast<unsigned long>(ec.value()));
    return ec.message();
}

}  // namespace ts
