// Queries: identity, clock, storage and shift state, and every settings group.
#include "common/text.h"
#include "driver/command_support.h"
#include "driver/date_time_text.h"
#include "driver/orvek_driver.h"
#include "driver/trace/traffic_trace.h"

namespace ts::driver {
namespace {

// A decimal integer at the start of the text (leading blanks and a sign
// allowed, anything after the digits ignored), as the time-zone answer needs.
Result<int64_t> leadingInteger(const std::string& text) {
    // Returns the number parsed from the start of the text, for example 3 from "+3" or from " 3
    // hours". Text with no digits to read falls through the switch to "expected integer".
    int64_t value = 0;
    switch (parseInteger(text, value, {.plus = true, .blanks = true, .trailing = true})) {
        case NumberStatus::Ok: return value;
        case NumberStatus::OutOfRange: return Error("value out of range");
        case NumberStatus::Invalid: break;
    }
    return Error("expected integer");
}

}  // namespace

Result<std::string> OrvekDriver::GetModel() {
    auto resp = queryRecord<ModelResp>(*this, "<GET DEV='?'/>");
    if (!resp.ok()) return resp.error();
    return resp.value().Dev;
}

Result<VersionInfo> OrvekDriver::GetVersion() {
    return queryRecord<VersionInfo>(*this, "<GET VER='?'/>");
}

Result<DateTime> OrvekDriver::GetDateTime() {
    auto resp = queryRecord<DateTimeResp>(*this, "<GET DATE='?' TIME='?'/>");
    if (!resp.ok()) return resp.error();
    // The two attributes are joined with "T" into one text, so parseDeviceDateTime alone decides
    // whether the date and time can be read.
    return parseDeviceDateTime(resp.value().Date + "T" + resp.value().Time);
}

Result<CashierInfo> OrvekDriver::GetCashier() {
    return queryRecord<CashierInfo>(*this, "<GET CASHIER='?'/>");
}

Result<PrinterSettings> OrvekDriver::GetPrinterSettings() {
    return queryRecord<PrinterSettings>(*this, "<GET PRINTER='?'/>");
}

Result<DrawerSettings> OrvekDriver::GetMoneyDrawerSettings() {
    return queryRecord<DrawerSettings>(*this, "<GET CD='?'/>");
}

Result<int32_t> OrvekDriver::GetComSettings() {
    auto resp = queryRecord<ComResp>(*this, "<GET COM='?'/>");
    if (!resp.ok()) return resp.error();
    return resp.value().Com;
}

Result<std::vector<ClicheLineData>> OrvekDriver::GetHeader(int64_t header) {
    auto resp = queryRecord<HeaderResp>(*this, formatArgs("<GET HEADER='%d'/>", {dec(header)}));
    if (!resp.ok()) return resp.error();
    std::vector<ClicheLineData> lines;
    // The answer record always has ten lines, L0 to L9, so the result always has ten entries. A
    // line the device left out comes through with empty text.
    lines.reserve(resp.value().Lines.size());
    for (const HeaderLine& line : resp.value().Lines) {
        // FORM wins over F, and "000000" is used when both are empty. For example, a line with
        // F='010000' and no FORM keeps "010000".
        const std::string& format = !line.Form.empty() ? line.Form
                                    : !line.F.empty()  ? line.F
                                                       : std::string("000000");
        lines.push_back({line.Text, format});
    }
    return lines;
}

Result<LanSettings> OrvekDriver::GetLanSettings() {
    return queryRecord<LanSettings>(*this, "<GET LAN='?'/>");
}

Result<OfdSettings> OrvekDriver::GetOfdSettings() {
    return queryRecord<OfdSettings>(*this, "<GET OFD='?'/>");
}

Result<OismSettings> OrvekDriver::GetOismSettings() {
    return queryRecord<OismSettings>(*this, "<GET OISM='?'/>");
}

Result<ServerSettings> OrvekDriver::GetOkpSettings() {
    auto resp = queryRecord<ServerSettings>(*this, "<GET OKP='?'/>");
    // The record already has the result's type, so the error passes through as it is.
    if (!resp.ok()) return resp;
    ServerSettings settings = resp.value();
    // Some firmware reports the address only in OKP.
    if (settings.Addr.empty() && !settings.Okp.empty()) settings.Addr = settings.Okp;
    return settings;
}

Result<TaxRates> OrvekDriver::GetTaxRates() {
    return queryRecord<TaxRates>(*this, "<GET TAX='?'/>");
}

Result<RegData> OrvekDriver::GetRegistrationData() {
    return queryRecord<RegData>(*this, "<GET REG='?'/>");
}

Result<ShiftStatus> OrvekDriver::GetShiftStatus() {
    return queryRecord<ShiftStatus>(*this, "<GET INFO='0'/>");
}

Result<ShiftTotals> OrvekDriver::GetShiftTotals() {
    return queryRecord<ShiftTotals>(*this, "<GET INFO='1'/>");
}

Result<FnStatus> OrvekDriver::GetFnStatus() {
    return queryRecord<FnStatus>(*this, "<GET INFO='F'/>");
}

Result<OfdExchangeStatus> OrvekDriver::GetOfdExchangeStatus() {
    return queryRecord<OfdExchangeStatus>(*this, "<GET INFO='O'/>");
}

Result<MarkingStatus> OrvekDriver::GetMarkingStatus() {
    return queryRecord<MarkingStatus>(*this, "<GET INFO='M'/>");
}

Result<int64_t> OrvekDriver::GetPowerStatus() {
    // Polled every few seconds by the monitor: kept out of the traffic log.
    Result<Bytes> answer = sendCommandSilent("<GET POWER='?'/>");
    if (!answer.ok()) return answer.error();
    auto resp = decodeRecord<PowerResp>(answer.value());
    if (!resp.ok()) return resp.error();
    return resp.value().Power;
}

Result<bool> OrvekDriver::GetPowerFlag() {
    Result<int64_t> status = GetPowerStatus();
    if (!status.ok()) return status.error();
    // Only a status of exactly 1 gives true. Any other value, 0 included, gives false.
    return status.value() == 1;
}

Result<int64_t> OrvekDriver::GetTimezone() {
    auto resp = queryRecord<TimezoneResp>(*this, "<GET TIMEZONE='?'/>");
    if (!resp.ok()) return resp.error();
    // Checked before parsing, so a missing zone gets its own message instead of "expected
    // integer".
    if (resp.value().Timezone.empty()) return Error("часовая зона не возвращена");
    return leadingInteger(resp.value().Timezone);
}

Result<DeviceOptions> OrvekDriver::GetOptions() {
    return queryRecord<DeviceOptions>(*this, "<OPTION/>");
}

// Sends four queries in a fixed order: model, version, registration, then FN status. A transport
// failure at any step ends the call with that step's context. The model and version are decoded
// leniently, while registration and FN status must decode.
Result<FiscalInfo> OrvekDriver::GetFiscalInfo() {
    FiscalInfo info;

    // Sent and decoded as two steps, not through queryRecord, so that a decoding failure can be
    // let through here.
    Result<Bytes> answer = sendCommand("<GET DEV='?'/>");
    if (!answer.ok()) return Error::wrap("ошибка получения модели", answer.error());
    // The model and version are informative: an unreadable answer leaves them empty.
    if (auto model = decodeRecord<ModelResp>(answer.value()); model.ok()) {
        info.ModelName = model.value().Dev;
    }

    answer = sendCommand("<GET VER='?'/>");
    if (!answer.ok()) return Error::wrap("ошибка получения версии", answer.error());
    if (auto version = decodeRecord<VersionInfo>(answer.value()); version.ok()) {
        info.SerialNumber = version.value().Serial;
        info.SoftwareDate = version.value().Version;
    }

    answer = sendCommand("<GET REG='?'/>");
    if (!answer.ok()) return Error::wrap("ошибка получения рег. данных", answer.error());
    auto reg = decodeRecord<RegData>(answer.value());
    if (!reg.ok()) return Error::wrap("ошибка разбора рег. данных", reg.error());
    info.RNM = reg.value().RNM;
    info.Inn = reg.value().Inn;
    info.FfdVersion = reg.value().FfdVer;
    info.RegistrationDate = reg.value().RegDate;
    info.FdNumber = reg.value().FdNumber;
    info.OrganizationName = reg.value().OrgName;
    info.Address = reg.value().Address;
    info.OfdName = reg.value().OfdName;
    // Each flag is set only when the text is exactly "1"; any other text, an empty one included,
    // leaves it false.
    info.AttributeMarked = reg.value().MarkAttr == "1";
    info.AttributeExcise = reg.value().ExciseAttr == "1";

    answer = sendCommand("<GET INFO='F'/>");
    if (!answer.ok()) return Error::wrap("ошибка получения статуса ФН", answer.error());
    auto fn = decodeRecord<FnStatus>(answer.value());
    if (!fn.ok()) return Error::wrap("ошибка разбора статуса ФН", fn.error());
    info.FnSerial = fn.value().Serial;
    info.FnEndDate = fn.value().Valid;
    info.FnExecution = fn.value().Ffd;
    info.FnEdition = fn.value().Edition;

    // The register's identity, for whoever reads the trace.
    if (const auto& trace = config().trace) {
        // Runs only when a trace is configured, and only after all four answers have been read.
        trace->identified({{"model", info.ModelName},
                           {"serial", info.SerialNumber},
                           {"firmware", info.SoftwareDate},
                           {"fn", info.FnSerial},
                           {"inn", info.Inn}});
    }
    return info;
}

}  // namespace ts::driver
