#include "app/registration/reg_view_model.h"

#include "app/registration/html_entities.h"
#include "app/registration/reg_tables.h"

namespace ts::app {

std::vector<NV> taxBaseChoices() {
    std::vector<NV> rows = {{"", ""}};
    for (const TaxSystem& t : taxSystems()) {
        if (*t.caption) rows.push_back({t.caption, t.code});
    }
    return rows;
}

void fillModelFromRegistration(RegViewModel& model, const driver::RegData& data) {
    model.RNM = data.RNM;
    model.INN = data.Inn;
    model.OrgName = data.OrgName;
    model.Address = data.Address;
    model.Place = data.Place;
    model.Email = data.EmailSender;
    model.Site = data.Site;
    model.OFDINN = data.OfdInn;
    model.OFDName = decodeHtmlEntities(data.OfdName);
    applyModeMasks(model, data.ModeMask, data.ExtModeMask);
    applyTaxSystems(model, data.TaxSystems);
    model.TaxSystemBase = data.TaxBase;
}

bool fillModelFnStatus(RegViewModel& model, const Result<driver::FnStatus>& fn) {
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
    if (!data.ok()) return data.error();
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
    r.RNM = model.RNM;
    r.Inn = model.INN;
    r.FfdVer = model.FFD;
    r.TaxSystems = taxSystemCodes(model);
    r.TaxSystemBase = model.TaxSystemBase;
    for (const ModeFlag& f : modeFlags()) r.*f.requestField = model.*f.field;
    r.OrgName = model.OrgName;
    r.Address = model.Address;
    r.Place = model.Place;
    r.OfdName = model.OFDName;
    r.OfdInn = model.OFDINN;
    r.FnsSite = model.Site;
    r.SenderEmail = model.Email;
    return r;
}

}  // namespace ts::app
