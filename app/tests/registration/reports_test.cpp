/*
 * Tests the report module for the fiscal-storage registration and closing reports. It covers
 * building key/value lines from register data, lining them up into a text column, and formatting
 * the RNM, dates and tax systems. It also covers choosing the report text from a ReportMeta,
 * naming and saving the file, and picking the starting folder. Most tests build lines, pass them
 * through formatKeyValueText and compare the exact text, so column widths, line order and the
 * final newline are all fixed here. The file tests run in a temporary folder and check contents
 * and permission bits with POSIX calls.
 */
#include "app/registration/reports.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <regex>

#include "driver/text_encoding.h"
#include "testsupport/temp_dir.h"

namespace ts::app {
namespace {

// Returns the pieces between each \n, without the \n itself. A fragment after the last \n is
// dropped and reported as a failure, so every caller's text must end with a newline. For "a\nb\n"
// the result is {"a","b"}, and start ends at 4, the text's size.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    EXPECT_EQ(start, text.size()) << "the text ends with \\n";
    return lines;
}

// A filled RegData whose fields give the 17 fixed registration lines. FfdVer "4" and TaxSystems
// "0,2" go through the value formatters, and the fields set after the note must show up in no
// line.
driver::RegData sampleRegData() {
    driver::RegData d;
    d.PrinterSerial = "0493001234";
    d.FdNumber = "1";
    d.FpNumber = "2930119923";
    d.RegDate = "2024-03-15";
    d.RegTime = "09:05:07";
    d.FnSerial = "7281440500123456";
    d.FnEdition = "ФН-1.2 36";
    d.RNM = "0000000001010498";
    d.Inn = "1234567890";
    d.OrgName = "ООО \"Ромашка\"";
    d.Address = "г. Москва";
    d.Place = "Магазин";
    d.FfdVer = "4";
    d.TaxSystems = "0,2";
    d.TaxBase = "2";
    d.OfdInn = "7704358518";
    d.OfdName = "ОФД-Я";
    d.Base = "0";
    // Never in the report.
    d.RegNumber = "5";
    // These attribute fields are non-empty, yet the registration test still expects 17 lines, so
    // none of them adds a line.
    d.AutonomAttr = d.EncryptAttr = d.PrintAutoAttr = "1";
    d.Site = "www.nalog.gov.ru";
    d.EmailSender = "kkt@example.ru";
    d.AutoNumTag = "77";
    return d;
}

// Each key is padded to the longest key, "Дата и время закрытия", 21 characters counted as
// characters, not bytes. An empty place still prints its key and ": " with nothing after.
TEST(Reports, CloseFnReportIsEightLinesInA21CharacterColumn) {
    const std::string text = formatKeyValueText(buildCloseFnLines(
        "02.01.2027 23:59", "1234567890", 42, "0000000001010498", "7281440500123456", "0493001234", "г. Москва", ""));
    EXPECT_EQ(text,
              "Дата и время закрытия: 02.01.2027 23:59\n"
              "ФП                   : 1234567890\n"
              "Номер ФД             : 42\n"
              "РНМ                  : 0000 0000 0101 0498\n"
              "Номер ФН             : 7281440500123456\n"
              "ЗН ККТ               : 0493001234\n"
              "Адрес расчетов       : г. Москва\n"
              "Место расчетов       : \n");
}

TEST(Reports, RegistrationReportHas17FixedLinesInA31CharacterColumn) {
    const std::vector<kv> lines = buildRegistrationLines(sampleRegData());
    const std::vector<kv> expected = {
        {"ЗН ФР", "0493001234"},
        {"Номер ФД", "1"},
        {"ФП", "2930119923"},
        {"Дата и время регистрации", "15.03.2024 09:05"},
        {"Номер ФН", "7281440500123456"},
        {"Исполнение ФН", "ФН-1.2 36"},
        {"РНМ", "0000 0000 0101 0498"},
        {"ИНН организации", "1234567890"},
        {"Наименование организации", "ООО \"Ромашка\""},
        {"Адрес расчетов", "г. Москва"},
        {"Место расчетов", "Магазин"},
        {"Версия ФФД", "1.2"},
        {"Системы налогообложения (СНО)", "ОСН, УСН доход-расход"},
        {"Базовая система налогообложения", "2"},
        {"ИНН ОФД", "7704358518"},
        {"Наименование ОФД", "ОФД-Я"},
        {"Коды причин регистрации", "0"},
    };
    EXPECT_EQ(lines, expected);

    const std::vector<std::string> text = splitLines(formatKeyValueText(lines));
    ASSERT_EQ(text.size(), 17u);
    for (size_t i = 0; i < text.size(); ++i) {
        SCOPED_TRACE(text[i]);
        const size_t colon = text[i].find(": ");
        ASSERT_NE(colon, std::string::npos);
        // utf8CharCount counts characters, so Cyrillic keys of two bytes per letter still measure
        // 31; a byte count would fail every line.
        EXPECT_EQ(driver::utf8CharCount(text[i].substr(0, colon)), 31u);
        // The text after ": " must be the value untouched, so padding is only ever added on the
        // key side.
        EXPECT_EQ(text[i].substr(colon + 2), expected[i].Value);
    }
    EXPECT_EQ(text[13], "Базовая система налогообложения: 2");
}

// Attribute lines come after the 17 fixed ones in a fixed order (marking, services, catering,
// machine number), not in the order the fields were set. A field holding "0" still counts as set.
TEST(Reports, AttributeLinesFollowInTheirOrderWhenSet) {
    driver::RegData d = sampleRegData();
    d.AutoNumAttr = "77";
    d.MarkAttr = "1";
    d.DineAttr = "1";
    d.ServiceAttr = "0";  // not empty: shown as the device wrote it
    const std::vector<kv> lines = buildRegistrationLines(d);
    ASSERT_EQ(lines.size(), 21u);
    // Indices 17 to 20 are the four attribute lines.
    const std::vector<kv> attributes(lines.begin() + 17, lines.end());
    const std::vector<kv> expected = {
        {"Маркировка товаров", "1"}, {"Услуги", "0"}, {"Общепит", "1"}, {"Номер автомата", "77"}};
    EXPECT_EQ(attributes, expected);
}

// Index 11 is the FFD version line: code "4" is shown as "1.2", and the other codes, an empty
// value and a value already reading "1.2" pass through as given. A default RegData still yields at
// least 12 lines, so the index is in range.
TEST(Reports, FfdVersionOnlyFourIsNamed) {
    for (const auto& [code, shown] : std::vector<std::pair<std::string, std::string>>{
             {"4", "1.2"}, {"2", "2"}, {"3", "3"}, {"", ""}, {"1.2", "1.2"}}) {
        driver::RegData d;
        d.FfdVer = code;
        EXPECT_EQ(buildRegistrationLines(d)[11].Value, shown) << code;
    }
}

// Each line after the first in a value is indented by the key width plus two, so it starts under
// the first value character; for the 5-character key "Адрес" that is 7 spaces. CRLF, a lone CR and
// LF each count as one break, and a trailing CR leaves an indented empty line.
TEST(Reports, MultiLineValuesContinueInTheValueColumn) {
    struct Case {
        const char* name;
        std::vector<kv> lines;
        std::string text;
    } cases[] = {
        {"CRLF", {{"Адрес", "ул. Ленина\r\nд. 1"}, {"ИНН", "1"}}, "Адрес: ул. Ленина\n       д. 1\nИНН  : 1\n"},
        {"lone CR", {{"Ключ", "a\rb\r"}}, "Ключ: a\n      b\n      \n"},
        {"LF and CRLF", {{"K", "1\n2\r\n3"}}, "K: 1\n   2\n   3\n"},
        {"empty value", {{"Длинный ключ", ""}, {"К", "x"}}, "Длинный ключ: \nК           : x\n"},
        {"no lines", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(formatKeyValueText(c.lines), c.text);
    }
    // CRLF must be taken as one pair before a lone CR becomes LF, otherwise "\r\n" would give two
    // breaks; "c\n\r\n" ends as "c\n\n".
    EXPECT_EQ(normalizeNewlines("a\r\nb\rc\n\r\n"), "a\nb\nc\n\n");
}

// formatRNM splits 16 digits into four blocks of four, and returns 15 or 17 characters, empty
// input or non-digit text unchanged.
TEST(Reports, ValueFormatters) {
    struct Rnm {
        std::string in, out;
    } rnms[] = {
        {"0000000001047981", "0000 0000 0104 7981"},
        {"000000000104798", "000000000104798"},
        {"", ""},
        {"00000000010479811", "00000000010479811"},
        {"ФФФФФФФФ", "ФФФФФФФФ"},  // 16 bytes, not cut inside a character
    };
    for (const Rnm& c : rnms) EXPECT_EQ(formatRNM(c.in), c.out) << c.in;

    struct DateCase {
        std::string date, time, out;
    } dates[] = {
        {"2024-03-15", "09:05:07", "15.03.2024 09:05"},
        {"2024-03-15", "09:05", "15.03.2024 09:05"},
        {"2024-03-15", "9:05", "2024-03-15 9:05"},
        {"2024-3-15", "09:05:07", "2024-3-15 09:05:07"},
        {"", "09:05", " 09:05"},
        {"", "", " "},
    };
    // A YYYY-MM-DD date with a two-digit HH:MM[:SS] time becomes DD.MM.YYYY HH:MM with the seconds
    // dropped. In every other case shown, date and time are joined by one space, even when both
    // are empty.
    for (const DateCase& c : dates) EXPECT_EQ(formatDateTime(c.date, c.time), c.out) << c.date << "|" << c.time;

    struct TaxCase {
        std::string codes, out;
    } taxes[] = {
        {"0,2", "ОСН, УСН доход-расход"},
        {"1,9", "УСН доход, 9"},
        {"0,", "ОСН, "},
        {" 3 , 4,5", "ЕНВД, ЕСХН, Патент"},
        {"", ""},
        {"12", "12"},
    };
    // Codes are split on commas and trimmed of spaces, and each known code is replaced by its
    // name. Unknown codes such as 9 or 12, and empty items, stay as they are, joined by ", ".
    for (const TaxCase& c : taxes) EXPECT_EQ(formatTaxSystems(c.codes), c.out) << c.codes;
}

// A stored ready text is returned whatever the kind. Otherwise a known kind and report data of the
// matching type are both required, and each failure gives the Russian message checked here, naming
// the wrong data type with its namespace.
TEST(Reports, FormattedTextAndItsFailures) {
    // Fields are in the same order as buildCloseFnLines' arguments, which the last check below
    // compares against.
    const ReportFnCloseData close{"—", "1", 2, "", "", "", "", ""};
    struct Case {
        const char* name;
        ReportMeta meta;
        std::string error;  // empty: succeeds
    } cases[] = {
        {"no data", {kReportRegistration, "Отчет", {}, "готовый"}, "нет данных отчёта"},
        {"unknown kind", {"z_report", "", close, ""}, "неизвестный вид отчёта: z_report"},
        {"empty kind", {"", "Неизвестный отчет", close, ""}, "неизвестный вид отчёта: "},
        {"closing data for a registration", {kReportRegistration, "", close, ""},
         "данные другого вида, чем нужны отчёту: ts::app::ReportFnCloseData"},
        {"registration data for a closing", {kReportCloseFn, "", driver::RegData{}, ""},
         "данные другого вида, чем нужны отчёту: ts::driver::RegData"},
        {"closing", {kReportCloseFn, "", close, ""}, ""},
        {"ready text over an unknown kind", {"z", "", close, "готовый текст"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text = buildFormattedReportText(c.meta);
        if (c.error.empty()) {
            EXPECT_TRUE(text.ok()) << text.error().message();
        } else {
            ASSERT_FALSE(text.ok());
            EXPECT_EQ(text.error().message(), c.error);
        }
    }
    // The ready text wins even over a kind that would otherwise be an error.
    EXPECT_EQ(buildFormattedReportText({"z", "", close, "готовый текст"}).value(), "готовый текст");
    EXPECT_EQ(buildFormattedReportText({kReportCloseFn, "", close, ""}).value(),
              formatKeyValueText(buildCloseFnLines("—", "1", 2, "", "", "", "", "")));
}

// The RNM first, then the kind and the local time: reports of one register
// on one day no longer share a name.
TEST(Reports, ProposedFileName) {
    // One RNM has spaces and the other has none, yet both give the same prefix, so spaces are
    // removed before the RNM goes into the name.
    driver::RegData reg;
    reg.RNM = "0000 0000 0104 7981";
    ReportFnCloseData close;
    close.RNM = "0000000001047981";
    driver::RegData hostile;
    // Path and wildcard characters are dropped, not replaced, in both the RNM and the kind:
    // "../etc/pa*ss?" becomes "..etcpass" and "a/b" becomes "ab".
    hostile.RNM = "../etc/pa*ss?";
    struct Case {
        ReportKind kind;
        ReportData data;
        std::string stamp, name;
    } cases[] = {
        {kReportRegistration, reg, "20240315_090500", "0000000001047981_registration_20240315_090500.txt"},
        {kReportCloseFn, close, "20240315_090500", "0000000001047981_close_fn_20240315_090500.txt"},
        {kReportRegistration, reg, "20240315_173012", "0000000001047981_registration_20240315_173012.txt"},
        {kReportRegistration, driver::RegData{}, "20240315_090500", "Report_registration_20240315_090500.txt"},
        {"", std::monostate{}, "20240315_090500", "Report_report_20240315_090500.txt"},
        {"a/b", hostile, "20240315_090500", "..etcpass_ab_20240315_090500.txt"},
    };
    // With no RNM the prefix is "Report", an empty kind is named "report", and the given stamp is
    // used verbatim before ".txt".
    for (const Case& c : cases) EXPECT_EQ(generateReportFileName({c.kind, "", c.data, ""}, c.stamp), c.name);
    // Without a stamp, the current time goes in as YYYYMMDD_HHMMSS, checked loosely by the
    // pattern.
    const std::string now = generateReportFileName({kReportCloseFn, "", close, ""});
    EXPECT_TRUE(std::regex_match(
        now, std::regex("0000000001047981_close_fn_20[0-9]{2}[01][0-9][0-3][0-9]_[0-2][0-9][0-5][0-9][0-6][0-9]\\.txt")))
        << now;
    EXPECT_NE(generateReportFileName({kReportRegistration, "", reg, ""}, "20240315_090500"),
              generateReportFileName({kReportCloseFn, "", close, ""}, "20240315_090500"));
}

// writeReportFile returns an Error that is false on success. It writes the text byte for byte and
// truncates a longer existing file.
TEST(Reports, SavedFileIsTheTextAsItIsWithMode0644) {
    testsupport::TempDir folder;
    const std::string path = folder.file("Report_20240315.txt");
    testsupport::writeFileText(path, std::string(5000, 'x'));  // an existing, longer file is truncated
    ::chmod(path.c_str(), 0600);
    const std::string text = formatKeyValueText({{"РНМ", "0000 0000 0104 7981"}, {"Адрес", "a\r\nb"}});
    ASSERT_FALSE(writeReportFile(path, text));
    EXPECT_EQ(testsupport::fileText(path), text);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // The saved file must not begin with the three bytes given here, so nothing is put in front of
    // the text.
    EXPECT_NE(testsupport::fileText(path).rfind("\xEF\xBB\xBF", 0), 0u);

    const std::string fresh = folder.file("new.txt");
    // The umask is fixed to 022 so the new file's mode depends only on what writeReportFile asks
    // for; it is restored right after the call.
    const mode_t old = ::umask(022);
    ASSERT_FALSE(writeReportFile(fresh, text));
    ::umask(old);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    // A missing parent folder makes the write fail. reportSaveFailureText puts a caption line
    // first, then the path and the system error text.
    const Error failed = writeReportFile(folder.file("missing/report.txt"), text);
    ASSERT_TRUE(failed);
    EXPECT_EQ(reportSaveFailureText(failed),
              "Не удалось сохранить файл:\n" + folder.file("missing/report.txt") + ": No such file or directory");
}

// reportInitialFolder appends /Documents to HOME and returns empty when HOME is unset. HOME is put
// back afterwards so later tests see the environment as before.
TEST(Reports, InitialFolderIsDocumentsUnderHome) {
    const char* saved = std::getenv("HOME");
    const std::string home = saved ? saved : "";
    ::setenv("HOME", "/home/engineer", 1);
    EXPECT_EQ(reportInitialFolder(), "/home/engineer/Documents");
    ::unsetenv("HOME");
    EXPECT_EQ(reportInitialFolder(), "");
    if (saved) ::setenv("HOME", home.c_str(), 1);
}

}  // namespace
}  // namespace ts::app
