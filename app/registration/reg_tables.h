// The registration form's two tables. Each serves both ways: reading the
// device's answer into the form, and the form into a request, a report or the
// tab's check boxes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/registration/reg_view_model.h"
#include "driver/records.h"

namespace ts::app {

enum class ModeMaskKind { Mode, ExtMode };  // RegData's ModeMask or ExtModeMask

// One of the 15 fiscal attributes ("Фискальные признаки").
struct ModeFlag {
    const char* caption;  // the check box, in the tab's order
    bool RegViewModel::*field;
    ModeMaskKind mask;
    int bit;  // 0 is the least significant
    bool driver::RegistrationRequest::*requestField;
};

// In the declared order of RegViewModel, which is also the check boxes' order.
std::span<const ModeFlag> modeFlags();

// One tax system code.
struct TaxSystem {
    const char* code;         // "0" to "5"
    const char* caption;      // its check box and combo row; empty: none ("3")
    const char* reportName;   // as the fiscal report writes it
    bool RegViewModel::*field;
};

// Codes "0" to "5" in order.
std::span<const TaxSystem> taxSystems();

// The tax system of a code, or nullptr.
const TaxSystem* findTaxSystem(const std::string& code);

// Sets every mode flag from the masks; bits not in the table are ignored.
void applyModeMasks(RegViewModel& model, uint32_t modeMask, uint32_t extModeMask);

// Clears the six tax flags, then sets those whose code stands alone in the
// comma-separated list (spaces around allowed); other pieces are ignored.
void applyTaxSystems(RegViewModel& model, const std::string& codes);

// The codes of the set tax flags in code order, joined with ","; empty when none.
std::string taxSystemCodes(const RegViewModel& model);

// A line edit of "Реквизиты организации" or "Оператор фискальных данных".
struct FormTextField {
    const char* caption;
    std::string RegViewModel::*field;
};
// "Наименование:", "ИНН:", "Адрес расчетов:", "Место расчетов:",
// "E-mail отправителя:", "Сайт ФНС:", in the group's order.
std::span<const FormTextField> organisationFields();

}  // namespace ts::app
