/*
 * Builds the simulated FN's fiscal documents and reads them back. fileDocument numbers a document
 * from fn.lastFd and places its bytes right after the previous document's in the archive's byte
 * space. It also writes the XML and its encoded bytes and queues the number as unsent;
 * issueDocument adds the printed form on top of that. findDocument and readArchive rely on the
 * order fileDocument creates: documents sorted by number and by offset, each starting where the
 * previous one ends. ofdDocumentOf and ofdMessageFor turn an archived document into what goes to
 * the OFD, and installFreshFn resets all of this for a new FN.
 */
#include "sim/fiscal_documents.h"

#include <algorithm>

#include "common/text.h"
#include "driver/text_encoding.h"
#include "ofdclient/protocol.h"

namespace ts::sim {
namespace {

// Offset of the first document in the archive's byte space.
constexpr uint64_t kArchiveStart = 0x10000;

struct DocumentTitle {
    int64_t type;
    const char* title;
};

constexpr DocumentTitle kTitles[] = {
    {kDocRegistration, "ОТЧЕТ О РЕГИСТРАЦИИ"},
    {kDocReregistration, "ОТЧЕТ ОБ ИЗМ. ПАРАМЕТРОВ РЕГИСТРАЦИИ"},
    {kDocShiftOpen, "ОТЧЕТ ОБ ОТКРЫТИИ СМЕНЫ"},
    {kDocShiftClose, "ОТЧЕТ О ЗАКРЫТИИ СМЕНЫ"},
    {kDocReceipt, "КАССОВЫЙ ЧЕК"},
    {kDocCorrection, "КАССОВЫЙ ЧЕК КОРРЕКЦИИ"},
    {kDocArchiveClose, "ОТЧЕТ О ЗАКРЫТИИ ФН"},
};

// Any type missing from kTitles gets the generic title.
std::string titleOf(int64_t type) {
    for (const auto& t : kTitles) {
        if (t.type == type) return t.title;
    }
    return "ФИСКАЛЬНЫЙ ДОКУМЕНТ";
}

// Ten digits that depend on the FN, the number and the time, like a real sign.
std::string fiscalSign(const std::string& fn, int64_t number, int64_t wall) {
    // Mixes each byte of "fn:number:time" into a 64-bit value by XOR then multiply, keeps the last
    // ten decimal digits and left-pads them with zeros. The same FN, number and time therefore
    // always give the same sign, and a remainder of 42 prints as 0000000042.
    uint64_t h = 1469598103934665603ULL;
    const std::string seed = fn + ":" + std::to_string(number) + ":" + std::to_string(wall);
    for (unsigned char c : seed) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    std::string digits = std::to_string(h % 10000000000ULL);
    return std::string(10 - digits.size(), '0') + digits;
}

std::vector<std::string> headerLines(const RegisterState& state, int header) {
    std::vector<std::string> lines;
    // header is 1-based: issueDocument prints header 1 above the title and header 3 at the bottom.
    // Lines with empty text are dropped.
    for (const HeaderLine& l : state.headers[static_cast<size_t>(header - 1)]) {
        if (!l.text.empty()) lines.push_back(paperClicheLine(l.text, l.form));
    }
    return lines;
}

// Little-endian: 0x1234 is pushed as 34 12.
void putU16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

// Writes the tag, then the length, each as u16 LE, then the value bytes. Tag 1040 with a four-byte
// value starts 10 04 04 00.
void putTlv(std::vector<uint8_t>& out, uint16_t tag, const std::vector<uint8_t>& value) {
    putU16(out, tag);
    putU16(out, static_cast<uint16_t>(value.size()));
    out.insert(out.end(), value.begin(), value.end());
}

// Keeps only the low four bytes, little-endian.
std::vector<uint8_t> u32(uint64_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}


// Maps the FN's FFD code to the version text for the message header; any other code, the empty one
// included, gives "1.0".
std::string ffdVersionText(const std::string& ffd) {
    if (ffd == "2") return "1.05";
    if (ffd == "3") return "1.1";
    if (ffd == "4") return "1.2";
    return "1.0";
}

}  // namespace

// The number comes from pre-incrementing fn.lastFd, so a fresh FN (lastFd 0) files number 1 first.
ArchiveDocument& fileDocument(Device& device, int64_t type, const std::vector<DocumentRow>& rows, int64_t wallTime) {
    RegisterState& s = device.state;
    ArchiveDocument doc;
    doc.number = ++s.fn.lastFd;
    doc.type = type;
    doc.wallTime = wallTime;
    doc.fiscalSign = fiscalSign(s.fn.serial, doc.number, doc.wallTime);
    // The first document sits at kArchiveStart; each later one sits at the previous offset plus
    // the previous document's stored size. E.g. a previous document at 0x10000 with 300 bytes puts
    // this one at 0x1012C.
    doc.offset = s.archive.empty() ? kArchiveStart : s.archive.back().offset + archiveBytesOf(s.archive.back()).size();
    // Stamp, number, FN and sign come first; after them come only the rows that have a tag, in the
    // order given.
    doc.xml = "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n<DOC TYPE='" + std::to_string(type) + "'>" +
              textElement("T1012", documentStamp(doc.wallTime)) + textElement("T1040", std::to_string(doc.number)) +
              textElement("T1041", s.fn.serial) + textElement("T1077", doc.fiscalSign);
    for (const DocumentRow& r : rows) {
        if (!r.tag.empty()) doc.xml += textElement("T" + r.tag, r.value);
    }
    doc.xml += "</DOC>";
    // Encoded before the push, so the stored size already exists when the next document computes
    // its offset.
    storeDocumentBytes(doc);
    s.archive.push_back(std::move(doc));
    // Every filed document joins the unsent queue, whether it was issued singly or filed as part
    // of an archive made in one go.
    s.unsent.push_back(s.archive.back().number);
    return s.archive.back();
}

// Printed order: header 1, title, labelled rows, register and FN serials, FD number, sign, time,
// header 3. The whole form is assigned to session.pendingPrint, overwriting any form not yet
// printed.
const ArchiveDocument& issueDocument(Device& device, int64_t type, const std::vector<DocumentRow>& rows) {
    ArchiveDocument& doc = fileDocument(device, type, rows, device.now());
    const RegisterState& s = device.state;
    doc.paper = headerLines(s, 1);
    doc.paper.push_back(paperCentered(titleOf(type)));
    for (const DocumentRow& r : rows) {
        if (!r.label.empty()) doc.paper.push_back(paperRow(r.label, r.value));
    }
    doc.paper.push_back(paperRow("ЗН ККТ", s.identity.serial));
    doc.paper.push_back(paperRow("ФН", s.fn.serial));
    doc.paper.push_back(paperRow("ФД", std::to_string(doc.number)));
    doc.paper.push_back(paperRow("ФП", doc.fiscalSign));
    doc.paper.push_back(paperRow("", paperStamp(doc.wallTime)));
    for (std::string& l : headerLines(s, 3)) doc.paper.push_back(std::move(l));
    device.session.pendingPrint = doc.paper;
    return doc;
}

const ArchiveDocument* findDocument(const RegisterState& state, int64_t number) {
    const auto& archive = state.archive;
    // A number below the first archived one, or any number in an empty archive, gives nullptr.
    if (archive.empty() || number < archive.front().number) return nullptr;
    // Numbered one after another: the number says where it lies.
    const auto index = static_cast<uint64_t>(number - archive.front().number);
    // E.g. with first number 5, asking for 8 tries index 3 directly.
    if (index < archive.size() && archive[index].number == number) return &archive[index];
    // A state file written by hand may skip numbers: the archive is still in order.
    auto doc = std::lower_bound(archive.begin(), archive.end(), number,
                                [](const ArchiveDocument& d, int64_t n) { return d.number < n; });
    return doc != archive.end() && doc->number == number ? &*doc : nullptr;
}

const std::vector<uint8_t>& archiveBytesOf(const ArchiveDocument& doc) { return doc.stored; }

void storeDocumentBytes(ArchiveDocument& doc) {
    // If the Windows-1251 encoding fails, the XML's own bytes are stored unchanged.
    doc.stored = driver::encodeCP1251(doc.xml).valueOr(Bytes(doc.xml.begin(), doc.xml.end()));
}

// Collects the bytes in [offset, offset+length) across document boundaries. Anything short of the
// full range gives the error, e.g. an offset below kArchiveStart or past the last document's end.
// A length of 0 returns an empty vector.
Result<std::vector<uint8_t>> readArchive(const RegisterState& state, uint64_t offset, int64_t length) {
    std::vector<uint8_t> out;
    uint64_t at = offset;
    const uint64_t end = offset + static_cast<uint64_t>(length);
    // Documents lie one after the other: start at the last one beginning at
    // or before the offset.
    auto doc = std::upper_bound(state.archive.begin(), state.archive.end(), offset,
                                [](uint64_t o, const ArchiveDocument& d) { return o < d.offset; });
    // For an offset before the first document, doc stays at begin, whose offset lies past `at`, so
    // the loop does nothing.
    if (doc != state.archive.begin()) --doc;
    // The doc->offset <= at condition stops at any byte gap between documents, and that gap then
    // shows up as at != end.
    for (; doc != state.archive.end() && at < end && doc->offset <= at; ++doc) {
        const std::vector<uint8_t>& bytes = archiveBytesOf(*doc);
        const uint64_t docEnd = doc->offset + bytes.size();
        if (at >= docEnd) continue;
        // Takes bytes up to this document's end or the range's end, whichever comes first. E.g. at
        // 0x10010, in a 0x100-byte document at 0x10000 with end 0x10200, it takes 0xF0 bytes and
        // moves on to the next document.
        const uint64_t take = std::min(end, docEnd) - at;
        const auto from = bytes.begin() + static_cast<long>(at - doc->offset);
        out.insert(out.end(), from, from + static_cast<long>(take));
        at += take;
    }
    if (at != end) return Error("нет данных");
    return out;
}

// One STLV of the document's type holding the number (1040), the time (1012),
// the FN (1041) and the sign (1077).
std::vector<uint8_t> ofdDocumentOf(const ArchiveDocument& doc, const FnState& fn) {
    std::vector<uint8_t> inner;
    putTlv(inner, 1040, u32(static_cast<uint64_t>(doc.number)));
    putTlv(inner, 1012, u32(static_cast<uint64_t>(doc.wallTime)));
    putTlv(inner, 1041, std::vector<uint8_t>(fn.serial.begin(), fn.serial.end()));
    // The sign is ten decimal digits and may exceed 32 bits, so only its low 32 bits are kept:
    // "4294967297" becomes 1. A sign that does not parse gives 0.
    putTlv(inner, 1077, u32(decimalValue<uint64_t>(doc.fiscalSign).value_or(0) & 0xFFFFFFFFULL));
    std::vector<uint8_t> out;
    // The outer tag is the document type, so the four fields become one STLV; identifyDocument
    // finds 1040 one level inside it.
    putTlv(out, static_cast<uint16_t>(doc.type), inner);
    return out;
}

std::vector<uint8_t> ofdMessageFor(const ArchiveDocument& doc, const FnState& fn) {
    std::vector<uint8_t> tlv = ofdDocumentOf(doc, fn);
    // Documents with an even number go out as the bare document.
    if (doc.number % 2 == 0) return tlv;
    ofd::ContainerHeader container = ofd::CreateContainerHeader();
    auto body = ofd::SerializeContainer(container, tlv);
    // If the container cannot be built, the bare document is returned, as it is when the header
    // fails below.
    if (!body.ok()) return tlv;
    auto header = ofd::CreateMessageHeader(fn.serial, ffdVersionText(fn.ffd), ofd::kDocumentFlags, body.value().size());
    if (!header.ok()) return tlv;  // an FN number the format cannot carry: only the bare document
    return ofd::SerializeMessage(header.value(), body.value());
}

// Resets only the FN's fields, the archive, the unsent queue, the shift and the session's pending
// OFD message and receipt; the register's identity and headers are left as they are. Validity is
// set to 36 months after the device's current time.
void installFreshFn(Device& device, std::string serial) {
    RegisterState& s = device.state;
    s.fn.serial = std::move(serial);
    s.fn.phase = kPhaseReady;
    s.fn.lastFd = 0;
    s.fn.flags = 0;
    s.fn.valid = deviceDate(addMonths(device.now(), 36));
    s.archive.clear();
    s.unsent.clear();
    s.shift = ShiftState{};
    device.session.ofdMessage.reset();
    device.session.receipt.reset();
}

}  // namespace ts::sim
