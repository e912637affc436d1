// The checks "Регистрация", "Перерегистрация" and "Замена ФН" run on the
// submitted form, and tallyscope-cli on its request file, before anything
// goes to the device. Each failure's text is what the "Ошибка" box shows.
#pragma once

#include <cstdint>
#include <vector>

#include "app/registration/reg_view_model.h"
#include "common/error.h"
#include "driver/records.h"

namespace ts::app {

// INN of 10 or 12 ASCII digits and nothing else, then a name, an address and
// a place that are not blank, then an FFD version that is one of the codes
// the program offers (ffd_versions.h) — the first that fails. Control digits
// that do not fit are a warning (requestWarnings), not a failure.
Error checkRegistrationRequest(const driver::RegistrationRequest& request);

// checkRegistrationRequest on the request the form makes.
Error checkRegistrationForm(const RegViewModel& model);

// The reason codes of the Reasons field, in their order: "Не выбраны причины
// перерегистрации" when it is empty, "Некорректный формат причин" when a
// piece is not a decimal integer. Codes are not checked against the list.
Result<std::vector<int64_t>> parseReasons(const std::string& reasons);

// What "Перерегистрация" checks, in its order: the reasons, then the form.
Result<std::vector<int64_t>> checkReregistrationForm(const RegViewModel& model);

}  // namespace ts::app
