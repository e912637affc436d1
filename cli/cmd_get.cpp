// get ITEM [ARG]: records as JSON, single values as plain text.
#include "app/archive/readable_document.h"
#include "cli/commands.h"
#include "cli/item_family.h"
#include "driver/date_time_text.h"
#include "driver/text_encoding.h"

namespace ts::cli {
namespace {

using driver::Driver;

// An item that reads one number argument N before it runs.
std::function<Result<DeviceStep>(const std::vector<std::string>&)> withNumber(
    std::function<Result<std::string>(Driver&, int64_t)> read) {
    // The returned function indexes args[0] unchecked, so it relies on being given at least one
    // argument.
    return [read](const std::vector<std::string>& args) -> Result<DeviceStep> {
        // Any signed integer is accepted here with no range; the driver receives the number as
        // parsed.
        auto n = parseInteger("N", args[0]);
        if (!n.ok()) return n.error();
        // The parsed number is captured by value, so the step that later runs against the device
        // no longer needs the arguments.
        return DeviceStep([read, n = n.value()](Driver& d) { return read(d, n); });
    };
}

// doc N: the document's XML as the FN keeps it; doc N --readable: its common
// tags by name, sums in roubles, dates dd.mm.yyyy hh:mm.
Result<DeviceStep> documentItem(const std::vector<std::string>& args) {
    // The document number is parsed before anything is read, so a bad N fails without touching the
    // device.
    auto n = parseInteger("N", args[0]);
    if (!n.ok()) return n.error();
    // With only N the step returns the XML text the driver gives back, unchanged.
    if (args.size() == 1) {
        return DeviceStep([n = n.value()](Driver& d) { return asText(d.GetDocumentXMLFromFN(n)); });
    }
    // Any second argument other than --readable is refused here, before a device step exists.
    if (args[1] != "--readable") return Error("doc: неизвестный параметр " + args[1] + " (есть: --readable)");
    return DeviceStep([n = n.value()](Driver& d) -> Result<std::string> {
        // The readable form reads the XML, parses it with readDocument, then formats it; the first
        // failure of reading or parsing is returned as the step's error.
        auto xml = d.GetDocumentXMLFromFN(n);
        if (!xml.ok()) return xml.error();
        auto doc = app::readDocument(xml.value());
        if (!doc.ok()) return doc.error();
        return app::readableText(doc.value());
    });
}

const std::vector<Item>& getItems() {
    // A function-local static is built once on the first call, and every call returns a reference
    // to that same vector.
    static const std::vector<Item> items{
        {"model", "", 0, 0, always([](Driver& d) { return asText(d.GetModel()); })},
        {"version", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetVersion()); })},
        {"datetime", "", 0, 0, always([](Driver& d) -> Result<std::string> {
             // The date and time is formatted by formatDeviceDateTime rather than printed as JSON.
             auto value = d.GetDateTime();
             if (!value.ok()) return value.error();
             return driver::formatDeviceDateTime(value.value());
         })},
        {"cashier", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetCashier()); })},
        {"printer", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetPrinterSettings()); })},
        {"drawer", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetMoneyDrawerSettings()); })},
        {"com", "", 0, 0, always([](Driver& d) { return asText(d.GetComSettings()); })},
        {"header", "N", 1, 1, withNumber([](Driver& d, int64_t n) { return asJsonText(d.GetHeader(n)); })},
        {"lan", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetLanSettings()); })},
        {"ofd", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetOfdSettings()); })},
        {"oism", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetOismSettings()); })},
        {"okp", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetOkpSettings()); })},
        {"tax", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetTaxRates()); })},
        {"reg", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetRegistrationData()); })},
        {"shift", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetShiftStatus()); })},
        {"totals", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetShiftTotals()); })},
        {"fn", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetFnStatus()); })},
        {"ofd-status", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetOfdExchangeStatus()); })},
        {"marking", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetMarkingStatus()); })},
        {"power", "", 0, 0, always([](Driver& d) { return asText(d.GetPowerStatus()); })},
        {"power-flag", "", 0, 0, always([](Driver& d) { return asText(d.GetPowerFlag()); })},
        {"timezone", "", 0, 0, always([](Driver& d) { return asText(d.GetTimezone()); })},
        {"options", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetOptions()); })},
        {"fiscal-info", "", 0, 0, always([](Driver& d) { return asJsonText(d.GetFiscalInfo()); })},
        {"doc-type", "", 0, 0, always([](Driver& d) { return asText(d.GetCurrentDocumentType()); })},
        {"doc", "N [--readable]", 1, 2, documentItem},
        {"ofd-message", "", 0, 0, always([](Driver& d) -> Result<std::string> {
             // The bytes read are shown as uppercase hexadecimal text.
             auto message = d.OfdReadFullDocument();
             if (!message.ok()) return message.error();
             return driver::toHexUpper(message.value());
         })},
    };
    return items;
}

}  // namespace

Command getCommand() {
    // The family's name, usage line, description and item table are handed to familyCommand, which
    // dispatches to the item named on the command line.
    return familyCommand({"get", "ЭЛЕМЕНТ [N]", "прочитать с устройства (записи — JSON)", getItems()});
}

}  // namespace ts::cli
