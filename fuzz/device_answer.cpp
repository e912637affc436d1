// Device answers as a hostile register could send them: every answer record,
// the error answer, the end-of-answer test, the Windows-1251 boundary and the
// texts decoded out of answers (hex data, dates).
#include <algorithm>
#include <cctype>

#include "driver/answer_end.h"
#include "driver/answer_records.h"
#include "driver/command_support.h"
#include "driver/date_time_text.h"
#include "driver/device_errors.h"
#include "driver/orvek_driver.h"
#include "driver/tcp_exchange.h"
#include "driver/text_encoding.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/xml_root.h"

namespace {

using namespace ts::driver;
using ts::Result;
using ts::fuzz::check;

// Echoed device texts are cut, so an error message stays short whatever the
// answer: four echoes of 200 characters of at most 4 bytes, and the words.
constexpr size_t kErrorTextLimit = 4096;

template <class... Records>
void decodeEvery(const Bytes& answer) {
    (static_cast<void>(decodeRecord<Records>(answer)), ...);
}

// Every byte but 0x98 has a character in Windows-1251 and back.
void checkEncodingRoundTrips(const Bytes& bytes, const std::string& text) {
    Result<std::string> utf8 = toUTF8(bytes);
    const bool mappable = std::find(bytes.begin(), bytes.end(), 0x98) == bytes.end();
    check(utf8.ok() || !mappable, "Windows-1251 without 0x98 failed to convert: " + utf8.error().message());
    if (utf8.ok() && mappable) {
        Result<Bytes> back = encodeCP1251(utf8.value());
        check(back.ok() && back.value() == bytes, "Windows-1251 -> UTF-8 -> Windows-1251 changed the bytes");
    }
    Result<Bytes> encoded = encodeCP1251(text);
    if (encoded.ok()) {
        Result<std::string> again = toUTF8(encoded.value());
        check(again.ok() && again.value() == text, "UTF-8 -> Windows-1251 -> UTF-8 changed the text");
    }
    check(utf8CharCount(text) <= text.size(), "more characters than bytes");
}

// The TCP link feeds the tracker each read as it comes.
void checkAnswerEnd(const Bytes& answer, const std::string& text) {
    RootTracker whole;
    whole.feed(answer.data(), answer.size());
    RootTracker bytewise;
    ts::fuzz::checkRootEnd(
        text, whole.rootClosed(),
        [&bytewise](char c) {
            const auto byte = static_cast<uint8_t>(c);
            bytewise.feed(&byte, 1);
            return bytewise.rootClosed();
        },
        "the link's answer tracker");
    check(!answerComplete(answer) || whole.rootClosed(), "an answer complete with its root open");
}

void checkHex(const std::string& text) {
    Result<Bytes> decoded = fromHex(text);
    if (!decoded.ok()) return;
    std::string upper = text;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    check(toHexUpper(decoded.value()) == upper, "hex text does not read back");
}

void checkDateTime(const std::string& text) {
    Result<DateTime> value = parseDeviceDateTime(text);
    if (!value.ok()) return;
    Result<DateTime> again = parseDeviceDateTime(formatDeviceDateTime(value.value()));
    check(again.ok() && again.value() == value.value(), "a device date does not read back: " + text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const Bytes answer(data, data + size);
    const std::string text = ts::fuzz::inputText(data, size);

    decodeEvery<VersionInfo, CashierInfo, FnStatus, ShiftOfdInfo, ShiftStatus, CountTotal, CashTotal,
                ShiftTotals, OfdExchangeStatus, MarkingStatus, TaxRates, DeviceOptions, OfdSettings,
                LanSettings, PrinterSettings, DrawerSettings, ServerSettings, OismSettings, RegResponse,
                CloseFnResult, RegData, ModelResp, DateTimeResp, ComResp, PowerResp, TimezoneResp, HeaderLine,
                HeaderResp, OfdBeginResp, HexBlockResp, DocLocationResp, DocTypeResp>(answer);
    const ts::Error error = parseError(answer);
    check(error.failed(), "an answer read as a device error gave no error");
    check(error.message().size() <= kErrorTextLimit,
          "a device error text of " + std::to_string(error.message().size()) + " bytes");
    check(echoText(text).size() <= kEchoChars * 4 + 64, "an echoed text was not cut");
    checkAnswerEnd(answer, text);

    checkEncodingRoundTrips(answer, text);
    checkHex(text);
    checkDateTime(text);
    (void)ExtractDocDateTime(text);
    (void)escapeXMLText(text);
    return 0;
}
