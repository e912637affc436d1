/*
 * Holds three constant tables and the helpers that read them: fiscal attribute flags, tax systems
 * and form texts. Each entry ties a view-model member pointer to where the value lives in a device
 * reading or a registration request. One table drives the form, the reading and the request, so
 * these stay in step. Adding an attribute or a text means adding one entry here and the matching
 * members. The members must exist in RegViewModel, RegData and RegistrationRequest.
 */
#include "app/registration/reg_tables.h"

#include "app/code_lists.h"

namespace ts::app {
namespace {

using M = RegViewModel;
using R = driver::RegistrationRequest;
// Picks which of the two device masks a flag's bit number is counted in.
constexpr ModeMaskKind kMode = ModeMaskKind::Mode, kExt = ModeMaskKind::ExtMode;

// Each mask/bit pair occurs once; bit 2 of the mode mask has no entry, so applyModeMasks never
// reads it.
constexpr ModeFlag kModeFlags[] = {
    {"Автономный режим", &M::ModeAutonomous, kMode, 1, &R::AutonomousMode},
    {"Шифрование данных", &M::ModeEncryption, kMode, 0, &R::Encryption},
    {"Расчеты за услуги", &M::ModeService, kMode, 3, &R::Service},
    {"Расчеты в Интернет", &M::ModeInternet, kMode, 5, &R::InternetCalc},
    {"Принтер в автомате", &M::ModeAutomat, kExt, 3, &R::PrinterAutomat},
    {"Только БСО", &M::ModeBSO, kMode, 4, &R::BSO},
    {"Подакцизные товары", &M::ModeExcise, kExt, 0, &R::Excise},
    {"Проведение азартных игр", &M::ModeGambling, kExt, 1, &R::Gambling},
    {"Проведение лотерей", &M::ModeLottery, kExt, 2, &R::Lottery},
    {"Маркированные товары", &M::ModeMarking, kExt, 4, &R::Marking},
    {"Ломбард", &M::ModePawn, kExt, 5, &R::PawnShop},
    {"Страхование", &M::ModeInsurance, kExt, 6, &R::Insurance},
    {"Общепит", &M::ModeCatering, kMode, 6, &R::Catering},
    {"Оптовая торговля", &M::ModeWholesale, kMode, 7, &R::Wholesale},
    {"Вендинг", &M::ModeVending, kExt, 7, &R::Vending},
};

// Code "3" has an empty caption, so it gets no check box or combo row, but applyTaxSystems still
// sets its flag and the report still prints its name.
constexpr TaxSystem kTaxSystems[] = {
    {"0", "ОСН", "ОСН", &M::TaxOSN},
    {"1", "УСН доход", "УСН доход", &M::TaxUSN},
    {"2", "УСН доход - расход", "УСН доход-расход", &M::TaxUSN_M},
    {"3", "", "ЕНВД", &M::TaxENVD},
    {"4", "ЕСХН", "ЕСХН", &M::TaxESHN},
    {"5", "Патент", "Патент", &M::TaxPat},
};

using D = driver::RegData;
using G = TextGroup;
constexpr bool kHtml = true;

// Every entry has a request member, so fillRequestFromModel copies all eleven texts; the FFD entry
// has no reading, so a reading never overwrites it.
constexpr FormTextField kTextFields[] = {
    {G::Rnm, "Регистрационный номер ККТ (РНМ):", &M::RNM, &D::RNM, &R::RNM},
    {G::Organisation, "Наименование:", &M::OrgName, &D::OrgName, &R::OrgName},
    {G::Organisation, "ИНН:", &M::INN, &D::Inn, &R::Inn},
    {G::Organisation, "Адрес расчетов:", &M::Address, &D::Address, &R::Address},
    {G::Organisation, "Место расчетов:", &M::Place, &D::Place, &R::Place},
    {G::Organisation, "E-mail отправителя:", &M::Email, &D::EmailSender, &R::SenderEmail},
    {G::Organisation, "Сайт ФНС:", &M::Site, &D::Site, &R::FnsSite},
    {G::Ofd, "ИНН ОФД:", &M::OFDINN, &D::OfdInn, &R::OfdInn},
    {G::Ofd, "Наименование ОФД:", &M::OFDName, &D::OfdName, &R::OfdName, kHtml},
    {G::None, nullptr, &M::TaxSystemBase, &D::TaxBase, &R::TaxSystemBase},
    {G::None, nullptr, &M::FFD, nullptr, &R::FfdVer},
};

}  // namespace

std::span<const ModeFlag> modeFlags() { return kModeFlags; }

std::span<const TaxSystem> taxSystems() { return kTaxSystems; }

// Linear search over six entries; the match is exact, so "0 " or "00" finds nothing.
const TaxSystem* findTaxSystem(const std::string& code) {
    for (const TaxSystem& t : kTaxSystems) {
        if (code == t.code) return &t;
    }
    return nullptr;
}

void applyModeMasks(RegViewModel& model, uint32_t modeMask, uint32_t extModeMask) {
    for (const ModeFlag& f : kModeFlags) {
        // Example: modeMask 0x21 has bits 0 and 5 set, so ModeEncryption and ModeInternet become
        // true and every other Mode-kind flag false.
        const uint32_t mask = f.mask == ModeMaskKind::Mode ? modeMask : extModeMask;
        model.*f.field = (mask >> f.bit) & 1u;
    }
}

// Clearing first makes the result depend only on the list, so a flag set by an earlier reading
// does not survive; a code repeated in the list just sets its flag again.
void applyTaxSystems(RegViewModel& model, const std::string& codes) {
    for (const TaxSystem& t : kTaxSystems) model.*t.field = false;
    for (const std::string& piece : splitCodeList(codes)) {
        if (const TaxSystem* t = findTaxSystem(piece)) model.*t->field = true;
    }
}

std::string taxSystemCodes(const RegViewModel& model) {
    std::string codes;
    // Walks the table rather than the model, so codes come out in table order: TaxOSN and TaxUSN_M
    // set give "0,2".
    for (const TaxSystem& t : kTaxSystems) {
        if (!(model.*t.field)) continue;
        if (!codes.empty()) codes += ",";
        codes += t.code;
    }
    return codes;
}

std::span<const FormTextField> formTextFields() { return kTextFields; }

// Returns copies in table order; for None it gives the two entries without a caption.
std::vector<FormTextField> textFieldsOf(TextGroup group) {
    std::vector<FormTextField> fields;
    for (const FormTextField& f : kTextFields) {
        if (f.group == group) fields.push_back(f);
    }
    return fields;
}

}  // namespace ts::app
