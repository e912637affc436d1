/*
 * Tells the XML answer decoder which attribute, child element or text of a node fills each member
 * of every answer record. Each mappingOf specialization builds an ordered Mapping once, in a
 * function-local static, and returns a const reference to it, so all callers share one table for
 * the life of the program. Entries pair a name with a member pointer; nested records such as
 * ShiftStatus::Ofd or ShiftTotals' totals have tables of their own here. HeaderResp's table is
 * built by hand from per-line lambdas that call applyMapping with the HeaderLine table.
 */
#include "driver/record_mappings.h"

namespace ts::driver::xml {

template <>
const Mapping<VersionInfo>& mappingOf<VersionInfo>() {
    // C++ runs this initializer once, on the first call, and blocks other threads until it is
    // done, so concurrent decoders never see a half-built table.
    static const Mapping<VersionInfo> m{
        attr("VER", &VersionInfo::Version),
        attr("SERIAL", &VersionInfo::Serial),
        attr("MAC", &VersionInfo::Mac),
    };
    return m;
}

template <>
const Mapping<CashierInfo>& mappingOf<CashierInfo>() {
    static const Mapping<CashierInfo> m{
        attr("CASHIER", &CashierInfo::Name),
        attr("INN", &CashierInfo::Inn),
    };
    return m;
}

template <>
const Mapping<FnStatus>& mappingOf<FnStatus>() {
    // LAST appears twice: attr fills LastFD and attrGiven fills LastFDGiven from the same
    // attribute, so a rename of LAST must change both entries.
    static const Mapping<FnStatus> m{
        attr("FN", &FnStatus::Serial),     attr("FFD", &FnStatus::Ffd),
        attr("PHASE", &FnStatus::Phase),   attr("VALID", &FnStatus::Valid),
        attr("LAST", &FnStatus::LastFD),   attr("FLAG", &FnStatus::Flag),
        attr("EDITION", &FnStatus::Edition), attr("POWER", &FnStatus::Power),
        attrGiven("LAST", &FnStatus::LastFDGiven),
    };
    return m;
}

template <>
const Mapping<ShiftOfdInfo>& mappingOf<ShiftOfdInfo>() {
    static const Mapping<ShiftOfdInfo> m{
        attr("COUNT", &ShiftOfdInfo::Count),
        attr("FIRST", &ShiftOfdInfo::First),
        attr("DATE", &ShiftOfdInfo::Date),
        attr("TIME", &ShiftOfdInfo::Time),
    };
    return m;
}

template <>
const Mapping<ShiftStatus>& mappingOf<ShiftStatus>() {
    // KeyValid is mixed case, unlike the other names here; XML names are case-sensitive, so it
    // must match the device's spelling exactly.
    static const Mapping<ShiftStatus> m{
        attr("SHIFT", &ShiftStatus::ShiftNum),
        attr("STATE", &ShiftStatus::State),
        attr("COUNT", &ShiftStatus::Count),
        attr("FD", &ShiftStatus::FdNum),
        attr("KeyValid", &ShiftStatus::KeyValid),
        attr("DATE", &ShiftStatus::Date),
        attr("TIME", &ShiftStatus::Time),
        child("OFD", &ShiftStatus::Ofd),
    };
    return m;
}

template <>
const Mapping<CountTotal>& mappingOf<CountTotal>() {
    static const Mapping<CountTotal> m{
        attr("COUNT", &CountTotal::Count),
        attr("TOTAL", &CountTotal::Total),
    };
    return m;
}

template <>
const Mapping<CashTotal>& mappingOf<CashTotal>() {
    static const Mapping<CashTotal> m{
        attr("TOTAL", &CashTotal::Total),
    };
    return m;
}

template <>
const Mapping<ShiftTotals>& mappingOf<ShiftTotals>() {
    // INCOME and PAYOUT share the CountTotal table and CASH uses the CashTotal one, so changing
    // either of those tables changes how these nested totals are read.
    static const Mapping<ShiftTotals> m{
        attr("SHIFT", &ShiftTotals::ShiftNum),
        child("INCOME", &ShiftTotals::Income),
        child("PAYOUT", &ShiftTotals::Payout),
        child("CASH", &ShiftTotals::Cash),
    };
    return m;
}

template <>
const Mapping<OfdExchangeStatus>& mappingOf<OfdExchangeStatus>() {
    // FIRST goes to FirstDoc here, while ShiftOfdInfo maps the same name to First; the member
    // names differ but the attribute does not.
    static const Mapping<OfdExchangeStatus> m{
        attr("COUNT", &OfdExchangeStatus::Count),
        attr("FIRST", &OfdExchangeStatus::FirstDoc),
        attr("DATE", &OfdExchangeStatus::Date),
        attr("TIME", &OfdExchangeStatus::Time),
    };
    return m;
}

template <>
const Mapping<MarkingStatus>& mappingOf<MarkingStatus>() {
    static const Mapping<MarkingStatus> m{
        attr("MARK", &MarkingStatus::MarkState), attr("KEEP", &MarkingStatus::Keep),
        attr("FLAG", &MarkingStatus::Flag),      attr("NOTICE", &MarkingStatus::Notice),
        attr("HOLDS", &MarkingStatus::Holds),    attr("PENDING", &MarkingStatus::Pending),
        attr("WARNING", &MarkingStatus::Warning),
    };
    return m;
}

template <>
const Mapping<TaxRates>& mappingOf<TaxRates>() {
    static const Mapping<TaxRates> m{
        attr("T1", &TaxRates::T1), attr("T2", &TaxRates::T2), attr("T3", &TaxRates::T3),
        attr("T4", &TaxRates::T4), attr("T5", &TaxRates::T5), attr("T6", &TaxRates::T6),
        attr("T7", &TaxRates::T7), attr("T8", &TaxRates::T8), attr("T9", &TaxRates::T9),
        attr("T10", &TaxRates::T10),
    };
    return m;
}

template <>
const Mapping<DeviceOptions>& mappingOf<DeviceOptions>() {
    // Attribute names b0 to b9 are lower case and equal the member names, unlike the upper-case
    // names in the other tables.
    static const Mapping<DeviceOptions> m{
        attr("b0", &DeviceOptions::b0), attr("b1", &DeviceOptions::b1),
        attr("b2", &DeviceOptions::b2), attr("b3", &DeviceOptions::b3),
        attr("b4", &DeviceOptions::b4), attr("b5", &DeviceOptions::b5),
        attr("b6", &DeviceOptions::b6), attr("b7", &DeviceOptions::b7),
        attr("b8", &DeviceOptions::b8), attr("b9", &DeviceOptions::b9),
    };
    return m;
}

template <>
const Mapping<OfdSettings>& mappingOf<OfdSettings>() {
    static const Mapping<OfdSettings> m{
        attr("OFD", &OfdSettings::Addr),
        attr("PORT", &OfdSettings::Port),
        attr("CLIENT", &OfdSettings::Client),
        attr("TimerFN", &OfdSettings::TimerFN),
        attr("TimerOFD", &OfdSettings::TimerOFD),
    };
    return m;
}

template <>
const Mapping<LanSettings>& mappingOf<LanSettings>() {
    static const Mapping<LanSettings> m{
        attr("LAN", &LanSettings::Addr),  attr("PORT", &LanSettings::Port),
        attr("MASK", &LanSettings::Mask), attr("DNS", &LanSettings::Dns),
        attr("GW", &LanSettings::Gw),
    };
    return m;
}

template <>
const Mapping<PrinterSettings>& mappingOf<PrinterSettings>() {
    static const Mapping<PrinterSettings> m{
        attr("PRINTER", &PrinterSettings::Model), attr("BAUDRATE", &PrinterSettings::BaudRate),
        attr("PAPER", &PrinterSettings::Paper),   attr("FONT", &PrinterSettings::Font),
        attr("WIDTH", &PrinterSettings::Width),   attr("LENGTH", &PrinterSettings::Length),
    };
    return m;
}

template <>
const Mapping<DrawerSettings>& mappingOf<DrawerSettings>() {
    static const Mapping<DrawerSettings> m{
        attr("CD", &DrawerSettings::Pin),
        attr("RISE", &DrawerSettings::Rise),
        attr("FALL", &DrawerSettings::Fall),
    };
    return m;
}

template <>
const Mapping<ServerSettings>& mappingOf<ServerSettings>() {
    static const Mapping<ServerSettings> m{
        attr("ADDR", &ServerSettings::Addr),
        attr("OKP", &ServerSettings::Okp),
        attr("PORT", &ServerSettings::Port),
    };
    return m;
}

template <>
const Mapping<OismSettings>& mappingOf<OismSettings>() {
    static const Mapping<OismSettings> m{
        attr("OISM", &OismSettings::Addr),
        attr("PORT", &OismSettings::Port),
    };
    return m;
}

template <>
const Mapping<RegResponse>& mappingOf<RegResponse>() {
    // FD and T1077 carry the same names as in RegData, which reads them into FdNumber and FpNumber
    // as well.
    static const Mapping<RegResponse> m{
        attr("FD", &RegResponse::FdNumber),
        attr("T1077", &RegResponse::FpNumber),
    };
    return m;
}

template <>
const Mapping<CloseFnResult>& mappingOf<CloseFnResult>() {
    static const Mapping<CloseFnResult> m{
        attr("FD", &CloseFnResult::FD),
        attr("FP", &CloseFnResult::FP),
    };
    return m;
}

template <>
const Mapping<RegData>& mappingOf<RegData>() {
    // RegData mixes attr entries with element entries for OrgName, Address, Place, OfdName, Site,
    // EmailSender and AutoNumTag. T1036 is listed twice, once as an attribute into AutoNumAttr and
    // once as an element into AutoNumTag, so both spellings of that name are read.
    static const Mapping<RegData> m{
        attr("T1037", &RegData::RNM),
        attr("T1018", &RegData::Inn),
        attr("T1209", &RegData::FfdVer),
        attr("DATE", &RegData::RegDate),
        attr("TIME", &RegData::RegTime),
        attr("REG", &RegData::RegNumber),
        attr("FD", &RegData::FdNumber),
        attr("T1077", &RegData::FpNumber),
        attr("BASE", &RegData::Base),
        attr("T1062", &RegData::TaxSystems),
        attr("T1062_Base", &RegData::TaxBase),
        attr("MODE", &RegData::ModeMask),
        attr("ExtMODE", &RegData::ExtModeMask),
        attr("MARK", &RegData::MarkAttr),
        attr("T1207", &RegData::ExciseAttr),
        attr("T1108", &RegData::InternetAttr),
        attr("T1109", &RegData::ServiceAttr),
        attr("T1110", &RegData::BsoAttr),
        attr("T1126", &RegData::LotteryAttr),
        attr("T1193", &RegData::GamblingAttr),
        attr("PAWN", &RegData::PawnAttr),
        attr("INS", &RegData::InsAttr),
        attr("DINE", &RegData::DineAttr),
        attr("OPT", &RegData::OptAttr),
        attr("VEND", &RegData::VendAttr),
        attr("T1001", &RegData::AutoModeAttr),
        attr("T1036", &RegData::AutoNumAttr),
        attr("T1002", &RegData::AutonomAttr),
        attr("T1056", &RegData::EncryptAttr),
        attr("T1221", &RegData::PrintAutoAttr),
        element("T1048", &RegData::OrgName),
        element("T1009", &RegData::Address),
        element("T1187", &RegData::Place),
        element("T1046", &RegData::OfdName),
        attr("T1017", &RegData::OfdInn),
        element("T1060", &RegData::Site),
        element("T1117", &RegData::EmailSender),
        element("T1036", &RegData::AutoNumTag),
    };
    return m;
}

template <>
const Mapping<ModelResp>& mappingOf<ModelResp>() {
    static const Mapping<ModelResp> m{attr("DEV", &ModelResp::Dev)};
    return m;
}

template <>
const Mapping<DateTimeResp>& mappingOf<DateTimeResp>() {
    static const Mapping<DateTimeResp> m{
        attr("DATE", &DateTimeResp::Date),
        attr("TIME", &DateTimeResp::Time),
    };
    return m;
}

template <>
const Mapping<ComResp>& mappingOf<ComResp>() {
    static const Mapping<ComResp> m{attr("COM", &ComResp::Com)};
    return m;
}

template <>
const Mapping<PowerResp>& mappingOf<PowerResp>() {
    static const Mapping<PowerResp> m{attr("POWER", &PowerResp::Power)};
    return m;
}

template <>
const Mapping<TimezoneResp>& mappingOf<TimezoneResp>() {
    static const Mapping<TimezoneResp> m{attr("TIMEZONE", &TimezoneResp::Timezone)};
    return m;
}

template <>
const Mapping<HeaderLine>& mappingOf<HeaderLine>() {
    // charData takes the node's text into Text, while F and FORM come from attributes of the same
    // node.
    static const Mapping<HeaderLine> m{
        charData(&HeaderLine::Text),
        attr("F", &HeaderLine::F),
        attr("FORM", &HeaderLine::Form),
    };
    return m;
}

template <>
const Mapping<HeaderResp>& mappingOf<HeaderResp>() {
    // L0 .. L9, each a HeaderLine of its own.
    static const Mapping<HeaderResp> m = [] {
        // static constexpr lets the lambdas below use kNames without capturing it; its ten entries
        // must stay in step with the loop bound and with the size of Lines.
        static constexpr const char* kNames[10] = {"L0", "L1", "L2", "L3", "L4",
                                                   "L5", "L6", "L7", "L8", "L9"};
        Mapping<HeaderResp> fields;
        for (size_t i = 0; i < 10; ++i) {
            // i is captured by value so each entry keeps its own index after the loop moves on; a
            // reference capture would leave every entry using a dead loop variable.
            fields.push_back([i](const pugi::xml_node& node, std::string_view, HeaderResp& out) {
                const pugi::xml_node line = node.child(kNames[i]);
                // An absent Lx child returns a default Error without calling applyMapping, so
                // out.Lines[i] keeps whatever value it had before decoding.
                if (!line) return Error();
                // The line node is decoded with the HeaderLine table into Lines[i], passing an
                // empty second argument.
                return applyMapping<HeaderLine>(line, {}, out.Lines[i]);
            });
        }
        return fields;
    }();
    return m;
}

template <>
const Mapping<OfdBeginResp>& mappingOf<OfdBeginResp>() {
    static const Mapping<OfdBeginResp> m{attr("LENGTH", &OfdBeginResp::Length)};
    return m;
}

template <>
const Mapping<HexBlockResp>& mappingOf<HexBlockResp>() {
    // Length comes from the LENGTH attribute and Data from the node's inner content through
    // innerXml; the two are read separately, and nothing here checks one against the other.
    static const Mapping<HexBlockResp> m{
        attr("LENGTH", &HexBlockResp::Length),
        innerXml(&HexBlockResp::Data),
    };
    return m;
}

template <>
const Mapping<DocLocationResp>& mappingOf<DocLocationResp>() {
    // OFFSET and LENGTH are both attributes of the same answer node.
    static const Mapping<DocLocationResp> m{
        attr("OFFSET", &DocLocationResp::Offset),
        attr("LENGTH", &DocLocationResp::Length),
    };
    return m;
}

template <>
const Mapping<DocTypeResp>& mappingOf<DocTypeResp>() {
    static const Mapping<DocTypeResp> m{attr("TYPE", &DocTypeResp::Type)};
    return m;
}

}  // namespace ts::driver::xml
