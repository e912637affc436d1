/*
 * Checks the driver's block-wise reads from the fiscal storage. These cover the FN–OFD message
 * read, framed by BEGIN and then END, or CANCEL on failure, in blocks of at most 1000 bytes; the
 * single-block read; receipt loading; and archive documents read in 512-byte blocks from a
 * hexadecimal offset and converted from Windows-1251 to UTF-8. Helpers script the device from a
 * byte buffer with upper-case hex answers, so each test compares the driver's result with the
 * bytes it scripted. The limits on announced and delivered lengths, blocks that do not advance,
 * failure wrapping and the date-time parse of an archive document's T1012 element are tested case
 * by case.
 */
#include <cstdio>

#include "driver/tests/commands_fixture.h"

namespace ts::driver {
namespace {

using OfdTest = CommandsTest;

// Gives upper-case hex, two digits per byte, and stops at the end of data, so a count running past
// the buffer yields only the bytes that exist. For example, 511 bytes from offset 512 give 1022
// digits.
std::string hexOf(const Bytes& data, size_t from, size_t count) {
    std::string out;
    char buf[3];
    for (size_t i = from; i < from + count && i < data.size(); ++i) {
        std::snprintf(buf, sizeof buf, "%02X", data[i]);
        out += buf;
    }
    return out;
}

Bytes patternBytes(size_t n) {
    Bytes b(n);
    // Each byte depends on its position, as i·7 + i/256 truncated to 8 bits, so i = 256 gives 1793
    // mod 256 = 1. A block read from the wrong offset therefore does not match.
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return b;
}

std::string readCommand(size_t offset, size_t length) {
    return "<Do OFD='READ' OFFSET='" + std::to_string(offset) + "' LENGTH='" +
           std::to_string(length) + "'/>";
}

// A device holding `message` for the OFD, handing it out in the blocks asked for.
void scriptMessage(testsupport::ScriptedTcpDevice& device, const Bytes& message) {
    // BEGIN announces the full size. Each read is then scripted at its exact offset and length, so
    // 2500 bytes give reads (0, 1000), (1000, 1000) and (2000, 500).
    device.setAnswer("<Do OFD='BEGIN'/>", "<ANS LENGTH='" + std::to_string(message.size()) + "'/>");
    for (size_t offset = 0; offset < message.size(); offset += 1000) {
        const size_t length = std::min<size_t>(1000, message.size() - offset);
        device.setAnswer(readCommand(offset, length),
                         "<ANS LENGTH='" + std::to_string(length) + "'>" +
                             hexOf(message, offset, length) + "</ANS>");
    }
}

// The driver must ask for consecutive blocks of at most 1000 bytes, join them in order and finish
// with END.
TEST_F(OfdTest, FullDocumentIsReadInBlocksOfAThousand) {
    const Bytes message = patternBytes(2500);
    scriptMessage(device_, message);
    auto read = driver_.OfdReadFullDocument();
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read.value(), message);
    EXPECT_EQ(sent(), (std::vector<std::string>{"<Do OFD='BEGIN'/>", readCommand(0, 1000),
                                                 readCommand(1000, 1000), readCommand(2000, 500),
                                                 "<Do OFD='END'/>"}));
}

TEST_F(OfdTest, EmptyMessageEndsTheReadAndFails) {
    device_.setAnswer("<Do OFD='BEGIN'/>", "<ANS LENGTH='0'/>");
    auto read = driver_.OfdReadFullDocument();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message(), "документ пуст или отсутствует");
    EXPECT_EQ(sent(), (std::vector<std::string>{"<Do OFD='BEGIN'/>", "<Do OFD='END'/>"}));
}

