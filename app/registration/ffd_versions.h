// The fiscal data format versions a registration may ask for: the codes the
// register takes in tag 1209, with the version each stands for. An empty code
// keeps the FN's own version.
#pragma once

#include <span>
#include <string>

#include "common/error.h"

namespace ts::app {

struct FfdVersion {
    const char* code;  // as sent in T1209: "2"
    const char* name;  // as the engineer knows it: "1.05"
};

// "2" 1.05, "3" 1.1, "4" 1.2.
std::span<const FfdVersion> ffdVersions();

// Empty or one of the codes; otherwise "Версия ФФД \"%s\" не поддерживается:
// укажите код 2 (ФФД 1.05), 3 (ФФД 1.1) или 4 (ФФД 1.2), либо оставьте поле
// пустым (версия ФН)".
Error checkFfdCode(const std::string& code);

}  // namespace ts::app
