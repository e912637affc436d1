#include "app/fiscal/fiscal_once.h"

#include <regex>

#include "driver/device_link.h"

namespace ts::app {
namespace {

// The FN after a lost answer, through a link opened again: a serial port is
// closed and reopened, a TCP register is asked whether it listens.
Result<FnMark> remarkFn(driver::Driver& driver) {
    (void)driver.Disconnect();  // always succeeds; the reconnect below tells
    if (Error err = driver.Connect()) return err;
    return markFn(driver);
}

}  // namespace

RecoveredDocument readFnDocument(driver::Driver& driver, int64_t number, std::vector<std::string>& warnings) {
    RecoveredDocument doc{number, ""};
    auto xml = driver.GetDocumentXMLFromFN(number);
    if (xml.ok()) doc.FiscalSign = documentFiscalSign(xml.value());
    if (doc.FiscalSign.empty()) {
        warnings.push_back("фискальный признак документа № " + std::to_string(number) + " прочитать не удалось" +
                           (xml.ok() ? "" : ": " + xml.error().message()));
    }
    return doc;
}

Result<FnMark> markFn(driver::Driver& driver) {
    auto fn = driver.GetFnStatus();
    if (!fn.ok()) return fn.error();
    // An answer without the FN's number is not its status (a late answer to
    // another command): judged by it, any document would seem made.
    if (fn.value().Serial.empty()) return Error("ККТ не сообщила номер ФН");
    return FnMark{fn.value().Serial, fn.value().LastFD};
}

std::string documentFiscalSign(const std::string& documentXml) {
    static const std::regex kSign("<T1077>\\s*([^<\\s]*)\\s*</T1077>");
    std::smatch m;
    return std::regex_search(documentXml, m, kSign) ? m[1].str() : std::string();
}

FiscalCommandFate runFiscalCommandOnce(driver::Driver& driver, const std::function<Error(driver::Driver&)>& command) {
    FiscalCommandFate fate;
    auto before = markFn(driver);
    if (!before.ok()) {
        fate.Err =
            Error::wrap("Операция не выполнялась: не удалось прочитать номер последнего документа ФН", before.error());
        return fate;
    }
    const Error err = command(driver);
    if (!err) {
        fate.Answered = true;
        return fate;
    }
    if (!driver::commandMayHaveRun(err)) {
        fate.Err = err;
        return fate;
    }

    const std::string lost = "ответ ККТ на команду не получен (" + err.message() + ")";
    auto after = remarkFn(driver);
    if (!after.ok()) {
        fate.Uncertain = true;
        fate.Err = Error("Неизвестно, сделан ли документ: " + lost + ", а номер последнего документа ФН прочитать " +
                         "не удалось (" + after.error().message() + "). Прежде чем повторять операцию, проверьте " +
                         "последний документ ККТ.");
        return fate;
    }
    // Another FN in place means the command put it there (a replacement).
    const bool advanced =
        after.value().FnSerial != before.value().FnSerial || after.value().LastFD > before.value().LastFD;
    if (!advanced) {
        fate.Err = Error("Документ не сделан: " + lost + ", а номер последнего документа ФН не изменился (" +
                         std::to_string(before.value().LastFD) + "). Операцию можно повторить.");
        return fate;
    }
    fate.Warnings.push_back(lost + "; документ № " + std::to_string(after.value().LastFD) + " найден в ФН");
    fate.Recovered = readFnDocument(driver, after.value().LastFD, fate.Warnings);
    return fate;
}

std::optional<RecoveredDocument> madeDocument(driver::Driver& driver, const FiscalCommandFate& fate,
                                              std::vector<std::string>& warnings) {
    if (fate.Recovered) return fate.Recovered;
    auto fn = markFn(driver);
    if (!fn.ok()) {
        warnOnError(warnings, "номер документа прочитать не удалось", fn.error());
        return std::nullopt;
    }
    return readFnDocument(driver, fn.value().LastFD, warnings);
}

std::optional<int64_t> readShiftNumber(driver::Driver& driver, std::vector<std::string>& warnings) {
    auto shift = driver.GetShiftStatus();
    if (!shift.ok()) {
        warnOnError(warnings, "номер смены прочитать не удалось", shift.error());
        return std::nullopt;
    }
    return shift.value().ShiftNum;
}

void warnOnError(std::vector<std::string>& warnings, const std::string& what, const Error& err) {
    if (err) warnings.push_back(what + ": " + err.message());
}

}  // namespace ts::app
