/*
 * Tests the driver's text layer: turning a register's ERROR answer into a message through its code
 * table, shortening long device text inside messages, Windows-1251 encoding and decoding, XML
 * escaping, hex conversion, decoding an answer into a struct through a declared mapping, and
 * building a serial frame. Answers are handed over as bytes, as from the wire, so cp1251 first
 * encodes the UTF-8 literals the way the register would send them. bytesOf passes text on
 * unconverted when its bytes are already what the test wants. Sample and its two mappingOf
 * specializations are the one shared piece, and the DecodeXML tests decode into them.
 */
#include <gtest/gtest.h>

#include "driver/device_errors.h"
#include "driver/serial_frame.h"
#include "driver/text_encoding.h"
#include "driver/xml_decode.h"

using namespace ts::driver;

namespace {

// Copies the string's bytes unchanged; used where the input is ASCII or must reach the decoder
// exactly as written.
Bytes bytesOf(const std::string& s) { return Bytes(s.begin(), s.end()); }
// Encodes a UTF-8 literal as the register would send it; the result's value is taken without a
// check, so each literal passed here must be encodable in Windows-1251.
Bytes cp1251(const std::string& utf8) { return encodeCP1251(utf8).value(); }

// One row: the raw answer and the exact message parseError must build from it.
struct ErrorCase {
    const char* answer;
    const char* message;
};

}  // namespace

TEST(ParseError, BuildsTheMessageFromTheTable) {
    // Rows cover a known code, a code with an FN sub-code (FSE), PAR and TAG appended, an unknown
    // code and an unknown sub-code, a missing No, a code written with a leading zero that is
    // reported as unknown with the code shown as sent, text with typographic quotes, and an answer
    // that is not XML, echoed after a fixed prefix.
    const ErrorCase cases[] = {
        {"<ERROR No='99'/>", "Ошибка ККТ #99: Неверный формат команды или неизвестная команда"},
        {"<ERROR No='401' FSE='2'/>",
         "Ошибка ККТ #401: неизвестная команда ФН, ошибка ФН #2: недостаточно памяти для выполнения операции"},
        {"<ERROR No='97' PAR='INN' TAG='1018'/>",
         "Ошибка ККТ #97: В команде отсутствуют обязательные параметры (параметр: INN) [TAG: 1018]"},
        {"<ERROR No='999'/>", "Ошибка ККТ #999: неизвестная ошибка"},
        {"<ERROR No='999' FSE='999'/>", "Ошибка ККТ #999: неизвестная ошибка, ошибка ФН: 999"},
        {"<ERROR/>", "Ошибка ККТ #: неизвестная ошибка"},
        {"<ERROR No='07'/>", "Ошибка ККТ #07: неизвестная ошибка"},
        {"<ERROR No='145'/>",
         "Ошибка ККТ #145: не задан телефон или электронный адрес покупателя при расчете в сети “Интернет”"},
        {"<ANS ERROR", "ошибка ККТ (нераспознанная): <ANS ERROR"},
    };
    // ASSERT stops the loop at the first answer that yields no error; the answer is streamed with
    // each failure so the failing row can be found.
    for (const auto& c : cases) {
        const ts::Error err = parseError(cp1251(c.answer));
        ASSERT_TRUE(err) << c.answer;
        EXPECT_EQ(err.message(), c.message) << c.answer;
    }
}

// A device's text in an error message is cut to its first 200 characters
// (whole UTF-8 characters) and its size, whatever the device sent.
TEST(ParseError, LongDeviceTextsAreShortenedInTheMessage) {
    // Exactly kEchoChars characters pass unchanged; one more adds an ellipsis and the byte size of
    // the full text, 201 here.
    EXPECT_EQ(echoText(std::string(kEchoChars, 'a')), std::string(kEchoChars, 'a'));
    EXPECT_EQ(echoText(std::string(kEchoChars + 1, 'a')), std::string(kEchoChars, 'a') + "… (всего 201 байт)");
    // Each Ж is two bytes in UTF-8, so 300 of them are 600 bytes; the cut keeps 200 whole letters
    // (400 bytes) and reports 600.
    std::string cyrillic;
    for (int i = 0; i < 300; ++i) cyrillic += "Ж";
    std::string first200;
    for (size_t i = 0; i < kEchoChars; ++i) first200 += "Ж";
    EXPECT_EQ(echoText(cyrillic), first200 + "… (всего 600 байт)");

    // 3 << 20 is 3145728 bytes of filler, so the echo of an unreadable answer must be cut as well,
    // not copied whole.
    const std::string huge = "<ANS ERROR " + std::string(3 << 20, 'x');
    const ts::Error unreadable = parseError(bytesOf(huge));
    EXPECT_EQ(unreadable.message(), "ошибка ККТ (нераспознанная): " + huge.substr(0, kEchoChars) + "… (всего " +
                                        std::to_string(huge.size()) + " байт)");

    // PAR and TAG are cut separately, each with its own size; the size is that of the UTF-8 text,
    // 600, although the answer carried the 300 letters as 300 Windows-1251 bytes.
    const ts::Error withPar = parseError(cp1251("<ERROR No='97' PAR='" + cyrillic + "' TAG='" +
                                                std::string(1000, '7') + "'/>"));
    EXPECT_EQ(withPar.message(), "Ошибка ККТ #97: В команде отсутствуют обязательные параметры (параметр: " + first200 +
                                     "… (всего 600 байт)) [TAG: " + std::string(kEchoChars, '7') +
                                     "… (всего 1000 байт)]");
}

