// The records as JSON, for the command-line program's output and input.
// FiscalInfo, RegistrationRequest, ItemPosition and PaymentInfo use their
// published JSON names; the other records use their field names as keys.
// DateTime is the text "YYYY-MM-DDTHH:MM:SS"; byte data is upper-case hex.
#pragma once

#include <nlohmann/json.hpp>

#include "common/error.h"
#include "driver/records.h"

namespace ts::driver {

// Reads a record from JSON. Keys that are absent leave their field at zero;
// a key of the wrong kind fails with its name ("field \"price\": ...").
template <class T>
Result<T> recordFromJson(const nlohmann::json& j);

// The nlohmann hooks. from_json never throws: a value that recordFromJson
// refuses gives the zero record, so callers that need the reason use
// recordFromJson.
#define TS_DECLARE_RECORD_JSON(T)                     \
    void to_json(nlohmann::json& j, const T& record); \
    void from_json(const nlohmann::json& j, T& record);

TS_DECLARE_RECORD_JSON(DateTime)
TS_DECLARE_RECORD_JSON(VersionInfo)
TS_DECLARE_RECORD_JSON(CashierInfo)
TS_DECLARE_RECORD_JSON(FiscalInfo)
TS_DECLARE_RECORD_JSON(FnStatus)
TS_DECLARE_RECORD_JSON(ShiftOfdInfo)
TS_DECLARE_RECORD_JSON(ShiftStatus)
TS_DECLARE_RECORD_JSON(CountTotal)
TS_DECLARE_RECORD_JSON(CashTotal)
TS_DECLARE_RECORD_JSON(ShiftTotals)
TS_DECLARE_RECORD_JSON(OfdExchangeStatus)
TS_DECLARE_RECORD_JSON(MarkingStatus)
TS_DECLARE_RECORD_JSON(TaxRates)
TS_DECLARE_RECORD_JSON(DeviceOptions)
TS_DECLARE_RECORD_JSON(OfdSettings)
TS_DECLARE_RECORD_JSON(LanSettings)
TS_DECLARE_RECORD_JSON(PrinterSettings)
TS_DECLARE_RECORD_JSON(DrawerSettings)
TS_DECLARE_RECORD_JSON(ServerSettings)
TS_DECLARE_RECORD_JSON(OismSettings)
TS_DECLARE_RECORD_JSON(ClicheLineData)
TS_DECLARE_RECORD_JSON(RegistrationRequest)
TS_DECLARE_RECORD_JSON(RegResponse)
TS_DECLARE_RECORD_JSON(CloseFnResult)
TS_DECLARE_RECORD_JSON(RegData)
TS_DECLARE_RECORD_JSON(ItemPosition)
TS_DECLARE_RECORD_JSON(PaymentInfo)
TS_DECLARE_RECORD_JSON(OfdBlock)

#undef TS_DECLARE_RECORD_JSON

}  // namespace ts::driver
