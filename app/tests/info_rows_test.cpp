/*
 * Tests the register summary text. buildInfoText turns identity data and a shift status into
 * CRLF-terminated 'key : value' rows with a padded key column, shiftRows yields the shift and
 * unsent-document rows, and decodeFnPhase maps a phase string to a label and colour. The helpers
 * build fixed inputs and split or pad the expected text, so each test compares whole lines.
 */
#include "app/info_rows.h"

#include <gtest/gtest.h>

#include <sstream>

namespace ts::app {
namespace {

driver::FiscalInfo sampleInfo() {
    driver::FiscalInfo info;
    info.ModelName = "Orvek-01Ф";
    info.SerialNumber = "0493001234";
    info.SoftwareDate = "3.2.17";
    info.RNM = "0000000001047981";
    info.Inn = "1234567890";
    info.OrganizationName = "ООО Ромашка";
    info.OfdName = "ОФД-Я";
    info.RegistrationDate = "2024-03-01";
    info.FfdVersion = "4";
    info.FnEndDate = "2025-03-01";
    info.FnEdition = "2";
    return info;
}

// Only the shift number, state and unsent count vary; the first unsent document's number and
// timestamp are fixed, and the expected 'Первый' text repeats them.
driver::ShiftStatus shift(int64_t number, const std::string& state, int64_t unsent) {
    driver::ShiftStatus s;
    s.ShiftNum = number;
    s.State = state;
    s.Ofd.Count = unsent;
    s.Ofd.First = 105;
    s.Ofd.Date = "2024-03-15";
    s.Ofd.Time = "09:05";
    return s;
}

// Splits only at CRLF and fails the test if bytes follow the last CRLF, so 'a\r\nb' yields just
// 'a' plus a failure.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        out.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "text does not end with CRLF";
    return out;
}

// The key column is W characters wide although W was measured in bytes.
std::string padded(const std::string& key, size_t width) {
    size_t chars = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), one per character:
    // 'Смена' is 10 bytes but 5 characters.
    for (unsigned char c : key) chars += (c & 0xC0) != 0x80;
    return key + std::string(width - chars, ' ');
}

TEST(InfoRows, FullSummaryHasThirteenRowsInOrderWithKeyWidth35) {
    const InfoText t = buildInfoText(sampleInfo(), shift(12, "1", 0));
    ASSERT_FALSE(t.failed);
    const auto l = lines(t.text);
    ASSERT_EQ(l.size(), 13u);
    EXPECT_EQ(l[0], padded("Модель ККТ", 35) + " : Orvek-01Ф");
    EXPECT_EQ(l[2], padded("Версия прошивки", 35) + " : 3.2.17");
    EXPECT_EQ(l[5], padded("Организация", 35) + " : ООО Ромашка");
    EXPECT_EQ(l[10], padded("Исполнение ФН", 35) + " : 2");
    EXPECT_EQ(l[11], padded("Смена", 35) + " : №12 (Открыта)");
    EXPECT_EQ(l[12], padded("Неотправленных ФД", 35) + " : 0");
    // "Смена" is 5 characters, so 30 spaces follow it.
    EXPECT_EQ(l[11].substr(0, std::string("Смена").size() + 30 + 3),
              "Смена" + std::string(30, ' ') + " : ");
    EXPECT_EQ(t.unsentDocs, 0);
}

// Only the exact state '1' reads as open, so '', '0' and '01' all show closed; a nonzero unsent
// count appends the first document's number and time, and unsentDocs carries the count through.
TEST(InfoRows, ShiftStateAndUnsentDocuments) {
    struct Case {
        std::string state;
        int64_t unsent;
        std::string shiftValue, unsentValue;
    } cases[] = {
        {"1", 0, "№12 (Открыта)", "0"},
        {"0", 0, "№12 (Закрыта)", "0"},
        {"", 1, "№12 (Закрыта)", "1 (Первый: №105 от 2024-03-15 09:05)"},
        {"01", 3, "№12 (Закрыта)", "3 (Первый: №105 от 2024-03-15 09:05)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state '" + c.state + "'");
        const auto rows = shiftRows(shift(12, c.state, c.unsent));
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_EQ(rows[0].value, c.shiftValue);
        EXPECT_EQ(rows[1].value, c.unsentValue);
        EXPECT_EQ(buildInfoText(sampleInfo(), shift(12, c.state, c.unsent)).unsentDocs, c.unsent);
    }
    EXPECT_EQ(ofdCountLabelText(3), "ОФД: 3");
}