TEST(ParseError, TableHasEveryCodeAndNoOthers) {
    // Counts the codes 0 to 700 that have a message; the fixed total makes any added or lost entry
    // in that range fail the test.
    int known = 0;
    for (int code = 0; code <= 700; ++code) {
        if (deviceErrorMessage(std::to_string(code))) ++known;
    }
    EXPECT_EQ(known, 197);
    // Spot-checks one entry's text; "9" and the empty string must have no entry.
    EXPECT_STREQ(deviceErrorMessage("608"), "общая ошибка работы с ОКП");
    EXPECT_EQ(deviceErrorMessage("9"), nullptr);
    EXPECT_EQ(deviceErrorMessage(""), nullptr);
}

TEST(Encoding, Windows1251RoundTripAndFailures) {
    // "Касса №1" is 8 characters and each becomes one byte, so the encoding is 8 bytes long and
    // decodes back to the same text.
    const auto encoded = encodeCP1251("Касса №1");
    ASSERT_TRUE(encoded.ok());
    EXPECT_EQ(encoded.value(), (Bytes{0xCA, 0xE0, 0xF1, 0xF1, 0xE0, 0x20, 0xB9, 0x31}));
    EXPECT_EQ(toUTF8(encoded.value()).value(), "Касса №1");

    // An emoji has no Windows-1251 byte, so encoding fails; rfind(..., 0) checks only that the
    // message starts with the fixed prefix.
    const auto emoji = encodeCP1251("Чек 😀");
    ASSERT_FALSE(emoji.ok());
    EXPECT_EQ(emoji.error().message().rfind("ошибка кодирования в WIN-1251: ", 0), 0u);

    // Every byte means something in Windows-1251 (0x98 included).
    Bytes all;
    // All 256 byte values in one buffer; decoding must succeed, so toUTF8 rejects no byte at all.
    for (int b = 0; b < 256; ++b) all.push_back(static_cast<uint8_t>(b));
    EXPECT_TRUE(toUTF8(all).ok());
}

TEST(Encoding, EscapesCharactersNotSequences) {
    // Ampersand, angle brackets and apostrophe are replaced, the apostrophe by a numeric
    // reference.
    EXPECT_EQ(escapeXMLText("A&B <C> 'D'"), "A&amp;B &lt;C&gt; &#39;D&#39;");
    // An existing entity is escaped once more: the function looks at single characters and
    // recognises no sequences.
    EXPECT_EQ(escapeXMLText("&amp;"), "&amp;amp;");
    // Double quotes are left as they are, and Cyrillic passes through untouched.
    EXPECT_EQ(escapeXMLText("ООО \"Ромашка\""), "ООО \"Ромашка\"");
}

TEST(Encoding, HexBothWays) {
    // The two hex forms differ only in letter case, and fromHex accepts mixed case.
    EXPECT_EQ(toHexUpper({0x0A, 0xFF, 0x10}), "0AFF10");
    EXPECT_EQ(toHexLower({0x0A, 0xFF, 0x10}), "0aff10");
    EXPECT_EQ(fromHex("0aFF10").value(), (Bytes{0x0A, 0xFF, 0x10}));
    // An odd digit count, a non-hex letter and a space each make fromHex fail.
    EXPECT_FALSE(fromHex("0AF").ok());
    EXPECT_FALSE(fromHex("0G").ok());
    EXPECT_FALSE(fromHex("0A 10").ok());
}

namespace {

// Target for decodeXML; the XML names it is read from come only from the mappings below, not from
// its field names.
struct Sample {
    std::string Name;
    // Stays 0 when COUNT is empty or absent, as IntegerRules checks.
    int64_t Count = 0;
    // Unsigned 32-bit, so 4294967295 fits and -1 is refused.
    uint32_t Mask = 0;
    std::string Org;
    // Filled from a child element through its own mapping.
    struct Inner {
        int64_t Count = 0;
        std::string Date;
    } Ofd;
    // Receives the root element's content as written, markup included and undecoded.
    std::string Data;
};

}  // namespace

