// The fiscal reports shown after a registration, a re-registration or the
// closing of the archive: the lines built from the device's records and
// their aligned text. The dialog and tallyscope-cli show the same text.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "common/error.h"
#include "driver/records.h"

namespace ts::app {

// "registration" (over a RegData) or "close_fn" (over a ReportFnCloseData);
// any other text is an unknown kind.
using ReportKind = std::string;
inline const ReportKind kReportRegistration = "registration";
inline const ReportKind kReportCloseFn = "close_fn";

struct ReportFnCloseData {
    std::string DateTime;  // DD.MM.YYYY HH:MM of the closing document, "—" when unknown
    std::string FP;
    int64_t FD = 0;
    std::string RNM;
    std::string FNNumber;
    std::string KKTNumber;
    std::string Address;
    std::string Place;
};

// The record a report is built from; monostate is "no data".
using ReportData = std::variant<std::monostate, driver::RegData, ReportFnCloseData>;

struct ReportMeta {
    ReportKind Kind;
    std::string Title;  // the dialog's title
    ReportData Data;
    std::string Text;  // when not empty, shown as it is instead of the built lines
};

// One report line.
struct kv {
    std::string Key;
    std::string Value;
    bool operator==(const kv&) const = default;
};

// The lines of the kind over its record: "unknown report kind: %v" for
// another kind, "invalid report data type: %T" when the record is not the
// kind's (RegData for "registration", ReportFnCloseData for "close_fn").
Result<std::vector<kv>> buildReportLines(const ReportData& data, const ReportKind& kind);

// The 17 fixed lines, then each attribute line whose field is not empty.
std::vector<kv> buildRegistrationLines(const driver::RegData& data);

// Always 8 lines.
std::vector<kv> buildCloseFnLines(const std::string& dateTime, const std::string& fp, int64_t fd,
                                  const std::string& rnm, const std::string& fnNumber,
                                  const std::string& kktNumber, const std::string& address,
                                  const std::string& place);

// Every line as the key padded with spaces to the longest key (in
// characters), ": " and the value; further lines of a multi-line value are
// indented to the value column. Each line ends with "\n".
std::string formatKeyValueText(const std::vector<kv>& lines);

// "\r\n" and lone "\r" become "\n".
std::string normalizeNewlines(const std::string& text);

// The meta's Text when set, else the formatted lines; "report data is nil"
// when there is no record.
Result<std::string> buildFormattedReportText(const ReportMeta& meta);

// 16 characters as four groups of four ("0000 0000 0104 7981"); any other text unchanged.
std::string formatRNM(const std::string& rnm);

// "2024-03-15" and "09:05:00" give "15.03.2024 09:05"; other forms give the
// date, a space and the time.
std::string formatDateTime(const std::string& date, const std::string& time);

// "0,2" gives "ОСН, УСН доход-расход"; unknown pieces stay as they are.
std::string formatTaxSystems(const std::string& codes);

// "<RNM without spaces>_<kind>_YYYYMMDD_HHMMSS.txt" of the local time now
// ("Report" when the record has no RNM, "report" for an empty kind): a
// registration report and a closing report, or two reports of one kind made
// at different times, are proposed different names.
std::string generateReportFileName(const ReportMeta& meta);
// The same with the local time given as YYYYMMDD_HHMMSS.
std::string generateReportFileName(const ReportMeta& meta, const std::string& stamp);

// Saving over a file that exists asks first, with Yes/No; No keeps the file.
inline constexpr const char* kReportReplaceTitle = "Подтверждение";
// "Файл уже существует:\n<path>\nЗаменить его?"
std::string reportReplaceQuestion(const std::string& path);

// Saving a report: the text as it is (UTF-8, no byte-order mark), the file
// created or truncated with permissions 0644. The error carries the path and
// the system's reason.
Error writeReportFile(const std::string& path, const std::string& text);

// The user's "Documents" folder under the home folder ($HOME, %USERPROFILE% on
// Windows); empty when the home folder is unknown.
std::string reportInitialFolder();

inline constexpr const char* kReportSaveTitle = "Сохранить отчет";
inline constexpr const char* kReportSavedText = "Файл успешно сохранен.";
// "Не удалось сохранить файл:\n" and the error's text.
std::string reportSaveFailureText(const Error& error);

}  // namespace ts::app
