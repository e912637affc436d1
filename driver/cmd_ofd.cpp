// Reading the fiscal storage: the message waiting for the OFD, the OFD's
// receipt, and archive documents by number.
#include <algorithm>
#include <array>
#include <cstdint>

#include "common/text.h"
#include "driver/command_support.h"
#include "driver/date_time_text.h"
#include "driver/orvek_driver.h"
#include "driver/text_encoding.h"

namespace ts::driver {
namespace {

// The most bytes one OFD read may ask for; longer requests are cut down to it.
constexpr int64_t kOfdBlockLimit = 1000;
// The fixed size of each archive read. Only the last block of a document may be shorter.
constexpr int64_t kArchiveBlockSize = 512;
// An FN–OFD message: a 30-byte header and a body of at most 65535 bytes.
constexpr int64_t kMaxOfdMessageSize = 65535 + 30;
// An archive document is the XML text of one fiscal document, whose TLV form
// fits an FN–OFD message; as text each field costs a few times its TLV bytes
// (a 4-byte tag header becomes "<T1234></T1234>"). Sixteen times the largest
// message leaves room for any rendering and bounds a lying device to 2048
// block reads.
constexpr int64_t kMaxArchiveDocumentSize = int64_t{1} << 20;

// Reads the OFFSET text in base 16. Both the out-of-range error and the invalid-number error echo
// the text they were given.
Result<uint64_t> parseHexOffset(const std::string& text) {
    uint64_t value = 0;
    const NumberStatus status = parseInteger(text, value, {}, 16);
    if (status == NumberStatus::OutOfRange) return Error("hex number out of range: \"" + echoText(text) + "\"");
    if (status != NumberStatus::Ok) return Error("invalid hex number: \"" + echoText(text) + "\"");
    return value;
}

// The text of the first <T1012>…</T1012> element with no markup inside.
std::optional<std::string> findDocDateTime(const std::string& xmlText) {
    static constexpr std::string_view kOpen = "<T1012>";
    static constexpr std::string_view kClose = "</T1012>";
    for (size_t start = xmlText.find(kOpen); start != std::string::npos;
         start = xmlText.find(kOpen, start + 1)) {
        const size_t textStart = start + kOpen.size();
        const size_t textEnd = xmlText.find('<', textStart);
        // With no '<' after the tag, there can be no close tag further on, so the search stops.
        if (textEnd == std::string::npos) return std::nullopt;
        if (xmlText.compare(textEnd, kClose.size(), kClose) == 0) {
            return xmlText.substr(textStart, textEnd - textStart);
        }
    }
    return std::nullopt;
}

// Pads with zeros on the left up to the width, and leaves a longer text as it is. For example, (7,
// 2) gives "07" and (123, 2) gives "123".
std::string padded(int v, size_t width) {
    std::string text = std::to_string(v);
    return text.size() < width ? std::string(width - text.size(), '0') + text : text;
}

}  // namespace

// Opens a read of the message waiting for the OFD on the device and returns the length the device
// reports. OfdReadFullDocument relies on that length to plan its block reads.
Result<int64_t> OrvekDriver::OfdBeginRead() {
    Result<Bytes> answer = sendCommand("<Do OFD='BEGIN'/>");
    if (!answer.ok()) return Error::wrap("ошибка начала чтения документа ОФД", answer.error());
    auto resp = decodeRecord<OfdBeginResp>(answer.value());
    if (!resp.ok()) return Error::wrap("ошибка разбора ответа на начало чтения документа ОФД", resp.error());
    return resp.value().Length;
}

Result<OfdBlock> OrvekDriver::OfdReadBlock(int64_t offset, int64_t length) {
    // A request for 2500 bytes is sent as 1000; the caller learns how far it got from the Length
    // of the answer.
    const int64_t capped = std::min(length, kOfdBlockLimit);
    Result<Bytes> answer = sendCommand(
        formatArgs("<Do OFD='READ' OFFSET='%d' LENGTH='%d'/>", {dec(offset), dec(capped)}));
    if (!answer.ok()) {
        return Error::wrap("ошибка чтения блока документа ОФД (смещение " + dec(offset) + ", длина " + dec(capped) + ")",
                           answer.error());
    }
    auto resp = decodeRecord<HexBlockResp>(answer.value());
    if (!resp.ok()) return Error::wrap("ошибка разбора ответа на чтение блока документа ОФД", resp.error());
    Result<Bytes> data = fromHex(resp.value().Data);
    if (!data.ok()) return Error::wrap("ошибка декодирования шестнадцатеричных данных документа ОФД", data.error());
    return OfdBlock{std::move(data.value()), resp.value().Length};
}

Error OrvekDriver::OfdEndRead() {
    return withContext("ошибка завершения чтения документа ОФД", sendOnly(*this, "<Do OFD='END'/>"));
}

Error OrvekDriver::OfdCancelRead() {
    return withContext("ошибка отмены чтения документа ОФД", sendOnly(*this, "<Do OFD='CANCEL'/>"));
}

Error OrvekDriver::OfdLoadReceipt(const Bytes& receipt) {
    // LENGTH counts the receipt's raw bytes, not the hex digits, which are upper-case here.
    return withContext("ошибка записи квитанции ОФД",
                       sendOnly(*this, formatArgs("<DO OFD='LOAD' LENGTH='%d'>%s</DO>",
                                                   {dec(receipt.size()), toHexUpper(receipt)})));
}

// Runs the whole read in order: begin, blocks, end. Every path that fails after a successful begin
// ends the device's read, with END for the empty message and CANCEL for the rest.
Result<Bytes> OrvekDriver::OfdReadFullDocument() {
    Result<int64_t> length = OfdBeginRead();
    if (!length.ok()) return length.error();
    const int64_t total = length.value();
    if (total == 0) {
        (void)OfdEndRead();  // closes the device's read; the empty message is the error
        return Error("документ пуст или отсутствует");
    }
    if (total < 0 || total > kMaxOfdMessageSize) {
        (void)OfdCancelRead();  // no such message exists: read none of it
        return Error("недопустимая длина документа ОФД: " + dec(total) + " байт (сообщение ФН–ОФД не длиннее " +
                     dec(kMaxOfdMessageSize) + " байт)");
    }

    Bytes message;
    message.reserve(static_cast<size_t>(total));
    for (int64_t pos = 0; pos < total;) {
        // With a total of 2500 and a device that advances by 1000 each time, reads start at 0,
        // 1000 and 2000 with lengths 1000, 1000 and 500.
        Result<OfdBlock> block = OfdReadBlock(pos, std::min(total - pos, kOfdBlockLimit));
        if (!block.ok()) {
            (void)OfdCancelRead();  // the block's error is the one to report
            return block.error();
        }
        const Bytes& data = block.value().Data;
        // Written as a subtraction so the test cannot overflow. Because of it, the message never
        // grows past kMaxOfdMessageSize, whatever the device sends.
        if (data.size() > static_cast<size_t>(kMaxOfdMessageSize) - message.size()) {
            (void)OfdCancelRead();
            return Error("данные документа ОФД длиннее " + dec(kMaxOfdMessageSize) + " байт");
        }
        message.insert(message.end(), data.begin(), data.end());
        // The device says how far it got; a length that does not move forward
        // (0, or a negative one that would loop for ever) ends the message,
        // and one past the end ends it too.
        const int64_t advance = block.value().Length;
        if (advance <= 0) break;
        // From pos 2000 of a 2500-byte total, an advance of 700 moves to 2500 rather than 2700,
        // which ends the loop.
        pos = advance >= total - pos ? total : pos + advance;
    }

    // The read is ended only after the last block. If ending fails, that error replaces the data
    // that was gathered.
    if (Error err = OfdEndRead()) return err;
    return message;
}

Result<int64_t> OrvekDriver::GetCurrentDocumentType() {
    auto resp = queryRecord<DocTypeResp>(*this, "<GET DOC='0'/>");
    if (!resp.ok()) return resp.error();
    return resp.value().Type;
}

// Asks where the document lies, reads it in 512-byte blocks from that hex offset, converts the
// bytes to UTF-8 and adds an XML declaration.
Result<std::string> OrvekDriver::GetDocumentXMLFromFN(int64_t documentNumber) {
    Result<Bytes> answer = sendCommand(formatArgs("<GET DOC='X:%d'/>", {dec(documentNumber)}));
    if (!answer.ok()) return answer.error();
    auto location = decodeRecord<DocLocationResp>(answer.value());
    if (!location.ok()) return Error::wrap("ошибка парсинга информации о документе", location.error());
    Result<uint64_t> offset = parseHexOffset(location.value().Offset);
    if (!offset.ok()) return Error::wrap("ошибка разбора смещения документа (OFFSET) как шестнадцатеричного числа", offset.error());
    const int64_t length = location.value().Length;
    // Only the upper bound is checked. A zero or negative length skips the loop and passes an
    // empty buffer on to the conversion.
    if (length > kMaxArchiveDocumentSize) {
        return Error("длина документа " + dec(length) + " байт превышает предел " + dec(kMaxArchiveDocumentSize) +
                     " байт");
    }
    // Keeps position += blockSize below from wrapping past the largest 64-bit offset.
    if (length > 0 && offset.value() > UINT64_MAX - static_cast<uint64_t>(length)) {
        return Error(ts::format("документ выходит за пределы архива: смещение %X, длина %d", offset.value(), length));
    }

    Bytes document;
    if (length > 0) document.reserve(static_cast<size_t>(length));
    uint64_t position = offset.value();
    // Take a length of 1300 at OFFSET 1000 (hex): the reads go to 1000, 1200 and 1400 with lengths
    // 512, 512 and 276.
    for (int64_t remaining = length; remaining > 0;) {
        const int64_t blockSize = std::min(remaining, kArchiveBlockSize);
        Result<Bytes> blockAnswer = sendCommand(formatArgs(
            "<READ OFFSET='%X' LENGTH='%d'/>", {position, blockSize}));
        if (!blockAnswer.ok()) {
            return Error::wrap(ts::format("ошибка чтения блока архива (смещение %X, длина %d)", position, blockSize),
                               blockAnswer.error());
        }
        auto block = decodeRecord<HexBlockResp>(blockAnswer.value());
        if (!block.ok()) return Error::wrap("ошибка разбора блока архива", block.error());
        Result<Bytes> data = fromHex(block.value().Data);
        if (!data.ok()) return Error::wrap("ошибка декодирования шестнадцатеричных данных блока архива", data.error());
        const int64_t decoded = static_cast<int64_t>(data.value().size());
        // A block that decodes to more or fewer bytes than requested fails the whole document;
        // nothing is padded or trimmed.
        if (decoded != blockSize) {
            return Error("ожидалось " + dec(blockSize) + " байт, декодировано " + dec(decoded));
        }
        document.insert(document.end(), data.value().begin(), data.value().end());
        position += static_cast<uint64_t>(blockSize);
        remaining -= blockSize;
    }

    Result<std::string> text = toUTF8(document);
    if (!text.ok()) return Error::wrap("ошибка перекодировки документа XML в UTF-8", text.error());
    return withUtf8Declaration(std::move(text.value()));
}

std::optional<DateTime> parseDocDateTime(std::string_view text) {
    // Storages write the date either way round, with or without seconds.
    static constexpr std::array<std::string_view, 4> kForms = {
        "D-M-yTh:m", "D-M-yTh:m:s", "Y-M-DTh:m", "Y-M-DTh:m:s"};
    // The forms are tried in order, day-first before year-first and without seconds before with
    // them; the first that parses wins.
    for (std::string_view form : kForms) {
        if (auto v = parseDateTimeForm(text, form)) return v;
    }
    return std::nullopt;
}

Result<std::string> ExtractDocDateTime(const std::string& xmlText) {
    std::optional<std::string> captured = findDocDateTime(xmlText);
    if (!captured) return Error("тег T1012 не найден");
    // Rendered as two-digit day and month, a four-digit year and two-digit hour and minute, joined
    // as "DD.MM.YYYY hh:mm", with any seconds dropped.
    if (auto v = parseDocDateTime(*captured)) {
        return padded(v->Day, 2) + "." + padded(v->Month, 2) + "." + padded(v->Year, 4) + " " +
               padded(v->Hour, 2) + ":" + padded(v->Minute, 2);
    }
    // The error echoes the text of the first plain T1012 element, the one that could not be
    // parsed.
    return Error("не удалось распарсить дату-время: " + echoText(*captured));
}

}  // namespace ts::driver