// mappingOf is specialized per target type; the static local builds one mapping per type on first
// use and returns the same one after.
template <>
const xml::Mapping<Sample::Inner>& xml::mappingOf<Sample::Inner>() {
    // This COUNT belongs to the OFD element, separate from the root's COUNT in Sample's mapping.
    static const Mapping<Sample::Inner> m{attr("COUNT", &Sample::Inner::Count), attr("DATE", &Sample::Inner::Date)};
    return m;
}
template <>
const xml::Mapping<Sample>& xml::mappingOf<Sample>() {
    // attr reads an attribute of the root, element the text of a child element, child decodes a
    // child element with Inner's own mapping, and innerXml keeps the root's content as raw text.
    static const Mapping<Sample> m{
        attr("NAME", &Sample::Name), attr("COUNT", &Sample::Count), attr("MODE", &Sample::Mask),
        element("T1048", &Sample::Org), child("OFD", &Sample::Ofd), innerXml(&Sample::Data),
    };
    return m;
}

TEST(DecodeXML, MapsAttributesElementsChildrenAndInnerText) {
    Sample s;
    // The root's name is not part of the mapping (IntegerRules uses <A>); the unknown attribute X
    // is ignored, entities in NAME are decoded and spaces around COUNT are allowed.
    const auto err = decodeXML(cp1251("<ANS NAME='Р&amp;К &#39;1&#39;' COUNT=' -12 ' MODE='4294967295' X='ignored'>"
                                      "<T1048>ООО Ромашка</T1048><OFD COUNT='3' DATE='2024-03-15'/></ANS>"),
                               s);
    ASSERT_FALSE(err) << err.message();
    EXPECT_EQ(s.Name, "Р&К '1'");
    EXPECT_EQ(s.Count, -12);
    // 4294967295 is the largest uint32 value and still fits Mask.
    EXPECT_EQ(s.Mask, 4294967295u);
    EXPECT_EQ(s.Org, "ООО Ромашка");
    EXPECT_EQ(s.Ofd.Count, 3);
    EXPECT_EQ(s.Ofd.Date, "2024-03-15");
    // Data keeps the inner markup verbatim, with its apostrophes and without entity decoding.
    EXPECT_EQ(s.Data, "<T1048>ООО Ромашка</T1048><OFD COUNT='3' DATE='2024-03-15'/>");

    Sample hex;
    // An XML declaration before the root is skipped, and the hex body lands in Data unchanged.
    ASSERT_FALSE(decodeXML(bytesOf("<?xml version='1.0'?><ANS LENGTH='2'>0AFF</ANS>"), hex));
    EXPECT_EQ(hex.Data, "0AFF");
}

TEST(DecodeXML, IntegerRules) {
    // An empty or absent COUNT leaves 0 and a leading plus is accepted; trailing letters, an inner
    // space, a hex prefix and a value beyond int64 are errors.
    struct Case {
        const char* answer;
        bool ok;
        int64_t count;
    } cases[] = {
        {"<A COUNT=''/>", true, 0},  {"<A/>", true, 0},          {"<A COUNT='+7'/>", true, 7},
        {"<A COUNT='12a'/>", false, 0}, {"<A COUNT='1 2'/>", false, 0}, {"<A COUNT='0x10'/>", false, 0},
        {"<A COUNT='99999999999999999999'/>", false, 0},
    };
    for (const auto& c : cases) {
        Sample s;
        const auto err = decodeXML(bytesOf(c.answer), s);
        EXPECT_EQ(!err, c.ok) << c.answer;
        // Count is checked only on success; after a failed decode these tests pin no value for it.
        if (c.ok) {
            EXPECT_EQ(s.Count, c.count) << c.answer;
        }
    }
    Sample s;
    // 5000 nines then a letter: the error must not quote the whole value, so its message stays
    // under 400 bytes.
    const auto longValue = decodeXML(bytesOf("<A COUNT='" + std::string(5000, '9') + "x'/>"), s);
    ASSERT_TRUE(longValue);
    EXPECT_LT(longValue.message().size(), 400u) << longValue.message();
    // -1 does not fit the unsigned Mask, so decoding fails.
    EXPECT_TRUE(decodeXML(bytesOf("<A MODE='-1'/>"), s));
    // An unclosed tag is a decode error too.
    EXPECT_TRUE(decodeXML(bytesOf("<A NAME='x'"), s));
}

TEST(SerialFrame, MatchesTheWireExamples) {
    // The frame is 0x02, two length bytes (6 then 0 for the six-byte command), the command itself,
    // 0x03 and one final byte.
    EXPECT_EQ(buildSerialFrame(bytesOf("<CUT/>")),
              (Bytes{0x02, 0x06, 0x00, 0x3C, 0x43, 0x55, 0x54, 0x2F, 0x3E, 0x03, 0x68}));
    // The 14-byte command plus five framing bytes gives 19: byte 1 holds 14 (0x0E), byte 17 the
    // end byte 0x03, byte 18 the final byte.
    const Bytes frame = buildSerialFrame(bytesOf("<GET DEV='?'/>"));
    ASSERT_EQ(frame.size(), 19u);
    EXPECT_EQ(frame[1], 0x0E);
    EXPECT_EQ(frame[2], 0x00);
    EXPECT_EQ(frame[17], 0x03);
    EXPECT_EQ(frame[18], 0x01);
}
