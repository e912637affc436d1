/*
 * Validates registration input before anything reaches the device. checkRegistrationRequest tests
 * the INN's shape, then each required text field after trimming, then the FFD code, and stops at
 * the first failure. The form checks build a request from the view model and reuse that check. A
 * re-registration parses its reasons first.
 */
#include "app/registration/reg_form_checks.h"

#include "app/code_lists.h"
#include "app/registration/ffd_versions.h"
#include "common/text.h"

namespace ts::app {
namespace {

bool isInn(const std::string& inn) {
    // Only the shape is checked here; the control digits are not.
    return (inn.size() == 10 || inn.size() == 12) && inn.find_first_not_of("0123456789") == std::string::npos;
}

struct RequiredField {
    std::string driver::RegistrationRequest::*field;
    const char* message;
};

constexpr RequiredField kRequired[] = {
    {&driver::RegistrationRequest::OrgName, "Поле 'Наименование' обязательно для заполнения."},
    {&driver::RegistrationRequest::Address, "Поле 'Адрес расчетов' обязательно для заполнения."},
    {&driver::RegistrationRequest::Place, "Поле 'Место расчетов' обязательно для заполнения."},
};

}  // namespace

Error checkRegistrationRequest(const driver::RegistrationRequest& request) {
    if (!isInn(request.Inn)) return Error("ИНН должен состоять только из цифр и иметь длину 10 или 12 символов.");
    for (const RequiredField& r : kRequired) {
        // A field holding only whitespace counts as empty.
        if (trim(request.*r.field).empty()) return Error(r.message);
    }
    // An empty FfdVer passes, which keeps the FN's own version.
    return checkFfdCode(request.FfdVer);
}

Error checkRegistrationForm(const RegViewModel& model) {
    return checkRegistrationRequest(fillRequestFromModel(model, false));
}

Result<std::vector<int64_t>> parseReasons(const std::string& reasons) {
    if (reasons.empty()) return Error("Не выбраны причины перерегистрации");
    std::vector<int64_t> codes;
    for (const std::string& piece : splitCodeList(reasons)) {
        const auto code = decimalValue(piece, kSigned);
        if (!code) return Error("Некорректный формат причин");
        // A single bad piece rejects the whole list, unlike preselectReasons, which skips it.
        codes.push_back(*code);
    }
    return codes;
}

Result<std::vector<int64_t>> checkReregistrationForm(const RegViewModel& model) {
    auto codes = parseReasons(model.Reasons);
    // A reasons error is reported before any form error, so an empty Reasons field hides a missing
    // INN.
    if (!codes.ok()) return codes;
    if (Error err = checkRegistrationForm(model)) return err;
    return codes;
}

}  // namespace ts::app
