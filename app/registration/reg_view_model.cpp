/*
 * Moves registration data between the device, the form's view model and a registration request. A
 * reading fills the model's texts through the shared text table, then its mode and tax flags. The
 * FN status is read separately and may fail without the reading failing. A request is built back
 * from the same tables, so the fields a reading fills and a request sends match.
 */
#include "app/registration/reg_view_model.h"

#include "app/registration/html_entities.h"
#include "app/registration/reg_tables.h"

namespace ts::app {

std::vector<NV> taxBaseChoices() {
    // The leading empty row lets the combo show no default tax system.
    std::vector<NV> rows = {{"", ""}};
    for (const TaxSystem& t : taxSystems()) {
        // An empty caption skips the entry, which removes code "3".
        if (*t.caption) rows.push_back({t.caption, t.code});
    }
    return rows;
}

void fillModelFromRegistration(RegViewModel& model, const driver::RegData& data) {
    for (const FormTextField& f : formTextFields()) {
        if (f.reading == nullptr) continue;
        const std::string& read = data.*f.reading;
        // Only entries marked for HTML references are decoded; the others are copied byte for
        // byte.
        model.*f.field = f.htmlReferences ? decodeHtmlEntities(read) : read;
    }
    // The default tax system came from the text table above, so the tax flags below do not touch
    // it.
    applyModeMasks(model, data.ModeMask, data.ExtModeMask);
    applyTaxSystems(model, data.TaxSystems);
}

bool fillModelFnStatus(RegViewModel& model, const Result<driver::FnStatus>& fn) {
    // On failure FnPhase and FnPhaseColor keep their old values, and false tells the caller not to
    // recolour the label.
    if (!fn.ok()) {
        model.FnNumber = "Ошибка чтения";
        model.FnPhaseText = "—";
        model.FnValidDate = "—";
        return false;
    }
    const FnPhaseDisplay phase = decodeFnPhase(fn.value().Phase);
    model.FnNumber = fn.value().Serial;
    model.FnValidDate = fn.value().Valid;
    model.FnPhase = fn.value().Phase;
    model.FnPhaseText = phase.text;
    model.FnPhaseColor = phase.colour;
    return true;
}

Result<RegistrationReading> readRegistrationForForm(driver::Driver& driver) {
    auto data = driver.GetRegistrationData();
    // Returning here skips the FN query, so a failed data read costs one device call.
    if (!data.ok()) return data.error();
    // The FN status goes in as it came, an error included, so the form can show the failure while
    // still taking the data.
    return RegistrationReading{std::move(data.value()), driver.GetFnStatus()};
}

Result<driver::FnStatus> readFnInfo(driver::Driver& driver) {
    auto fn = driver.GetFnStatus();
    if (!fn.ok()) return Error::wrap("ошибка чтения статуса ФН", fn.error());
    return fn;
}

driver::RegistrationRequest fillRequestFromModel(const RegViewModel& model, bool reregistration) {
    driver::RegistrationRequest r;
    r.IsReregistration = reregistration;
    for (const FormTextField& f : formTextFields()) {
        if (f.request != nullptr) r.*f.request = model.*f.field;
    }
    r.TaxSystems = taxSystemCodes(model);
    // Copies all fifteen flags by the same member pointers applyModeMasks writes, so a
    // read-then-send round trip keeps them.
    for (const ModeFlag& f : modeFlags()) r.*f.requestField = model.*f.field;
    return r;
}

}  // namespace ts::app
