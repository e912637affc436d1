// Settings commands: each is one command whose answer only has to succeed.
#include "driver/command_support.h"
#include "driver/date_time_text.h"
#include "driver/orvek_driver.h"

namespace ts::driver {
namespace {

// Used as a header line's FORM whenever the caller gives an empty format.
constexpr const char* kDefaultLineFormat = "000000";

// One header line element, L<i> with its format and text.
std::string headerLineElement(int64_t index, const std::string& text, const std::string& format) {
    // For index 2, text "Shop" and an empty format this gives <L2 FORM='000000'>Shop</L2>. The
    // index is written in both tags, and format and text are escaped.
    return formatArgs("<L%d FORM='%s'>%s</L%d>",
                       {dec(index), escapeXMLText(format.empty() ? kDefaultLineFormat : format),
                        escapeXMLText(text), dec(index)});
}

}  // namespace

// The zone number is sent as given, with no range check here.
Error OrvekDriver::SetTimezone(int64_t zone) {
    return sendOnly(*this, formatArgs("<SET TIMEZONE='%d'/>", {dec(zone)}));
}

// The value is formatted without validation; 2024-03-15 09:05:00 gives DATE='2024-03-15'
// TIME='09:05:00'.
Error OrvekDriver::SetDateTime(const DateTime& value) {
    return sendOnly(*this, formatArgs("<SET DATE='%s' TIME='%s' />",
                                       {formatDeviceDate(value), formatDeviceTime(value)}));
}

// Builds the text apart from sending it; both fields are escaped, and an empty INN gives INN=''.
std::string cashierCommand(const std::string& name, const std::string& inn) {
    return formatArgs("<SET CASHIER='%s' INN='%s'/>", {escapeXMLText(name), escapeXMLText(inn)});
}

Error OrvekDriver::SetCashier(const std::string& name, const std::string& inn) {
    return sendOnly(*this, cashierCommand(name, inn));
}

// The speed is sent as given; nothing here checks it against a list of rates.
Error OrvekDriver::SetComSettings(int32_t speed) {
    return sendOnly(*this, formatArgs("<SET COM='%d'/>", {dec(speed)}));
}

Error OrvekDriver::SetPrinterSettings(const PrinterSettings& s) {
    // Width and length are the printer's own; the device does not take them.
    return sendOnly(*this, formatArgs("<SET PRINTER='%s' BAUDRATE='%d' PAPER='%d' FONT='%d'/>",
                                       {escapeXMLText(s.Model), dec(s.BaudRate), dec(s.Paper),
                                        dec(s.Font)}));
}

// The three drawer values are plain numbers, so they are not escaped.
Error OrvekDriver::SetMoneyDrawerSettings(const DrawerSettings& s) {
    return sendOnly(*this, formatArgs("<SET CD='%d' RISE='%d' FALL='%d'/>",
                                       {dec(s.Pin), dec(s.Rise), dec(s.Fall)}));
}

Error OrvekDriver::SetHeader(int64_t header, const std::vector<ClicheLineData>& lines) {
    // The header number is not checked here; an empty lines vector still sends <SET
    // HEADER='n'></SET>.
    std::string command = formatArgs("<SET HEADER='%d'>", {dec(header)});
    // Lines past kMaxHeaderLines are dropped without error, and the kept lines are numbered from 0
    // in vector order.
    for (size_t i = 0; i < lines.size() && i < kMaxHeaderLines; ++i) {
        command += headerLineElement(static_cast<int64_t>(i), lines[i].Text, lines[i].Format);
    }
    command += "</SET>";
    return sendOnly(*this, command);
}

Error OrvekDriver::SetHeaderLine(int64_t header, int64_t line, const std::string& text,
                                 const std::string& format) {
    // Unlike SetHeader, this does not check the line index against kMaxHeaderLines.
    return sendOnly(*this, formatArgs("<SET HEADER='%d'>", {dec(header)}) +
                               headerLineElement(line, text, format) + "</SET>");
}

Error OrvekDriver::SetLanSettings(const LanSettings& s) {
    return sendOnly(*this, formatArgs("<SET LAN='%s' MASK='%s' PORT='%d' DNS='%s' GW='%s'/>",
                                       {escapeXMLText(s.Addr), escapeXMLText(s.Mask), dec(s.Port),
                                        escapeXMLText(s.Dns), escapeXMLText(s.Gw)}));
}

Error OrvekDriver::SetOfdSettings(const OfdSettings& s) {
    return sendOnly(*this,
                    formatArgs("<SET OFD='%s' PORT='%d' CLIENT='%s' TimerFN='%d' TimerOFD='%d'/>",
                                {escapeXMLText(s.Addr), dec(s.Port), escapeXMLText(s.Client),
                                 dec(s.TimerFN), dec(s.TimerOFD)}));
}

Error OrvekDriver::SetOismSettings(const ServerSettings& s) {
    return sendOnly(*this, formatArgs("<SET OISM='%s' PORT='%d'/>",
                                       {escapeXMLText(s.Addr), dec(s.Port)}));
}

Error OrvekDriver::SetOkpSettings(const ServerSettings& s) {
    // Addr takes precedence, and Okp is used only when Addr is empty; if both are empty the
    // command carries OKP=''.
    const std::string& addr = s.Addr.empty() ? s.Okp : s.Addr;
    return sendOnly(*this, formatArgs("<SET OKP='%s' PORT='%d'/>",
                                       {escapeXMLText(addr), dec(s.Port)}));
}

Error OrvekDriver::SetOption(int64_t option, int64_t value) {
    // Only option numbers 0 to 9 reach the device; 10 or -1 returns an error without sending
    // anything. The value itself is not checked.
    if (option < 0 || option > 9) return Error("неверный номер опции: " + dec(option));
    return sendOnly(*this, formatArgs("<OPTION b%d='%d'/>", {dec(option), dec(value)}));
}

Error OrvekDriver::SetPowerFlag(int64_t value) {
    return sendOnly(*this, formatArgs("<SET POWER='%d'/>", {dec(value)}));
}

Error OrvekDriver::TechReset() {
    // The command carries an empty FACTORY attribute; only the answer's success is checked.
    return sendOnly(*this, "<SET FACTORY=''/>");
}

}  // namespace ts::driver