// Only the second of three blocks is altered, so that it brings ten bytes. Whatever its LENGTH,
// the result is 1000 + 10 = 1010 bytes, no third block is requested, and the read still ends with
// END.
TEST_F(OfdTest, ABlockThatDoesNotAdvanceOrGoesPastTheEndEndsTheLoop) {
    // LENGTH 0 is how the device says it has no more; a negative one must not
    // loop for ever, and a huge one must not overflow the position.
    for (const char* length : {"0", "-1000", "9223372036854775807"}) {
        device_.clear();
        const Bytes message = patternBytes(2500);
        scriptMessage(device_, message);
        device_.setAnswer(readCommand(1000, 1000), std::string("<ANS LENGTH='") + length + "'>" +
                                                       hexOf(message, 1000, 10) + "</ANS>");
        auto read = driver_.OfdReadFullDocument();
        ASSERT_TRUE(read.ok()) << read.error().message();
        EXPECT_EQ(read.value().size(), 1010u);
        EXPECT_EQ(sent(), (std::vector<std::string>{"<Do OFD='BEGIN'/>", readCommand(0, 1000),
                                                     readCommand(1000, 1000), "<Do OFD='END'/>"}))
            << length;
    }
}

// An FN–OFD message has at most 65535 + 30 bytes: a larger announcement is
// refused before any block is read, and the read is cancelled.
TEST_F(OfdTest, AnnouncedLengthBeyondAnOfdMessageIsRefused) {
    // Lengths above 65565, a value at the 64-bit limit and a negative value are all refused right
    // after BEGIN, and CANCEL is sent instead of any read. The announced text is echoed in the
    // message.
    for (const char* length : {"65566", "9223372036854775807", "-5"}) {
        device_.clear();
        device_.setAnswer("<Do OFD='BEGIN'/>", std::string("<ANS LENGTH='") + length + "'/>");
        auto read = driver_.OfdReadFullDocument();
        ASSERT_FALSE(read.ok()) << length;
        EXPECT_EQ(read.error().message(), std::string("недопустимая длина документа ОФД: ") + length +
                                              " байт (сообщение ФН–ОФД не длиннее 65565 байт)");
        EXPECT_EQ(sent(), (std::vector<std::string>{"<Do OFD='BEGIN'/>", "<Do OFD='CANCEL'/>"}));
    }

    // The largest message is read whole.
    device_.clear();
    // 65565 bytes is the largest accepted length: 65 full blocks plus one of 565 bytes.
    const Bytes largest = patternBytes(65565);
    scriptMessage(device_, largest);
    auto read = driver_.OfdReadFullDocument();
    ASSERT_TRUE(read.ok()) << read.error().message();
    EXPECT_EQ(read.value(), largest);
}

// Every queued answer brings 1000 bytes while claiming only 1. After 65 blocks the data holds
// 65000 bytes, which is within 65565, and the 66th takes it to 66000 and fails. That gives 1 BEGIN
// + 66 reads + 1 CANCEL.
TEST_F(OfdTest, BlocksCarryingMoreThanAnOfdMessageAreRefused) {
    // Each block claims one byte of progress but brings a thousand.
    device_.setAnswer("<Do OFD='BEGIN'/>", "<ANS LENGTH='65565'/>");
    device_.setAnswer("<Do OFD='CANCEL'/>", "<OK/>");
    const std::string block = "<ANS LENGTH='1'>" + hexOf(patternBytes(1000), 0, 1000) + "</ANS>";
    for (int i = 0; i < 70; ++i) device_.pushAnswer(block);
    auto read = driver_.OfdReadFullDocument();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message(), "данные документа ОФД длиннее 65565 байт");
    const auto commands = sent();
    ASSERT_EQ(commands.size(), 1u + 66u + 1u);
    EXPECT_EQ(commands.back(), "<Do OFD='CANCEL'/>");
}

