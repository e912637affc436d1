/*
 * Builds the key/value lines of the fiscal reports and turns them into aligned text, file names
 * and dialog texts. buildFormattedReportText is the entry point. It checks that a record exists
 * and prefers ready text. Otherwise buildReportLines picks the builder by kind and checks that the
 * variant holds that kind's record. formatKeyValueText then aligns the lines by character count.
 * Helpers reformat device values (RNM groups, date and time, tax names) and fall back to the raw
 * text for any form they do not recognise.
 */
#include "app/registration/reports.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "app/code_lists.h"
#include "app/registration/reg_tables.h"
#include "common/local_time.h"
#include "driver/text_encoding.h"

namespace ts::app {
namespace {

using driver::RegData;

// An attribute line of the registration report and the field it shows.
struct AttributeLine {
    const char* key;
    std::string RegData::*field;
};

// In report order; each line is printed only when its field is not empty.
constexpr AttributeLine kAttributeLines[] = {
    {"Маркировка товаров", &RegData::MarkAttr},
    {"Подакцизные товары", &RegData::ExciseAttr},
    {"Расчеты в сети Интернет", &RegData::InternetAttr},
    {"Услуги", &RegData::ServiceAttr},
    {"БСО", &RegData::BsoAttr},
    {"Лотерея", &RegData::LotteryAttr},
    {"Азартные игры", &RegData::GamblingAttr},
    {"Ломбард", &RegData::PawnAttr},
    {"Страхование", &RegData::InsAttr},
    {"Общепит", &RegData::DineAttr},
    {"Оптовая торговля", &RegData::OptAttr},
    {"Вендинг", &RegData::VendAttr},
    {"Автоматический режим", &RegData::AutoModeAttr},
    {"Номер автомата", &RegData::AutoNumAttr},
};

bool isAscii(const std::string& text) {
    for (unsigned char c : text) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Code "4" is shown as "1.2"; any other code is printed unchanged.
std::string ffdVersionName(const std::string& code) { return code == "4" ? "1.2" : code; }

std::string typeName(const ReportData& data) {
    // Gives the error message a name for whatever the variant holds.
    if (std::holds_alternative<RegData>(data)) return "ts::driver::RegData";
    if (std::holds_alternative<ReportFnCloseData>(data)) return "ts::app::ReportFnCloseData";
    return "nil";
}

std::string rnmOf(const ReportData& data) {
    if (const auto* reg = std::get_if<RegData>(&data)) return reg->RNM;
    if (const auto* close = std::get_if<ReportFnCloseData>(&data)) return close->RNM;
    return "";
}

// Spaces go as the report's RNM grouping has them; characters a file name
// cannot hold go too, since the RNM is the device's text.
std::string fileNamePart(const std::string& rnm) {
    std::string out;
    for (unsigned char c : rnm) {
        // Control characters are tested before strchr, so a NUL byte never matches the string's
        // terminator. "0000 0000 0104 7981" gives "0000000001047981".
        if (c == ' ' || c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c)) continue;
        out += static_cast<char>(c);
    }
    return out;
}

std::string localTimeStamp() { return localTimeNow("%Y%m%d_%H%M%S"); }

}  // namespace

Result<std::vector<kv>> buildReportLines(const ReportData& data, const ReportKind& kind) {
    // A kind is matched by exact text; a record of the other alternative is an error rather than
    // an empty report.
    if (kind == kReportCloseFn) {
        const auto* d = std::get_if<ReportFnCloseData>(&data);
        if (!d) return Error("данные другого вида, чем нужны отчёту: " + typeName(data));
        return buildCloseFnLines(d->DateTime, d->FP, d->FD, d->RNM, d->FNNumber, d->KKTNumber, d->Address,
                                 d->Place);
    }
    if (kind == kReportRegistration) {
        const auto* d = std::get_if<RegData>(&data);
        if (!d) return Error("данные другого вида, чем нужны отчёту: " + typeName(data));
        return buildRegistrationLines(*d);
    }
    return Error("неизвестный вид отчёта: " + kind);
}

std::vector<kv> buildRegistrationLines(const RegData& d) {
    std::vector<kv> lines = {
        {"ЗН ФР", d.PrinterSerial},
        {"Номер ФД", d.FdNumber},
        {"ФП", d.FpNumber},
        {"Дата и время регистрации", formatDateTime(d.RegDate, d.RegTime)},
        {"Номер ФН", d.FnSerial},
        {"Исполнение ФН", d.FnEdition},
        {"РНМ", formatRNM(d.RNM)},
        {"ИНН организации", d.Inn},
        {"Наименование организации", d.OrgName},
        {"Адрес расчетов", d.Address},
        {"Место расчетов", d.Place},
        {"Версия ФФД", ffdVersionName(d.FfdVer)},
        {"Системы налогообложения (СНО)", formatTaxSystems(d.TaxSystems)},
        {"Базовая система налогообложения", d.TaxBase},
        {"ИНН ОФД", d.OfdInn},
        {"Наименование ОФД", d.OfdName},
        {"Коды причин регистрации", d.Base},
    };
    for (const AttributeLine& a : kAttributeLines) {
        // Attribute lines follow the fixed ones, so the line count varies from 17 to 31.
        if (!(d.*a.field).empty()) lines.push_back({a.key, d.*a.field});
    }
    return lines;
}

std::vector<kv> buildCloseFnLines(const std::string& dateTime, const std::string& fp, int64_t fd,
                                  const std::string& rnm, const std::string& fnNumber,
                                  const std::string& kktNumber, const std::string& address,
                                  const std::string& place) {
    return {
        {"Дата и время закрытия", dateTime},
        {"ФП", fp},
        {"Номер ФД", std::to_string(fd)},
        {"РНМ", formatRNM(rnm)},
        {"Номер ФН", fnNumber},
        {"ЗН ККТ", kktNumber},
        {"Адрес расчетов", address},
        {"Место расчетов", place},
    };
}

std::string normalizeNewlines(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
            continue;
        }
        out += '\n';
        // A "\r\n" pair becomes one newline: "a\r\nb\rc" gives "a\nb\nc".
        if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

std::string formatKeyValueText(const std::vector<kv>& lines) {
    size_t width = 0;
    // Width counts UTF-8 characters, not bytes, so Cyrillic keys line up: for "ФП" and "Номер ФД"
    // the width is 8 and "ФП" gets six spaces.
    for (const kv& line : lines) width = std::max(width, driver::utf8CharCount(line.Key));
    // Continuation lines start under the value, past the key width and ": ".
    const std::string indent(width + 2, ' ');
    std::string text;
    for (const kv& line : lines) {
        text += line.Key + std::string(width - driver::utf8CharCount(line.Key), ' ') + ": ";
        const std::string value = normalizeNewlines(line.Value);
        size_t start = 0;
        // Every line of the value is written, including an empty last one: a value ending in "\n"
        // gives an extra indented empty line.
        for (bool first = true;; first = false) {
            const size_t end = value.find('\n', start);
            if (!first) text += indent;
            text += value.substr(start, end == std::string::npos ? std::string::npos : end - start);
            text += '\n';
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return text;
}

Result<std::string> buildFormattedReportText(const ReportMeta& meta) {
    // Checked before Text, so ready text without a record is still refused.
    if (std::holds_alternative<std::monostate>(meta.Data)) return Error("нет данных отчёта");
    if (!meta.Text.empty()) return meta.Text;
    auto lines = buildReportLines(meta.Data, meta.Kind);
    if (!lines.ok()) return lines.error();
    return formatKeyValueText(lines.value());
}

// The byte positions below are only meaningful for ASCII texts; a device
// text with other characters is shown as it came rather than cut mid-character.
std::string formatRNM(const std::string& rnm) {
    // "0000000001047981" gives "0000 0000 0104 7981"; 15 or 17 characters come back unchanged.
    if (rnm.size() != 16 || !isAscii(rnm)) return rnm;
    return rnm.substr(0, 4) + " " + rnm.substr(4, 4) + " " + rnm.substr(8, 4) + " " + rnm.substr(12, 4);
}

std::string formatDateTime(const std::string& date, const std::string& time) {
    // Only the lengths and ASCII are checked, not the separators; seconds are dropped.
    if (date.size() != 10 || time.size() < 5 || !isAscii(date) || !isAscii(time.substr(0, 5))) {
        return date + " " + time;
    }
    return date.substr(8, 2) + "." + date.substr(5, 2) + "." + date.substr(0, 4) + " " + time.substr(0, 2) + ":" +
           time.substr(3, 2);
}

std::string formatTaxSystems(const std::string& codes) {
    std::string text;
    bool first = true;
    for (const std::string& piece : splitCodeList(codes)) {
        if (!first) text += ", ";
        first = false;
        const TaxSystem* t = findTaxSystem(piece);
        // The report name is used even where the caption is empty, so code "3" is named too.
        text += t ? t->reportName : piece;
    }
    return text;
}

std::string generateReportFileName(const ReportMeta& meta) { return generateReportFileName(meta, localTimeStamp()); }

std::string generateReportFileName(const ReportMeta& meta, const std::string& stamp) {
    std::string name = fileNamePart(rnmOf(meta.Data));
    // Falls back when the RNM is missing or every character was removed.
    if (name.empty()) name = "Report";
    // The kind is filtered the same way, since it becomes part of the path.
    std::string kind = fileNamePart(meta.Kind);
    if (kind.empty()) kind = "report";
    return name + "_" + kind + "_" + stamp + ".txt";
}

std::string reportReplaceQuestion(const std::string& path) {
    return "Файл уже существует:\n" + path + "\nЗаменить его?";
}


std::string reportSaveFailureText(const Error& error) { return "Не удалось сохранить файл:\n" + error.message(); }

}  // namespace ts::app