// A shift error puts its message in the 'Смена' row, drops the unsent row and leaves unsentDocs
// empty; without that 33-byte key the column narrows to 33, so the longest remaining key is 31
// bytes.
TEST(InfoRows, FailedShiftQueryGivesTwelveRowsAndKeyWidth33) {
    const InfoText t = buildInfoText(sampleInfo(), Error("нет связи"));
    ASSERT_FALSE(t.failed);
    const auto l = lines(t.text);
    ASSERT_EQ(l.size(), 12u);
    EXPECT_EQ(l[0], padded("Модель ККТ", 33) + " : Orvek-01Ф");
    EXPECT_EQ(l[11], padded("Смена", 33) + " : Ошибка получения статуса");
    EXPECT_FALSE(t.unsentDocs.has_value());
}

// An identity error replaces the whole text with a header and the error message, even though the
// shift status is good, and sets failed.
TEST(InfoRows, FailedIdentityQueryReplacesTheWholeText) {
    const InfoText t = buildInfoText(Error("ошибка получения модели: таймаут"), shift(1, "1", 0));
    EXPECT_TRUE(t.failed);
    EXPECT_EQ(t.text, "ОШИБКА ПОЛУЧЕНИЯ ДАННЫХ:\r\nошибка получения модели: таймаут");
    EXPECT_FALSE(t.unsentDocs.has_value());
}

TEST(InfoRows, KeyWidthCountsUtf8Bytes) {
    // Width is the longest key's byte length plus 2: 'ab' and 'Ж' are both 2 bytes, giving 4, and
    // 'Неотправленных ФД' is 33 bytes, giving 35. Padding then counts characters, so 'abc' in a
    // width of 5 gets 2 spaces before ' : '.
    EXPECT_EQ(infoKeyWidth({{"ab", ""}, {"Ж", ""}}), 4u);
    EXPECT_EQ(infoKeyWidth({{"Неотправленных ФД", ""}}), 35u);
    // A key longer than the column in characters is never cut.
    EXPECT_EQ(formatInfoRows({{"abc", "1"}}), "abc   : 1\r\n");
}

// Phases parse as hexadecimal with an optional 0x or 0X prefix, in any case, with an optional '+'
// or '-', within a signed 32-bit range: '-80000000' parses while '80000000' and nine digits do
// not. Listed phases get their own label and colour; other parsed values go grey with the value in
// lowercase. Anything unparsed, such as a space, a repeated prefix or '-0x', is black
// 'Неизвестно'.
TEST(DecodeFnPhase, Table) {
    const Rgb blue{0, 0, 255}, green{0, 128, 0}, red{255, 0, 0}, grey{128, 128, 128}, black{0, 0, 0};
    struct Case {
        std::string phase, text;
        Rgb colour;
    } cases[] = {
        {"0x03", "Боевой режим", green},
        {"03", "Боевой режим", green},
        {"3", "Боевой режим", green},
        {"0X3", "Боевой режим", green},
        {"+3", "Боевой режим", green},
        {"1", "Готов к фискализации", blue},
        {"0x07", "ФН закрыт", red},
        {"0xF", "ФР в архиве", blue},
        {"f", "ФР в архиве", blue},
        {"0x05", "Неизвестная фаза (05)", grey},
        {"0XAB", "Неизвестная фаза (ab)", grey},
        {"-1", "Неизвестная фаза (-1)", grey},
        {"-80000000", "Неизвестная фаза (-80000000)", grey},
        {"", "Неизвестно", black},
        {"0x", "Неизвестно", black},
        {"g", "Неизвестно", black},
        {" 3", "Неизвестно", black},
        {"0x0x3", "Неизвестно", black},
        {"-0x3", "Неизвестно", black},
        {"80000000", "Неизвестно", black},
        {"123456789", "Неизвестно", black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("phase '" + c.phase + "'");
        const FnPhaseDisplay d = decodeFnPhase(c.phase);
        EXPECT_EQ(d.text, c.text);
        EXPECT_EQ(d.colour, c.colour);
    }
}

}  // namespace
}  // namespace ts::app