TEST_F(OfdTest, AFailedBlockCancelsTheRead) {
    struct Case {
        std::string answer;
        std::string message;
    };
    // The second block fails in four ways: a device refusal, a non-hex digit, an odd number of hex
    // digits, and a non-numeric LENGTH. The refusal's message names the block's offset and length.
    const Case cases[] = {
        {"<ERROR No='54'/>",
         "ошибка чтения блока документа ОФД (смещение 1000, длина 1000): Ошибка ККТ #54: ошибка ФН при выдаче "
         "команды 'Прочитать блок сообщения для сервера ОФД'"},
        {"<ANS LENGTH='1000'>0G</ANS>", "ошибка декодирования шестнадцатеричных данных документа ОФД: "},
        {"<ANS LENGTH='1000'>ABC</ANS>", "ошибка декодирования шестнадцатеричных данных документа ОФД: "},
        {"<ANS LENGTH='z'>00</ANS>", "ошибка разбора ответа на чтение блока документа ОФД: "},
    };
    for (const Case& c : cases) {
        device_.clear();
        scriptMessage(device_, patternBytes(2500));
        device_.setAnswer(readCommand(1000, 1000), c.answer);
        // The cancel failing too must not hide the block's error.
        device_.setAnswer("<Do OFD='CANCEL'/>", "<ERROR No='53'/>");
        auto read = driver_.OfdReadFullDocument();
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error().message().rfind(c.message, 0), 0u) << read.error().message();
        // In every case the read stops at the failed block and sends CANCEL instead of END.
        EXPECT_EQ(sent(), (std::vector<std::string>{"<Do OFD='BEGIN'/>", readCommand(0, 1000),
                                                     readCommand(1000, 1000), "<Do OFD='CANCEL'/>"}));
    }
}

// BEGIN, END and the separate cancel each wrap their failures in their own prefix. A non-numeric
// LENGTH in the BEGIN answer is reported as a parse error.
TEST_F(OfdTest, BeginAndEndFailuresAreWrapped) {
    device_.setAnswer("<Do OFD='BEGIN'/>", "<ERROR No='49'/>");
    auto read = driver_.OfdReadFullDocument();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message(),
              "ошибка начала чтения документа ОФД: Ошибка ККТ #49: ошибка ФН: нет сообщений для ОФД");

    // This case does not clear the device, so it only replaces the BEGIN answer scripted above.
    device_.setAnswer("<Do OFD='BEGIN'/>", "<ANS LENGTH='many'/>");
    read = driver_.OfdReadFullDocument();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message().rfind("ошибка разбора ответа на начало чтения документа ОФД: ", 0), 0u);

    device_.clear();
    scriptMessage(device_, patternBytes(10));
    device_.setAnswer("<Do OFD='END'/>", "<ERROR No='52'/>");
    read = driver_.OfdReadFullDocument();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().message(),
              "ошибка завершения чтения документа ОФД: Ошибка ККТ #52: ошибка ФН: чтение сообщения "
              "для ОФД еще не начато");

    device_.setAnswer("<Do OFD='CANCEL'/>", "<ERROR No='53'/>");
    Error err = driver_.OfdCancelRead();
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message().rfind("ошибка отмены чтения документа ОФД: Ошибка ККТ #53", 0), 0u);
}

// A request for 4000 bytes goes out capped at 1000. The returned Length is the device's own
// LENGTH, 3 here, and lower-case hex is accepted when decoding.
TEST_F(OfdTest, SingleBlockCapsTheLengthAndReturnsTheDeviceLength) {
    device_.setAnswer(readCommand(5, 1000), "<ANS LENGTH='3'>0aff10</ANS>");
    auto block = driver_.OfdReadBlock(5, 4000);
    ASSERT_TRUE(block.ok()) << block.error().message();
    EXPECT_EQ(block.value().Data, (Bytes{0x0A, 0xFF, 0x10}));
    EXPECT_EQ(block.value().Length, 3);
    EXPECT_EQ(sent(), std::vector<std::string>{readCommand(5, 1000)});
}

// The receipt goes as a DO element whose body is the bytes in upper-case hex, with LENGTH as the
// byte count.
TEST_F(OfdTest, ReceiptIsWrittenAsUpperCaseHex) {
    ASSERT_FALSE(driver_.OfdLoadReceipt({0x0A, 0xFF, 0x10}));
    EXPECT_EQ(sent(), std::vector<std::string>{"<DO OFD='LOAD' LENGTH='3'>0AFF10</DO>"});

    device_.setAnswer("<DO OFD='LOAD' LENGTH='1'>00</DO>", "<ERROR No='58'/>");
    Error err = driver_.OfdLoadReceipt({0x00});
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(), "ошибка записи квитанции ОФД: Ошибка ККТ #58: ошибка ФН: неверный формат квитанции");
}

