// Which field of each answer record comes from which attribute or element.
// The definitions in record_mappings.cpp are the one place that says so.
#pragma once

#include "driver/answer_records.h"
#include "driver/records.h"
#include "driver/xml_decode.h"

namespace ts::driver::xml {

// Declaring each explicit specialization here, before any use, lets files that include this header
// call mappingOf for these records without implicitly instantiating the primary template, which
// the language forbids once a specialization exists elsewhere.
template <>
const Mapping<VersionInfo>& mappingOf<VersionInfo>();
template <>
const Mapping<CashierInfo>& mappingOf<CashierInfo>();
template <>
const Mapping<FnStatus>& mappingOf<FnStatus>();
template <>
const Mapping<ShiftOfdInfo>& mappingOf<ShiftOfdInfo>();
template <>
const Mapping<ShiftStatus>& mappingOf<ShiftStatus>();
template <>
const Mapping<CountTotal>& mappingOf<CountTotal>();
template <>
const Mapping<CashTotal>& mappingOf<CashTotal>();
template <>
const Mapping<ShiftTotals>& mappingOf<ShiftTotals>();
template <>
const Mapping<OfdExchangeStatus>& mappingOf<OfdExchangeStatus>();
template <>
const Mapping<MarkingStatus>& mappingOf<MarkingStatus>();
template <>
const Mapping<TaxRates>& mappingOf<TaxRates>();
template <>
const Mapping<DeviceOptions>& mappingOf<DeviceOptions>();
template <>
const Mapping<OfdSettings>& mappingOf<OfdSettings>();
template <>
const Mapping<LanSettings>& mappingOf<LanSettings>();
template <>
const Mapping<PrinterSettings>& mappingOf<PrinterSettings>();
template <>
const Mapping<DrawerSettings>& mappingOf<DrawerSettings>();
template <>
const Mapping<ServerSettings>& mappingOf<ServerSettings>();
template <>
const Mapping<OismSettings>& mappingOf<OismSettings>();
template <>
const Mapping<RegResponse>& mappingOf<RegResponse>();
template <>
const Mapping<CloseFnResult>& mappingOf<CloseFnResult>();
// RegData's table reads some members from child elements as well as attributes.
template <>
const Mapping<RegData>& mappingOf<RegData>();
template <>
const Mapping<ModelResp>& mappingOf<ModelResp>();
template <>
const Mapping<DateTimeResp>& mappingOf<DateTimeResp>();
template <>
const Mapping<ComResp>& mappingOf<ComResp>();
template <>
const Mapping<PowerResp>& mappingOf<PowerResp>();
template <>
const Mapping<TimezoneResp>& mappingOf<TimezoneResp>();
// HeaderLine is declared on its own because HeaderResp's table decodes each of its ten lines with
// it.
template <>
const Mapping<HeaderLine>& mappingOf<HeaderLine>();
// HeaderResp's table is built from ten HeaderLine reads, one per Lx child.
template <>
const Mapping<HeaderResp>& mappingOf<HeaderResp>();
template <>
const Mapping<OfdBeginResp>& mappingOf<OfdBeginResp>();
template <>
const Mapping<HexBlockResp>& mappingOf<HexBlockResp>();
template <>
const Mapping<DocLocationResp>& mappingOf<DocLocationResp>();
template <>
const Mapping<DocTypeResp>& mappingOf<DocTypeResp>();

}  // namespace ts::driver::xml
