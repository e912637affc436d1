// The information tab's summary of the connected device: identity,
// registration, fiscal storage, shift and unsent documents, one aligned
// "key : value" row per line. The desktop program and tallyscope-cli both
// show exactly this text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "driver/driver.h"
#include "driver/records.h"

namespace ts::app {

struct InfoRow {
    std::string key;
    std::string value;
};

// Rows 1 to 11, from the identity and registration summary.
std::vector<InfoRow> fiscalInfoRows(const driver::FiscalInfo& info);

// Rows 12 and 13 ("Смена", "Неотправленных ФД"); a failed shift query gives
// only row 12 with "Ошибка получения статуса".
std::vector<InfoRow> shiftRows(const Result<driver::ShiftStatus>& shift);

// 2 + the longest key in UTF-8 bytes: the key column is sized in bytes but
// filled in characters, so Cyrillic keys get wide padding (35 for all 13 rows).
size_t infoKeyWidth(const std::vector<InfoRow>& rows);

// Every row as "%-Ws : %s\r\n", the key filled with spaces to W characters.
std::string formatInfoRows(const std::vector<InfoRow>& rows);

// "ОШИБКА ПОЛУЧЕНИЯ ДАННЫХ:\r\n" and the error's text.
std::string infoErrorText(const Error& error);

// "ОФД: %d", the status row's count of unsent documents.
std::string ofdCountLabelText(int64_t count);

struct InfoText {
    std::string text;                   // the summary, or its error form
    bool failed = false;                // the identity query failed
    std::optional<int64_t> unsentDocs;  // set when the shift query succeeded
};

// The summary from what the two queries returned.
InfoText buildInfoText(const Result<driver::FiscalInfo>& info,
                       const Result<driver::ShiftStatus>& shift);

// Runs the queries of a refresh: GetFiscalInfo, then (only when it succeeded)
// GetShiftStatus, and builds the summary.
InfoText readInfoText(driver::Driver& device);

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

struct FnPhaseDisplay {
    std::string text;
    Rgb colour;
};

// The storage's phase code ("0x03", "3", "0X3", "f") as a text and colour.
FnPhaseDisplay decodeFnPhase(const std::string& phase);
// The same code as a number; none when it is not one.
std::optional<int32_t> fnPhaseCode(const std::string& phase);

}  // namespace ts::app
