/*
 * Builds the information tab's summary from the device's identity and shift queries, and maps the
 * storage's phase code to a label and a colour. Rows come from fiscalInfoRows, then shiftRows, and
 * formatInfoRows pads them into one text with CRLF line ends. buildInfoText works on results
 * already fetched, while readInfoText fetches them itself first. Phase decoding goes through
 * phaseDigits, then fnPhaseCode, then the kPhases table.
 */
#include "app/info_rows.h"

#include "common/text.h"
#include "driver/text_encoding.h"

#include <algorithm>

namespace ts::app {
namespace {

// One known phase code, with the label and colour that decodeFnPhase shows for it.
struct PhaseEntry {
    int32_t value;
    const char* text;
    Rgb colour;
};

constexpr Rgb kBlue{0, 0, 255}, kGreen{0, 128, 0}, kRed{255, 0, 0}, kGrey{128, 128, 128},
    kBlack{0, 0, 0};

// A code that reads as a number but is missing here is shown grey, with its digits.
const PhaseEntry kPhases[] = {
    {1, "Готов к фискализации", kBlue},
    {3, "Боевой режим", kGreen},
    {7, "ФН закрыт", kRed},
    {15, "ФР в архиве", kBlue},
};

}  // namespace

std::vector<InfoRow> fiscalInfoRows(const driver::FiscalInfo& info) {
    return {
        {"Модель ККТ", info.ModelName},
        {"Заводской номер", info.SerialNumber},
        {"Версия прошивки", info.SoftwareDate},
        {"РНМ", info.RNM},
        {"ИНН организации", info.Inn},
        {"Организация", info.OrganizationName},
        {"ОФД", info.OfdName},
        {"Дата регистрации", info.RegistrationDate},
        {"Версия ФФД", info.FfdVersion},
        {"Срок действия ФН", info.FnEndDate},
        {"Исполнение ФН", info.FnEdition},
    };
}

std::vector<InfoRow> shiftRows(const Result<driver::ShiftStatus>& shift) {
    if (!shift.ok()) return {{"Смена", "Ошибка получения статуса"}};
    const driver::ShiftStatus& s = shift.value();
    std::string unsent = std::to_string(s.Ofd.Count);
    // The first unsent document's number, date and time are added only when at least one document
    // waits.
    if (s.Ofd.Count >= 1) {
        unsent += " (Первый: №" + std::to_string(s.Ofd.First) + " от " + s.Ofd.Date + " " +
                  s.Ofd.Time + ")";
    }
    // Any State other than "1" reads as closed.
    return {
        {"Смена", "№" + std::to_string(s.ShiftNum) + " (" +
                      (s.State == "1" ? "Открыта" : "Закрыта") + ")"},
        {"Неотправленных ФД", unsent},
    };
}

size_t infoKeyWidth(const std::vector<InfoRow>& rows) {
    size_t longest = 0;
    for (const auto& row : rows) longest = std::max(longest, row.key.size());
    return 2 + longest;
}

std::string formatInfoRows(const std::vector<InfoRow>& rows) {
    const size_t width = infoKeyWidth(rows);
    std::string text;
    for (const auto& row : rows) {
        text += row.key;
        const size_t chars = driver::utf8CharCount(row.key);
        // Padding counts characters while the width counts bytes, so no key is ever longer than
        // the width; "РНМ" is 3 characters and gets 32 spaces at width 35.
        if (chars < width) text.append(width - chars, ' ');
        text += " : " + row.value + "\r\n";
    }
    return text;
}

std::string infoErrorText(const Error& error) {
    return "ОШИБКА ПОЛУЧЕНИЯ ДАННЫХ:\r\n" + error.message();
}

std::string ofdCountLabelText(int64_t count) { return "ОФД: " + std::to_string(count); }

InfoText buildInfoText(const Result<driver::FiscalInfo>& info,
                       const Result<driver::ShiftStatus>& shift) {
    // An identity failure gives only the error text, whatever the shift query returned.
    if (!info.ok()) return {infoErrorText(info.error()), true, std::nullopt};
    std::vector<InfoRow> rows = fiscalInfoRows(info.value());
    // A failed shift query still adds its single error row.
    for (auto& row : shiftRows(shift)) rows.push_back(std::move(row));
    InfoText result{formatInfoRows(rows), false, std::nullopt};
    if (shift.ok()) result.unsentDocs = shift.value().Ofd.Count;
    return result;
}

InfoText readInfoText(driver::Driver& device) {
    auto info = device.GetFiscalInfo();
    if (!info.ok()) return {infoErrorText(info.error()), true, std::nullopt};
    return buildInfoText(info, device.GetShiftStatus());
}

namespace {

// Lower case, without a leading "0x".
std::string phaseDigits(const std::string& phase) {
    // Only ASCII letters are lowered, and the prefix is stripped only at the start, so "0X03"
    // becomes "03".
    std::string text = phase;
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    });
    if (text.rfind("0x", 0) == 0) text.erase(0, 2);
    return text;
}

}  // namespace

std::optional<int32_t> fnPhaseCode(const std::string& phase) {
    // Optionally signed, at most 32 signed bits, the whole text.
    return hexValue<int32_t>(phaseDigits(phase), kSigned);
}

FnPhaseDisplay decodeFnPhase(const std::string& phase) {
    const auto value = fnPhaseCode(phase);
    // Text that does not read as a number shows "Неизвестно" in black.
    if (!value) return {"Неизвестно", kBlack};
    for (const auto& entry : kPhases) {
        if (entry.value == *value) return {entry.text, entry.colour};
    }
    // A readable code outside kPhases shows its normalised digits, so "0X1F" appears as "1f".
    return {"Неизвестная фаза (" + phaseDigits(phase) + ")", kGrey};
}

}  // namespace ts::app