TEST_F(OfdTest, CurrentDocumentType) {
    device_.setAnswer("<GET DOC='0'/>", "<ANS TYPE='3'/>");
    auto type = driver_.GetCurrentDocumentType();
    ASSERT_TRUE(type.ok());
    EXPECT_EQ(type.value(), 3);
}

// An archive document of `size` bytes in Windows-1251 with a Cyrillic name.
Bytes archiveDocument(size_t size) {
    const std::string head = "<DOC><T1012>15-03-24T09:05</T1012><T1048>";
    const std::string tail = "</T1048></DOC>";
    Bytes doc(head.begin(), head.end());
    while (doc.size() < size - tail.size()) doc.push_back(0xC6);  // Ж
    doc.insert(doc.end(), tail.begin(), tail.end());
    return doc;
}

std::string archiveRead(const char* offset, size_t length) {
    return std::string("<READ OFFSET='") + offset + "' LENGTH='" + std::to_string(length) + "'/>";
}

void scriptArchive(testsupport::ScriptedTcpDevice& device, const Bytes& doc) {
    // The offset is hexadecimal and advances by 512 bytes, which is 0x200: 1A2B0, 1A4B0, 1A6B0.
    // The 1100 bytes split as 512 + 512 + 76.
    device.setAnswer("<GET DOC='X:42'/>", "<ANS OFFSET='1A2B0' LENGTH='1100'/>");
    device.setAnswer(archiveRead("1A2B0", 512), "<ANS LENGTH='512'>" + hexOf(doc, 0, 512) + "</ANS>");
    device.setAnswer(archiveRead("1A4B0", 512), "<ANS LENGTH='512'>" + hexOf(doc, 512, 512) + "</ANS>");
    device.setAnswer(archiveRead("1A6B0", 76), "<ANS LENGTH='76'>" + hexOf(doc, 1024, 76) + "</ANS>");
}

TEST_F(OfdTest, ArchiveDocumentIsReadInBlocksOf512) {
    const Bytes doc = archiveDocument(1100);
    scriptArchive(device_, doc);
    auto text = driver_.GetDocumentXMLFromFN(42);
    ASSERT_TRUE(text.ok()) << text.error().message();
    EXPECT_EQ(sent(), (std::vector<std::string>{"<GET DOC='X:42'/>", archiveRead("1A2B0", 512),
                                                 archiveRead("1A4B0", 512), archiveRead("1A6B0", 76)}));
    // Each Windows-1251 0xC6 byte becomes the two-byte UTF-8 form of Ж.
    EXPECT_EQ(text.value().rfind("<DOC><T1012>15-03-24T09:05</T1012><T1048>ЖЖЖ", 0), 0u);
    // 1100 bytes stored are 55 bytes of ASCII plus 1045 Ж, so the UTF-8 text has 55 + 2·1045 =
    // 2145 bytes.
    EXPECT_EQ(text.value().size(), 1100u + (1100u - 55u));  // each Ж takes two bytes in UTF-8
    auto when = ExtractDocDateTime(text.value());
    ASSERT_TRUE(when.ok());
    EXPECT_EQ(when.value(), "15.03.2024 09:05");
}

