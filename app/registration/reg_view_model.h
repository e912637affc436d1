// The registration form's data: what the tab's controls show and edit, how a
// reading from the device fills it, and the request it becomes. No Qt here:
// a tab binds its controls to these fields, background tasks only read a copy.
#pragma once

#include <string>
#include <vector>

#include "app/combo_item.h"
#include "app/info_rows.h"
#include "common/error.h"
#include "driver/driver.h"
#include "driver/records.h"

namespace ts::app {

struct RegViewModel {
    std::string RNM;
    std::string INN;
    std::string OrgName;
    std::string Address;
    std::string Place;
    std::string Email;
    std::string Site;
    std::string AutomatNumber;  // no control; kept for the request's sake
    std::string FFD;            // no control; stays empty, the FN's version is used
    std::string Reasons;        // written only by the reasons dialog
    std::string OFDName;
    std::string OFDINN;

    bool ModeAutonomous = false;
    bool ModeEncryption = false;
    bool ModeService = false;
    bool ModeInternet = false;
    bool ModeAutomat = false;
    bool ModeBSO = false;
    bool ModeExcise = false;
    bool ModeGambling = false;
    bool ModeLottery = false;
    bool ModeMarking = false;
    bool ModePawn = false;
    bool ModeInsurance = false;
    bool ModeCatering = false;
    bool ModeWholesale = false;
    bool ModeVending = false;

    bool TaxOSN = false;
    bool TaxUSN = false;
    bool TaxUSN_M = false;
    bool TaxENVD = false;  // no check box; comes from a reading and goes back
    bool TaxESHN = false;
    bool TaxPat = false;
    std::string TaxSystemBase;  // the code of the chosen "СНО по умолчанию:" row

    std::string FnNumber;
    std::string FnPhase;
    std::string FnPhaseText;
    Rgb FnPhaseColor;
    std::string FnValidDate;

    bool operator==(const RegViewModel&) const = default;
};

// The rows of "СНО по умолчанию:": an empty row, then every tax system that
// has a check box, by its code. There is no row for code "3".
std::vector<NV> taxBaseChoices();

// Reading, steps before the first binder reset: the texts (the OFD name with
// its HTML character references decoded), every mode flag from the two masks,
// the tax flags from the code list and the default tax system unchanged.
// FFD, AutomatNumber, Reasons and the FN fields are left alone.
void fillModelFromRegistration(RegViewModel& model, const driver::RegData& data);

// The FN fields from a status query: serial, phase, its text and colour and
// the end date; a failed query gives "Ошибка чтения", "—", "—" and keeps the
// phase and its colour. Returns whether the phase label takes a new colour.
bool fillModelFnStatus(RegViewModel& model, const Result<driver::FnStatus>& fn);

// What "Считать из ККТ" reads on its background task: the registration data,
// then the FN status whose failure is kept for the form.
struct RegistrationReading {
    driver::RegData Data;
    Result<driver::FnStatus> Fn = Error("not read");
};
// Fails only when the registration data cannot be read; nothing of the form
// changes then.
Result<RegistrationReading> readRegistrationForForm(driver::Driver& driver);

// The FN fields alone, for the "↻" button: "ошибка чтения статуса ФН: %w".
Result<driver::FnStatus> readFnInfo(driver::Driver& driver);

// The request of a registration (false) or re-registration (true): texts as
// typed, tax codes of the set flags in code order, the mode flags; Base,
// AutomatNumber and AutomatMode stay empty.
driver::RegistrationRequest fillRequestFromModel(const RegViewModel& model, bool reregistration);

}  // namespace ts::app
