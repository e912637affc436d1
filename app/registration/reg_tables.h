// The registration form's tables: its fiscal attributes, its tax systems and
// its texts. Each serves every way: the page's controls, reading the device's
// answer into the form, and the form into a request or a report.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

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

// Where a text of the form has its line edit.
enum class TextGroup {
    None,          // no line edit of its own
    Rnm,           // the row of "Регистрационный номер ККТ (РНМ):"
    Organisation,  // "Реквизиты организации"
    Ofd,           // "Оператор фискальных данных"
};

// A text of the form: its line edit, where a reading takes it from and where
// a request puts it.
struct FormTextField {
    TextGroup group;
    const char* caption;  // the line edit's label; nullptr without one
    std::string RegViewModel::*field;
    std::string driver::RegData::*reading;              // nullptr: a reading leaves it alone
    std::string driver::RegistrationRequest::*request;  // nullptr: no request carries it
    // The device sends it with HTML character references, decoded on reading.
    bool htmlReferences = false;
};

// Every text a reading fills or a request carries, in the page's order: the
// RNM, "Наименование:", "ИНН:", "Адрес расчетов:", "Место расчетов:",
// "E-mail отправителя:", "Сайт ФНС:", "ИНН ОФД:", "Наименование ОФД:", then
// those without a line edit: the default tax system (a combo) and the FFD
// version (left empty: the FN's own is used).
std::span<const FormTextField> formTextFields();

// The line edits of one group, in its order.
std::vector<FormTextField> textFieldsOf(TextGroup group);

}  // namespace ts::app
