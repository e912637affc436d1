/*
 * Converts the driver's records to and from JSON, with one key table per record type. Each table
 * holds JsonField entries built by field() from a key and a member pointer; their closures go
 * through writeValue and readValue, which pick the JSON form from the member's type: upper-case
 * hex text for Bytes, device date text for DateTime, a nested object for other records, and the
 * plain JSON value otherwise. recordFromJson reads a whole record and reports the first bad key by
 * its dotted path, and the macro at the end instantiates it and defines to_json and from_json for
 * every record that has a table.
 */
#include "driver/record_json.h"

#include <functional>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

#include "driver/date_time_text.h"
#include "driver/text_encoding.h"

namespace ts::driver {
namespace {

using nlohmann::json;

// One JSON key of a record: how to write it and how to read it back.
template <class T>
struct JsonField {
    // Sets this field's key in the given object; writeRecord calls it for each field of the table
    // in turn.
    std::function<void(const T&, json&)> write;
    // Copies the key's value into the record when present; path is the dotted path of the
    // enclosing object, empty at the top, and is used only in error text.
    std::function<Error(const json&, T&, const std::string& path)> read;
};

template <class T>
using JsonFields = std::vector<JsonField<T>>;

// Declared per record below; the one list of each record's keys.
template <class T>
const JsonFields<T>& jsonFields();

// A record with keys of its own, as opposed to a value written as one JSON value.
template <class M>
constexpr bool kNestedRecord = std::is_class_v<M> && !std::is_same_v<M, std::string> &&
                               !std::is_same_v<M, Bytes> && !std::is_same_v<M, DateTime>;

// Every type mismatch is worded here: path "Ofd.Count" with "an integer" gives field "Ofd.Count":
// expected an integer.
Error fieldError(const std::string& path, const char* expected) {
    return Error("field \"" + path + "\": expected " + expected);
}

template <class T>
json writeRecord(const T& record) {
    // Keys are added in table order, but nlohmann::json's default object keeps keys sorted, so the
    // written text lists them alphabetically.
    json j = json::object();
    for (const auto& f : jsonFields<T>()) f.write(record, j);
    return j;
}

template <class T>
Error readRecord(const json& j, T& record, const std::string& path) {
    // At the top level the message has no path; deeper down it names the key that held the
    // non-object.
    if (!j.is_object()) {
        return path.empty() ? Error("expected a JSON object") : fieldError(path, "an object");
    }
    // Fields are read in table order and the first failure stops the read, leaving the fields read
    // before it already set in record.
    for (const auto& f : jsonFields<T>()) {
        if (Error err = f.read(j, record, path)) return err;
    }
    return {};
}

// The form is chosen at compile time from the member type, branch for branch as readValue reads
// it.
template <class M>
json writeValue(const M& value) {
    if constexpr (std::is_same_v<M, Bytes>) {
        return toHexUpper(value);
    } else if constexpr (std::is_same_v<M, DateTime>) {
        return formatDeviceDateTime(value);
    } else if constexpr (kNestedRecord<M>) {
        return writeRecord(value);
    } else {
        // Numbers, booleans and strings go through nlohmann's own conversion.
        return value;
    }
}

template <class M>
Error readValue(const json& j, M& out, const std::string& path) {
    if constexpr (std::is_same_v<M, std::string>) {
        if (!j.is_string()) return fieldError(path, "a string");
        out = j.get<std::string>();
    } else if constexpr (std::is_same_v<M, bool>) {
        if (!j.is_boolean()) return fieldError(path, "true or false");
        out = j.get<bool>();
    } else if constexpr (std::is_floating_point_v<M>) {
        // Any JSON number, integral or not, is accepted for a floating member.
        if (!j.is_number()) return fieldError(path, "a number");
        out = j.get<M>();
    } else if constexpr (std::is_integral_v<M>) {
        // A JSON floating value such as 3.0 is refused for an integer member even without a
        // fraction.
        if (!j.is_number_integer()) return fieldError(path, "an integer");
        using Limits = std::numeric_limits<M>;
        // A value held unsigned can only be too large, so only the upper bound is checked: for an
        // int32_t member, 3000000000 exceeds 2147483647 and is refused.
        if (j.is_number_unsigned()) {
            const uint64_t v = j.get<uint64_t>();
            if (v > static_cast<uint64_t>(Limits::max())) return fieldError(path, "a smaller integer");
            out = static_cast<M>(v);
        } else {
            // A signed value is checked at both ends. The upper test compares through uint64_t,
            // because for a uint64_t member Limits::max() cast to int64_t would be -1; for a
            // uint8_t member, -1 fails the lower test since Limits::min() is 0.
            const int64_t v = j.get<int64_t>();
            if (v < static_cast<int64_t>(Limits::min()) ||
                (v > 0 && static_cast<uint64_t>(v) > static_cast<uint64_t>(Limits::max()))) {
                return fieldError(path, "an integer in range");
            }
            out = static_cast<M>(v);
        }
    } else if constexpr (std::is_same_v<M, Bytes>) {
        if (!j.is_string()) return fieldError(path, "a hex string");
        // Text that fromHex rejects gets the same message as a value that is not a string.
        Result<Bytes> bytes = fromHex(j.get<std::string>());
        if (!bytes.ok()) return fieldError(path, "a hex string");
        out = std::move(bytes.value());
    } else if constexpr (std::is_same_v<M, DateTime>) {
        if (!j.is_string()) return fieldError(path, "a date and time YYYY-MM-DDTHH:MM:SS");
        // Text that parseDeviceDateTime rejects gets the same message as a non-string.
        Result<DateTime> value = parseDeviceDateTime(j.get<std::string>());
        if (!value.ok()) return fieldError(path, "a date and time YYYY-MM-DDTHH:MM:SS");
        out = value.value();
    } else {
        // Any other member type must be a nested record, or compilation stops here, so a new kind
        // of member type needs its own branch above.
        static_assert(kNestedRecord<M>);
        // The nested record is read with the path field() built, so its errors name the full
        // dotted path.
        return readRecord(j, out, path);
    }
    return {};
}

// M is deduced from the member pointer, and it is M that selects the branches of writeValue and
// readValue.
template <class T, class M>
JsonField<T> field(const char* key, M T::*member) {
    // Both closures copy the key pointer, so key must outlive the table; string literals do.
    return {
        [key, member](const T& record, json& j) { j[key] = writeValue(record.*member); },
        [key, member](const json& j, T& record, const std::string& path) -> Error {
            const auto it = j.find(key);
            // A missing key is no error: the member keeps the value it had, which recordFromJson
            // value-initialises.
            if (it == j.end()) return {};
            // The path grows by one key per level: a key "Count" read inside a top-level key "Ofd"
            // reports as "Ofd.Count".
            return readValue(*it, record.*member, path.empty() ? key : path + "." + key);
        },
    };
}

// Records without published names: the key is the field's own name.
#define TS_FIELD(T, name) field(#name, &T::name)

template <>
const JsonFields<VersionInfo>& jsonFields() {
    // Each table is built once, on first use, as a function-local static and returned by
    // reference.
    static const JsonFields<VersionInfo> f{TS_FIELD(VersionInfo, Version),
                                           TS_FIELD(VersionInfo, Serial), TS_FIELD(VersionInfo, Mac)};
    return f;
}

template <>
const JsonFields<CashierInfo>& jsonFields() {
    static const JsonFields<CashierInfo> f{TS_FIELD(CashierInfo, Name), TS_FIELD(CashierInfo, Inn)};
    return f;
}

template <>
const JsonFields<FiscalInfo>& jsonFields() {
    // FiscalInfo's keys differ from its member names: Inn is written as "INN", SoftwareDate as
    // "bootVersion", FnSerial as "fn_serial".
    static const JsonFields<FiscalInfo> f{
        field("modelName", &FiscalInfo::ModelName),
        field("serialNumber", &FiscalInfo::SerialNumber),
        field("RNM", &FiscalInfo::RNM),
        field("organizationName", &FiscalInfo::OrganizationName),
        field("address", &FiscalInfo::Address),
        field("INN", &FiscalInfo::Inn),
        field("fn_serial", &FiscalInfo::FnSerial),
        field("datetime_reg", &FiscalInfo::RegistrationDate),
        field("fd_number", &FiscalInfo::FdNumber),
        field("dateTime_end", &FiscalInfo::FnEndDate),
        field("ofdName", &FiscalInfo::OfdName),
        field("bootVersion", &FiscalInfo::SoftwareDate),
        field("ffdVersion", &FiscalInfo::FfdVersion),
        field("fnExecution", &FiscalInfo::FnExecution),
        field("fn_edition", &FiscalInfo::FnEdition),
        field("attribute_excise", &FiscalInfo::AttributeExcise),
        field("attribute_marked", &FiscalInfo::AttributeMarked),
    };
    return f;
}

template <>
const JsonFields<FnStatus>& jsonFields() {
    static const JsonFields<FnStatus> f{
        TS_FIELD(FnStatus, Serial), TS_FIELD(FnStatus, Ffd),  TS_FIELD(FnStatus, Phase),
        TS_FIELD(FnStatus, Valid),  TS_FIELD(FnStatus, LastFD), TS_FIELD(FnStatus, Flag),
        TS_FIELD(FnStatus, Edition), TS_FIELD(FnStatus, Power),
    };
    return f;
}

template <>
const JsonFields<ShiftOfdInfo>& jsonFields() {
    static const JsonFields<ShiftOfdInfo> f{
        TS_FIELD(ShiftOfdInfo, Count), TS_FIELD(ShiftOfdInfo, First),
        TS_FIELD(ShiftOfdInfo, Date), TS_FIELD(ShiftOfdInfo, Time)};
    return f;
}

template <>
const JsonFields<ShiftStatus>& jsonFields() {
    static const JsonFields<ShiftStatus> f{
        TS_FIELD(ShiftStatus, ShiftNum), TS_FIELD(ShiftStatus, State),
        TS_FIELD(ShiftStatus, Count),    TS_FIELD(ShiftStatus, FdNum),
        TS_FIELD(ShiftStatus, KeyValid), TS_FIELD(ShiftStatus, Date),
        TS_FIELD(ShiftStatus, Time),     TS_FIELD(ShiftStatus, Ofd),
    };
    return f;
}

template <>
const JsonFields<CountTotal>& jsonFields() {
    static const JsonFields<CountTotal> f{TS_FIELD(CountTotal, Count), TS_FIELD(CountTotal, Total)};
    return f;
}

template <>
const JsonFields<CashTotal>& jsonFields() {
    static const JsonFields<CashTotal> f{TS_FIELD(CashTotal, Total)};
    return f;
}

template <>
const JsonFields<ShiftTotals>& jsonFields() {
    static const JsonFields<ShiftTotals> f{
        TS_FIELD(ShiftTotals, ShiftNum), TS_FIELD(ShiftTotals, Income),
        TS_FIELD(ShiftTotals, Payout), TS_FIELD(ShiftTotals, Cash)};
    return f;
}

template <>
const JsonFields<OfdExchangeStatus>& jsonFields() {
    static const JsonFields<OfdExchangeStatus> f{
        TS_FIELD(OfdExchangeStatus, Count), TS_FIELD(OfdExchangeStatus, FirstDoc),
        TS_FIELD(OfdExchangeStatus, Date), TS_FIELD(OfdExchangeStatus, Time)};
    return f;
}

template <>
const JsonFields<MarkingStatus>& jsonFields() {
    static const JsonFields<MarkingStatus> f{
        TS_FIELD(MarkingStatus, MarkState), TS_FIELD(MarkingStatus, Keep),
        TS_FIELD(MarkingStatus, Flag),      TS_FIELD(MarkingStatus, Notice),
        TS_FIELD(MarkingStatus, Holds),     TS_FIELD(MarkingStatus, Pending),
        TS_FIELD(MarkingStatus, Warning),
    };
    return f;
}

template <>
const JsonFields<TaxRates>& jsonFields() {
    static const JsonFields<TaxRates> f{
        TS_FIELD(TaxRates, T1), TS_FIELD(TaxRates, T2), TS_FIELD(TaxRates, T3),
        TS_FIELD(TaxRates, T4), TS_FIELD(TaxRates, T5), TS_FIELD(TaxRates, T6),
        TS_FIELD(TaxRates, T7), TS_FIELD(TaxRates, T8), TS_FIELD(TaxRates, T9),
        TS_FIELD(TaxRates, T10),
    };
    return f;
}

template <>
const JsonFields<DeviceOptions>& jsonFields() {
    // The record's field names are B0 to B9; the members are lower-case only
    // because <termios.h> defines B0 as a macro.
    using O = DeviceOptions;
    static const JsonFields<O> f{
        field("B0", &O::b0), field("B1", &O::b1), field("B2", &O::b2), field("B3", &O::b3),
        field("B4", &O::b4), field("B5", &O::b5), field("B6", &O::b6), field("B7", &O::b7),
        field("B8", &O::b8), field("B9", &O::b9),
    };
    return f;
}

template <>
const JsonFields<OfdSettings>& jsonFields() {
    static const JsonFields<OfdSettings> f{
        TS_FIELD(OfdSettings, Addr), TS_FIELD(OfdSettings, Port), TS_FIELD(OfdSettings, Client),
        TS_FIELD(OfdSettings, TimerFN), TS_FIELD(OfdSettings, TimerOFD)};
    return f;
}

template <>
const JsonFields<LanSettings>& jsonFields() {
    static const JsonFields<LanSettings> f{
        TS_FIELD(LanSettings, Addr), TS_FIELD(LanSettings, Port), TS_FIELD(LanSettings, Mask),
        TS_FIELD(LanSettings, Dns), TS_FIELD(LanSettings, Gw)};
    return f;
}

template <>
const JsonFields<PrinterSettings>& jsonFields() {
    static const JsonFields<PrinterSettings> f{
        TS_FIELD(PrinterSettings, Model), TS_FIELD(PrinterSettings, BaudRate),
        TS_FIELD(PrinterSettings, Paper), TS_FIELD(PrinterSettings, Font),
        TS_FIELD(PrinterSettings, Width), TS_FIELD(PrinterSettings, Length)};
    return f;
}

template <>
const JsonFields<DrawerSettings>& jsonFields() {
    static const JsonFields<DrawerSettings> f{
        TS_FIELD(DrawerSettings, Pin), TS_FIELD(DrawerSettings, Rise), TS_FIELD(DrawerSettings, Fall)};
    return f;
}

template <>
const JsonFields<ServerSettings>& jsonFields() {
    static const JsonFields<ServerSettings> f{
        TS_FIELD(ServerSettings, Addr), TS_FIELD(ServerSettings, Okp), TS_FIELD(ServerSettings, Port)};
    return f;
}

template <>
const JsonFields<OismSettings>& jsonFields() {
    static const JsonFields<OismSettings> f{TS_FIELD(OismSettings, Addr),
                                            TS_FIELD(OismSettings, Port)};
    return f;
}

template <>
const JsonFields<ClicheLineData>& jsonFields() {
    static const JsonFields<ClicheLineData> f{TS_FIELD(ClicheLineData, Text),
                                              TS_FIELD(ClicheLineData, Format)};
    return f;
}

template <>
const JsonFields<RegistrationRequest>& jsonFields() {
    // IsReregistration and Base belong to the operation, never to the JSON.
    using R = RegistrationRequest;
    // Keys are snake_case, so TaxSystemBase is "tax_base"; members left out of the table keep the
    // record's default when read.
    static const JsonFields<R> f{
        field("rnm", &R::RNM),
        field("inn", &R::Inn),
        field("ffd_ver", &R::FfdVer),
        field("tax_systems", &R::TaxSystems),
        field("tax_base", &R::TaxSystemBase),
        field("automat_num", &R::AutomatNumber),
        field("internet_calc", &R::InternetCalc),
        field("service", &R::Service),
        field("bso", &R::BSO),
        field("lottery", &R::Lottery),
        field("gambling", &R::Gambling),
        field("excise", &R::Excise),
        field("marking", &R::Marking),
        field("pawn_shop", &R::PawnShop),
        field("insurance", &R::Insurance),
        field("catering", &R::Catering),
        field("wholesale", &R::Wholesale),
        field("vending", &R::Vending),
        field("automat_mode", &R::AutomatMode),
        field("autonomous_mode", &R::AutonomousMode),
        field("encryption", &R::Encryption),
        field("printer_automat", &R::PrinterAutomat),
        field("org_name", &R::OrgName),
        field("address", &R::Address),
        field("place", &R::Place),
        field("ofd_name", &R::OfdName),
        field("ofd_inn", &R::OfdInn),
        field("fns_site", &R::FnsSite),
        field("sender_email", &R::SenderEmail),
    };
    return f;
}

template <>
const JsonFields<RegResponse>& jsonFields() {
    static const JsonFields<RegResponse> f{TS_FIELD(RegResponse, FdNumber),
                                           TS_FIELD(RegResponse, FpNumber)};
    return f;
}

template <>
const JsonFields<CloseFnResult>& jsonFields() {
    static const JsonFields<CloseFnResult> f{TS_FIELD(CloseFnResult, FD), TS_FIELD(CloseFnResult, FP)};
    return f;
}

template <>
const JsonFields<RegData>& jsonFields() {
    static const JsonFields<RegData> f{
        TS_FIELD(RegData, RNM),          TS_FIELD(RegData, Inn),
        TS_FIELD(RegData, FfdVer),       TS_FIELD(RegData, RegDate),
        TS_FIELD(RegData, RegTime),      TS_FIELD(RegData, RegNumber),
        TS_FIELD(RegData, FdNumber),     TS_FIELD(RegData, FpNumber),
        TS_FIELD(RegData, Base),         TS_FIELD(RegData, TaxSystems),
        TS_FIELD(RegData, TaxBase),      TS_FIELD(RegData, ModeMask),
        TS_FIELD(RegData, ExtModeMask),  TS_FIELD(RegData, MarkAttr),
        TS_FIELD(RegData, ExciseAttr),   TS_FIELD(RegData, InternetAttr),
        TS_FIELD(RegData, ServiceAttr),  TS_FIELD(RegData, BsoAttr),
        TS_FIELD(RegData, LotteryAttr),  TS_FIELD(RegData, GamblingAttr),
        TS_FIELD(RegData, PawnAttr),     TS_FIELD(RegData, InsAttr),
        TS_FIELD(RegData, DineAttr),     TS_FIELD(RegData, OptAttr),
        TS_FIELD(RegData, VendAttr),     TS_FIELD(RegData, AutoModeAttr),
        TS_FIELD(RegData, AutoNumAttr),  TS_FIELD(RegData, AutonomAttr),
        TS_FIELD(RegData, EncryptAttr),  TS_FIELD(RegData, PrintAutoAttr),
        TS_FIELD(RegData, OrgName),      TS_FIELD(RegData, Address),
        TS_FIELD(RegData, Place),        TS_FIELD(RegData, OfdName),
        TS_FIELD(RegData, OfdInn),       TS_FIELD(RegData, Site),
        TS_FIELD(RegData, EmailSender),  TS_FIELD(RegData, AutoNumTag),
        TS_FIELD(RegData, FnSerial),     TS_FIELD(RegData, FnEdition),
        TS_FIELD(RegData, PrinterSerial),
    };
    return f;
}

template <>
const JsonFields<ItemPosition>& jsonFields() {
    // Keys here are lower-case words rather than member names, so Price is "price".
    static const JsonFields<ItemPosition> f{
        field("name", &ItemPosition::Name), field("price", &ItemPosition::Price),
        field("quantity", &ItemPosition::Quantity), field("tax", &ItemPosition::Tax)};
    return f;
}

template <>
const JsonFields<PaymentInfo>& jsonFields() {
    static const JsonFields<PaymentInfo> f{field("type", &PaymentInfo::Type),
                                           field("sum", &PaymentInfo::Sum)};
    return f;
}

template <>
const JsonFields<OfdBlock>& jsonFields() {
    static const JsonFields<OfdBlock> f{TS_FIELD(OfdBlock, Data), TS_FIELD(OfdBlock, Length)};
    return f;
}

#undef TS_FIELD

}  // namespace

// DateTime is one JSON text rather than an object.
template <>
Result<DateTime> recordFromJson<DateTime>(const nlohmann::json& j) {
    // A DateTime is read from one string rather than an object, so it skips readRecord and its
    // error carries no field path.
    if (!j.is_string()) return Error("expected a date and time YYYY-MM-DDTHH:MM:SS");
    return parseDeviceDateTime(j.get<std::string>());
}

// Writes the same text writeValue gives a DateTime member.
void to_json(nlohmann::json& j, const DateTime& record) { j = formatDeviceDateTime(record); }

void from_json(const nlohmann::json& j, DateTime& record) {
    // from_json has no way to return an error, so text that does not parse becomes a default
    // DateTime; recordFromJson is the call that reports the failure.
    record = recordFromJson<DateTime>(j).valueOr(DateTime{});
}

template <class T>
Result<T> recordFromJson(const nlohmann::json& j) {
    // Value-initialised, so members whose keys are absent come out zero, empty or at their default
    // member initialisers.
    T record{};
    // The empty path makes a top level that is not an object read "expected a JSON object".
    if (Error err = readRecord(j, record, "")) return err;
    return record;
}

// For each record the macro explicitly instantiates recordFromJson, whose template body is only in
// this file, and defines the to_json and from_json hooks nlohmann finds; from_json falls back to a
// default record on any read error.
#define TS_DEFINE_RECORD_JSON(T)                                                         \
    template Result<T> recordFromJson<T>(const nlohmann::json& j);                       \
    void to_json(nlohmann::json& j, const T& record) { j = writeRecord(record); }        \
    void from_json(const nlohmann::json& j, T& record) {                                 \
        record = recordFromJson<T>(j).valueOr(T{});                                       \
    }

// Each record named here needs its own jsonFields specialisation above, since the primary template
// is only declared.
TS_DEFINE_RECORD_JSON(VersionInfo)
TS_DEFINE_RECORD_JSON(CashierInfo)
TS_DEFINE_RECORD_JSON(FiscalInfo)
TS_DEFINE_RECORD_JSON(FnStatus)
TS_DEFINE_RECORD_JSON(ShiftOfdInfo)
TS_DEFINE_RECORD_JSON(ShiftStatus)
TS_DEFINE_RECORD_JSON(CountTotal)
TS_DEFINE_RECORD_JSON(CashTotal)
TS_DEFINE_RECORD_JSON(ShiftTotals)
TS_DEFINE_RECORD_JSON(OfdExchangeStatus)
TS_DEFINE_RECORD_JSON(MarkingStatus)
TS_DEFINE_RECORD_JSON(TaxRates)
TS_DEFINE_RECORD_JSON(DeviceOptions)
TS_DEFINE_RECORD_JSON(OfdSettings)
TS_DEFINE_RECORD_JSON(LanSettings)
TS_DEFINE_RECORD_JSON(PrinterSettings)
TS_DEFINE_RECORD_JSON(DrawerSettings)
TS_DEFINE_RECORD_JSON(ServerSettings)
TS_DEFINE_RECORD_JSON(OismSettings)
TS_DEFINE_RECORD_JSON(ClicheLineData)
TS_DEFINE_RECORD_JSON(RegistrationRequest)
TS_DEFINE_RECORD_JSON(RegResponse)
TS_DEFINE_RECORD_JSON(CloseFnResult)
TS_DEFINE_RECORD_JSON(RegData)
TS_DEFINE_RECORD_JSON(ItemPosition)
TS_DEFINE_RECORD_JSON(PaymentInfo)
TS_DEFINE_RECORD_JSON(OfdBlock)

#undef TS_DEFINE_RECORD_JSON

}  // namespace ts::driver