TEST_F(OfdTest, ArchiveReadFailures) {
    struct Case {
        const char* command;
        std::string answer;
        std::string message;
    };
    const Bytes doc = archiveDocument(1100);
    // These cases cover an unparseable LENGTH, an offset that is not bare hex (a 0x prefix or
    // empty), a refused info query passed through without a prefix, failures of the second block,
    // a short decode, lengths over the 1048576-byte cap, and an offset plus length past 2^64:
    // 0xFFFFFFFFFFFFFE00 is 2^64 − 512, and adding 1100 overflows.
    const Case cases[] = {
        {"<GET DOC='X:42'/>", "<ANS OFFSET='1A2B0' LENGTH='x'/>", "ошибка парсинга информации о документе: "},
        {"<GET DOC='X:42'/>", "<ANS OFFSET='0x1A' LENGTH='10'/>", "ошибка разбора смещения документа (OFFSET) как шестнадцатеричного числа: "},
        {"<GET DOC='X:42'/>", "<ANS OFFSET='' LENGTH='10'/>", "ошибка разбора смещения документа (OFFSET) как шестнадцатеричного числа: "},
        {"<GET DOC='X:42'/>", "<ERROR No='64'/>",
         "Ошибка ККТ #64: ошибка ФН: отсутствуют необходимые данные документа в архиве"},
        {"<READ OFFSET='1A4B0' LENGTH='512'/>", "<ERROR No='63'/>",
         "ошибка чтения блока архива (смещение 1A4B0, длина 512): Ошибка ККТ #63"},
        {"<READ OFFSET='1A4B0' LENGTH='512'/>", "<ANS LENGTH='5'><X/></ANS>", "ошибка декодирования шестнадцатеричных данных блока архива: "},
        {"<READ OFFSET='1A4B0' LENGTH='512'/>", "<ANS LENGTH='q'></ANS>", "ошибка разбора блока архива: "},
        {"<READ OFFSET='1A4B0' LENGTH='512'/>", "<ANS LENGTH='512'>" + hexOf(doc, 512, 511) + "</ANS>",
         "ожидалось 512 байт, декодировано 511"},
        {"<GET DOC='X:42'/>", "<ANS OFFSET='0' LENGTH='9223372036854775807'/>",
         "длина документа 9223372036854775807 байт превышает предел 1048576 байт"},
        {"<GET DOC='X:42'/>", "<ANS OFFSET='0' LENGTH='1048577'/>",
         "длина документа 1048577 байт превышает предел 1048576 байт"},
        {"<GET DOC='X:42'/>", "<ANS OFFSET='FFFFFFFFFFFFFE00' LENGTH='1100'/>",
         "документ выходит за пределы архива: смещение FFFFFFFFFFFFFE00, длина 1100"},
    };
    for (const Case& c : cases) {
        device_.clear();
        scriptArchive(device_, doc);
        device_.setAnswer(c.command, c.answer);
        auto text = driver_.GetDocumentXMLFromFN(42);
        ASSERT_FALSE(text.ok()) << c.message;
        EXPECT_EQ(text.error().message().rfind(c.message, 0), 0u) << text.error().message();
    }
}

// A zero or negative LENGTH gives empty text after the info query alone, with no block reads.
TEST_F(OfdTest, EmptyArchiveDocumentReadsNoBlocks) {
    for (const char* length : {"0", "-4"}) {
        device_.clear();
        device_.setAnswer("<GET DOC='X:1'/>", std::string("<ANS OFFSET='ff' LENGTH='") + length + "'/>");
        auto text = driver_.GetDocumentXMLFromFN(1);
        ASSERT_TRUE(text.ok());
        EXPECT_EQ(text.value(), "");
        EXPECT_EQ(sent().size(), 1u);
    }
}

