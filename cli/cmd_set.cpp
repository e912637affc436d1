// set ITEM ARGS: one setting written to the device. A settings record given
// as JSON changes only the keys it names: the other fields keep the values
// read from the device just before, so a partial record cannot zero the rest
// (a LAN record without MASK would otherwise cut the device off the network).
// After writing, the item is read back and what the device holds now is
// printed, as `get ITEM` would print it.
#include <climits>
#include <iostream>

#include "cli/commands.h"
#include "cli/item_family.h"
#include "driver/date_time_text.h"
#include "driver/text_encoding.h"

namespace ts::cli {
namespace {

using driver::Driver;
using Args = std::vector<std::string>;
using Prepare = std::function<Result<DeviceStep>(const Args&)>;
using ReadBack = std::function<Result<std::string>(Driver&)>;

// "Записано. На ККТ сейчас: 5", a record on the lines after the colon.
std::string nowOnRegister(const std::string& value) {
    // A single-line value follows the colon on the same line. A multi-line one, such as a record,
    // starts on the next line so its first line is not shifted.
    const char* lead = "Записано. На ККТ сейчас:";
    return value.find('\n') == std::string::npos ? std::string(lead) + " " + value : std::string(lead) + "\n" + value;
}

// The write, then the value read back. A value that cannot be read back is a
// warning: the write itself succeeded.
DeviceStep writes(std::function<Error(Driver&)> write, ReadBack readBack) {
    // The returned step holds copies of both functions. readBack runs only after write returned no
    // error.
    return [write, readBack](Driver& d) -> Result<std::string> {
        if (Error err = write(d)) return err;
        auto now = readBack(d);
        if (!now.ok()) {
            // The warning goes straight to std::cerr, and the step still succeeds with a bare
            // "Записано.", because the device already took the write.
            std::cerr << "Предупреждение: значение на ККТ прочитать не удалось: " << now.error().message() << std::endl;
            return std::string("Записано.");
        }
        return nowOnRegister(now.value());
    };
}

Result<std::string> dateTimeText(Driver& d) {
    auto value = d.GetDateTime();
    if (!value.ok()) return value.error();
    return driver::formatDeviceDateTime(value.value());
}

// An item with integer arguments, each checked against its range.
struct IntArg {
    // what names the argument in error messages; lowest and highest are the range passed to
    // parseIntegerIn.
    const char* what;
    int64_t lowest, highest;
};
Prepare withIntegers(std::vector<IntArg> specs, std::function<Error(Driver&, const std::vector<int64_t>&)> write,
                     ReadBack readBack) {
    // Arguments are taken by position, one per spec. In setItems, each withIntegers item's minimum
    // argument count equals its number of specs.
    return [specs, write, readBack](const Args& args) -> Result<DeviceStep> {
        std::vector<int64_t> values;
        // Every value is parsed before the device is touched, so one bad value stops the whole
        // item. For example, option 12 5 fails on N, whose range is 0 to 9.
        for (size_t i = 0; i < specs.size(); ++i) {
            auto v = parseIntegerIn(specs[i].what, args[i], specs[i].lowest, specs[i].highest);
            if (!v.ok()) return v.error();
            values.push_back(v.value());
        }
        // values is captured by copy, so the step stays valid after this lambda returns.
        return writes([write, values](Driver& d) { return write(d, values); }, readBack);
    };
}

// A settings record in JSON, laid over the device's current one.
template <class T>
Prepare mergedRecord(const char* what, std::function<Result<T>(Driver&)> read,
                     std::function<Error(Driver&, const T&)> write) {
    return [what, read, write](const Args& args) -> Result<DeviceStep> {
        // The argument alone must already convert to T before anything is read from the device, so
        // a bad type fails before connecting.
        auto input = parseJson(what, args[0]);
        if (!input.ok()) return input.error();
        auto checked = recordArgument<T>(what, input.value());
        if (!checked.ok()) return checked.error();
        return writes(
            [what, read, write, changes = input.value()](Driver& d) -> Error {
                auto current = read(d);
                if (!current.ok()) return current.error();
                nlohmann::json merged = current.value();
                // update replaces top-level keys only. A nested object in changes replaces the
                // whole nested object: {"A":{"x":1}} laid over {"A":{"x":0,"y":2}} leaves A as
                // {"x":1}.
                merged.update(changes);
                // The merged record is converted again, so a change that passes alone but not
                // together with the device's other fields is refused before the write.
                auto record = recordArgument<T>(what, merged);
                if (!record.ok()) return record.error();
                return write(d, record.value());
            },
            [read](Driver& d) { return asJsonText(read(d)); });
    };
}

Result<DeviceStep> prepareHeader(const Args& args) {
    // The header number is not range-checked here; the line count is capped at kMaxHeaderLines
    // before any line is converted.
    auto header = parseInteger("N", args[0]);
    if (!header.ok()) return header.error();
    auto input = parseJson("строки", args[1]);
    if (!input.ok()) return input.error();
    if (!input.value().is_array()) return Error("строки: ожидается список JSON [{\"Text\":…,\"Format\":…}]");
    if (input.value().size() > driver::kMaxHeaderLines) {
        return Error("строки: в заголовке не более " + std::to_string(driver::kMaxHeaderLines) + " строк");
    }
    std::vector<driver::ClicheLineData> lines;
    for (size_t i = 0; i < input.value().size(); ++i) {
        // Lines are named in errors by their zero-based index, so the first line is "строка 0".
        auto line = recordArgument<driver::ClicheLineData>("строка " + std::to_string(i), input.value()[i]);
        if (!line.ok()) return line.error();
        lines.push_back(line.value());
    }
    const int64_t n = header.value();
    // The read-back shows the whole header N, not only the lines that changed.
    return writes([n, lines](Driver& d) { return d.SetHeader(n, lines); },
                  [n](Driver& d) { return asJsonText(d.GetHeader(n)); });
}

Result<DeviceStep> prepareHeaderLine(const Args& args) {
    auto header = parseInteger("N", args[0]);
    if (!header.ok()) return header.error();
    // Line numbers run from 0 to 9. The optional fourth argument is the format, which is empty
    // when omitted.
    auto line = parseIntegerIn("СТРОКА", args[1], 0, 9);
    if (!line.ok()) return line.error();
    const std::string text = args[2], format = args.size() > 3 ? args[3] : "";
    const int64_t n = header.value();
    return writes([n, l = line.value(), text, format](Driver& d) { return d.SetHeaderLine(n, l, text, format); },
                  [n](Driver& d) { return asJsonText(d.GetHeader(n)); });
}

Result<DeviceStep> prepareDateTime(const Args& args) {
    auto value = driver::parseDeviceDateTime(args[0]);
    // Any parse failure is replaced by one message showing the expected form; the parser's own
    // error is dropped.
    if (!value.ok()) return Error("дата и время: ожидается ГГГГ-ММ-ДДTЧЧ:ММ:СС, получено \"" + args[0] + "\"");
    // If the clock cannot be read back, dateTimeText returns the device's error, and writes turns
    // it into a warning.
    return writes([v = value.value()](Driver& d) { return d.SetDateTime(v); }, dateTimeText);
}

Result<DeviceStep> prepareCashier(const Args& args) {
    // The INN is optional and is sent empty when omitted.
    const std::string name = args[0], inn = args.size() > 1 ? args[1] : "";
    return writes([name, inn](Driver& d) { return d.SetCashier(name, inn); },
                  [](Driver& d) { return asJsonText(d.GetCashier()); });
}

Result<DeviceStep> prepareReceipt(const Args& args) {
    // A receipt that decodes to zero bytes is refused, so an empty receipt never reaches the
    // device.
    auto receipt = driver::fromHex(args[0]);
    if (!receipt.ok()) return Error::wrap("квитанция HEX", receipt.error());
    if (receipt.value().empty()) return Error("квитанция HEX: пустая квитанция");
    // What a receipt changes: the documents the OFD has not yet confirmed.
    return writes([r = receipt.value()](Driver& d) { return d.OfdLoadReceipt(r); },
                  [](Driver& d) { return asJsonText(d.GetOfdExchangeStatus()); });
}

const std::vector<Item>& setItems() {
    using namespace driver;
    // The table is built once, on first call. Each entry gives the item name, its argument hint,
    // the minimum and maximum argument counts, and the step that prepares the write.
    static const std::vector<Item> items{
        {"timezone", "N", 1, 1,
         withIntegers(
             {{"N", INT32_MIN, INT32_MAX}}, [](Driver& d, const auto& v) { return d.SetTimezone(v[0]); },
             [](Driver& d) { return asText(d.GetTimezone()); })},
        {"datetime", "ГГГГ-ММ-ДДTЧЧ:ММ:СС", 1, 1, prepareDateTime},
        {"cashier", "ИМЯ [ИНН]", 1, 2, prepareCashier},
        {"com", "СКОРОСТЬ", 1, 1,
         withIntegers(
             {{"СКОРОСТЬ", 1, INT32_MAX}},
             [](Driver& d, const auto& v) { return d.SetComSettings(static_cast<int32_t>(v[0])); },
             [](Driver& d) { return asText(d.GetComSettings()); })},
        {"printer", "JSON", 1, 1,
         mergedRecord<PrinterSettings>(
             "printer", [](Driver& d) { return d.GetPrinterSettings(); },
             [](Driver& d, const PrinterSettings& s) { return d.SetPrinterSettings(s); })},
        {"drawer", "JSON", 1, 1,
         mergedRecord<DrawerSettings>(
             "drawer", [](Driver& d) { return d.GetMoneyDrawerSettings(); },
             [](Driver& d, const DrawerSettings& s) { return d.SetMoneyDrawerSettings(s); })},
        {"header", "N JSON-СПИСОК", 2, 2, prepareHeader},
        {"header-line", "N СТРОКА ТЕКСТ [ФОРМАТ]", 3, 4, prepareHeaderLine},
        {"lan", "JSON", 1, 1,
         mergedRecord<LanSettings>(
             "lan", [](Driver& d) { return d.GetLanSettings(); },
             [](Driver& d, const LanSettings& s) { return d.SetLanSettings(s); })},
        {"ofd", "JSON", 1, 1,
         mergedRecord<OfdSettings>(
             "ofd", [](Driver& d) { return d.GetOfdSettings(); },
             [](Driver& d, const OfdSettings& s) { return d.SetOfdSettings(s); })},
        {"oism", "JSON", 1, 1,
         mergedRecord<OismSettings>(
             "oism", [](Driver& d) { return d.GetOismSettings(); },
             [](Driver& d, const OismSettings& s) {
                 return d.SetOismSettings({s.Addr, "", s.Port});
             })},
        {"okp", "JSON", 1, 1,
         mergedRecord<ServerSettings>(
             "okp", [](Driver& d) { return d.GetOkpSettings(); },
             [](Driver& d, const ServerSettings& s) { return d.SetOkpSettings(s); })},
        {"option", "N ЗНАЧЕНИЕ", 2, 2,
         withIntegers(
             {{"N", 0, 9}, {"ЗНАЧЕНИЕ", INT64_MIN, INT64_MAX}},
             [](Driver& d, const auto& v) { return d.SetOption(v[0], v[1]); },
             [](Driver& d) { return asJsonText(d.GetOptions()); })},
        {"power", "ЗНАЧЕНИЕ", 1, 1,
         withIntegers(
             {{"ЗНАЧЕНИЕ", INT64_MIN, INT64_MAX}}, [](Driver& d, const auto& v) { return d.SetPowerFlag(v[0]); },
             [](Driver& d) { return asText(d.GetPowerFlag()); })},
        {"ofd-receipt", "HEX", 1, 1, prepareReceipt},
        {"factory-reset", "", 0, 0, always([](Driver& d) -> Result<std::string> {
             // factory-reset reads nothing back; it prints a fixed line once TechReset returns no
             // error.
             if (Error err = d.TechReset()) return err;
             return std::string("Технологическое обнуление выполнено.");
         })},
    };
    return items;
}

}  // namespace

// The description tells the user that JSON changes only the fields it names, which is the merge
// that mergedRecord performs.
Command setCommand() {
    return familyCommand(
        {"set", "ЭЛЕМЕНТ АРГУМЕНТЫ", "записать настройку (JSON меняет только указанные поля)", setItems()});
}

}  // namespace ts::cli