// The storage keeps documents in Windows-1251 and says so in their
// declaration; the text handed on is UTF-8 and must say that instead.
TEST_F(OfdTest, ArchiveDocumentDeclarationNamesUtf8) {
    // The encoding value is rewritten only inside an XML declaration. Its quotes, spacing and
    // other attributes are kept, and the same words in the body stay untouched.
    struct Case {
        std::string stored;  // Windows-1251 apart from the Ж, written as \xC6
        std::string expected;
    };
    const std::string body = "<DOC><T1048>\xC6</T1048></DOC>";
    const std::string utf8Body = "<DOC><T1048>Ж</T1048></DOC>";
    const Case cases[] = {
        {"<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n" + body,
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + utf8Body},
        {"<?xml version='1.0' encoding = 'WINDOWS-1251' standalone='yes'?>" + body,
         "<?xml version='1.0' encoding = 'UTF-8' standalone='yes'?>" + utf8Body},
        // No declaration stays none; one without an encoding already means UTF-8.
        {body, utf8Body},
        {"<?xml version=\"1.0\"?>" + body, "<?xml version=\"1.0\"?>" + utf8Body},
        // Only the declaration: the same words in the document stay.
        {"<DOC><T1048>encoding=\"windows-1251\"</T1048></DOC>", "<DOC><T1048>encoding=\"windows-1251\"</T1048></DOC>"},
        {"<?xml version=\"1.0\"?><DOC><T1048>encoding='cp1251'</T1048></DOC>",
         "<?xml version=\"1.0\"?><DOC><T1048>encoding='cp1251'</T1048></DOC>"},
    };
    for (const Case& c : cases) {
        device_.clear();
        const Bytes doc(c.stored.begin(), c.stored.end());
        device_.setAnswer("<GET DOC='X:7'/>", "<ANS OFFSET='10000' LENGTH='" + std::to_string(doc.size()) + "'/>");
        // The whole document fits in one read, so only that command is scripted, using its full
        // length.
        device_.setAnswer(archiveRead("10000", doc.size()),
                          "<ANS LENGTH='" + std::to_string(doc.size()) + "'>" + hexOf(doc, 0, doc.size()) + "</ANS>");
        auto text = driver_.GetDocumentXMLFromFN(7);
        ASSERT_TRUE(text.ok()) << c.expected << ": " << text.error().message();
        EXPECT_EQ(text.value(), c.expected);
    }
}

// Two-digit years 69 and above are read as 19xx and those below as 20xx, so 69 gives 1969 and 68
// gives 2068. Seconds are dropped and the hour is padded to two digits. A space in place of T, a
// four-digit year in day-first form, an impossible date and a trailing space all fail.
TEST(ExtractDocDateTimeTest, FourFormsInOrder) {
    struct Case {
        const char* xml;
        const char* expected;  // nullptr: fails
    };
    const Case cases[] = {
        {"<D><T1012>15-03-24T09:05</T1012></D>", "15.03.2024 09:05"},
        {"<D><T1012>15-03-24T9:05:30</T1012></D>", "15.03.2024 09:05"},
        {"<D><T1012>01-01-69T23:59</T1012></D>", "01.01.1969 23:59"},
        {"<D><T1012>31-12-68T00:00</T1012></D>", "31.12.2068 00:00"},
        {"<D><T1012>2024-03-15T09:05</T1012></D>", "15.03.2024 09:05"},
        {"<D><T1012>2024-03-15T09:05:30</T1012></D>", "15.03.2024 09:05"},
        // The first element that holds text alone counts.
        {"<D><T1012><x/></T1012><T1012>2024-03-15T9:05</T1012></D>", "15.03.2024 09:05"},
        {"<D><T1012>2024-03-15 09:05</T1012></D>", nullptr},
        {"<D><T1012>2024-02-30T09:05</T1012></D>", nullptr},
        {"<D><T1012>15-03-2024T09:05</T1012></D>", nullptr},
        {"<D><T1012>15-03-24T09:05 </T1012></D>", nullptr},
    };
    for (const Case& c : cases) {
        auto result = ExtractDocDateTime(c.xml);
        if (c.expected) {
            ASSERT_TRUE(result.ok()) << c.xml << ": " << result.error().message();
            EXPECT_EQ(result.value(), c.expected) << c.xml;
        } else {
            ASSERT_FALSE(result.ok()) << c.xml;
            EXPECT_EQ(result.error().message().rfind("не удалось распарсить дату-время: ", 0), 0u);
        }
    }
    // An element that is never closed counts as not found, and T1013 is not mistaken for T1012.
    auto missing = ExtractDocDateTime("<D><T1013>x</T1013><T1012>open");
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error().message(), "тег T1012 не найден");
    // No enclosing element is needed, and the failure message quotes the text that could not be
    // read.
    EXPECT_EQ(ExtractDocDateTime("<T1012>2024-03-15 09:05</T1012>").error().message(),
              "не удалось распарсить дату-время: 2024-03-15 09:05");
}

}  // namespace
}  // namespace ts::driver
