// The one-line result of each fiscal operation: made (with what is known of
// the document), not made, and unknown, for every kind of outcome.
#include "app/fiscal/fiscal_result_line.h"

#include <gtest/gtest.h>

#include <functional>

namespace ts::app {
namespace {

// The serial number that prefixes every expected line. The last case passes an empty serial
// instead, to show the wording for an unknown serial.
const char* const kSerial = "0493001234";

// The third field marks the failure as uncertain. `notMade` clears it, so the line reads "документ
// не сделан".
OperationFailure notMade(const std::string& message) { return {"Ошибка", Error(message), false}; }
// With that field set, the line reads "неизвестно, сделан ли документ" in place of the not-made
// wording.
OperationFailure uncertain(const std::string& message) { return {"Ошибка", Error(message), true}; }

// A made registration-type outcome. Its operation kind picks the verb, and an empty sign drops the
// ФП part, as the `FnReplacedWithoutItsSign` case expects.
RegistrationOutcome registration(FiscalOperation operation, std::string fd, std::string fp) {
    RegistrationOutcome o;
    o.Operation = operation;
    o.Response = driver::RegResponse{std::move(fd), std::move(fp)};
    return o;
}

RegistrationOutcome failedRegistration(FiscalOperation operation, OperationFailure failure) {
    RegistrationOutcome o;
    o.Operation = operation;
    o.Failure = std::move(failure);
    return o;
}

// A closed shift where the shift number and document number are each either known or not read
// back. Each missing part is left out of the line.
ShiftClosingOutcome zReport(std::optional<int64_t> shift, std::optional<int64_t> fd, std::string fp) {
    ShiftClosingOutcome o;
    o.Closed = true;
    o.ShiftNumber = shift;
    o.FdNumber = fd;
    o.FpNumber = std::move(fp);
    o.Warnings = {"номер смены прочитать не удалось: нет ответа"};  // warnings stay out of the line
    return o;
}

// The cases expect the headline lowercased, its final period dropped and "№N" put after "смена"
// when the shift number is known. Without a number, the ФД or the shift number follows after a
// comma.
ShiftOutcome shiftDocument(const char* headline, std::optional<int64_t> shift, std::optional<int64_t> fd,
                           std::string fp) {
    ShiftOutcome o;
    o.Headline = headline;
    o.ShiftNumber = shift;
    o.FdNumber = fd;
    o.FpNumber = std::move(fp);
    return o;
}

// Sets only `Failure`, for any outcome type that has one. The line must then come from the failure
// alone.
template <class Outcome>
Outcome failed(OperationFailure failure) {
    Outcome o;
    o.Failure = std::move(failure);
    return o;
}

// The line is built by a `std::function`, so it runs inside the test body, not when the parameter
// list is built.
struct LineCase {
    const char* name;
    std::function<std::string()> line;
    const char* expected;
};

// gtest prints a parameter with this function on failure, so the case name is shown instead of raw
// bytes.
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.name; }

class FiscalResultLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(FiscalResultLine, SaysWhatBecameOfTheDocument) { EXPECT_EQ(GetParam().line(), GetParam().expected); }

// The reason for a lost answer, shared by the uncertain and not-made closing cases.
const std::string kLost = "ответ ККТ на команду не получен (Соединение закрыто)";

INSTANTIATE_TEST_SUITE_P(
    Outcomes, FiscalResultLine,
    ::testing::Values(
        LineCase{"ZReportMade",
                 [] { return fiscalResultLine(kSerial, zReport(5, 212, "1234567890")); },
                 "ККТ 0493001234: смена №5 закрыта, ФД 212, ФП 1234567890"},
        LineCase{"ZReportMadeWithNothingReadBack",
                 [] { return fiscalResultLine(kSerial, zReport(std::nullopt, std::nullopt, "")); },
                 "ККТ 0493001234: смена закрыта"},
        LineCase{"ZReportWithoutItsSign",
                 [] { return fiscalResultLine(kSerial, zReport(5, 212, "")); },
                 "ККТ 0493001234: смена №5 закрыта, ФД 212"},
        LineCase{"ZReportUnknown",
                 [] {
                     // A message that already starts with the uncertain wording is kept, only with
                     // its first letter lowercased, rather than prefixed a second time.
                     return fiscalResultLine(
                         kSerial, failed<ShiftClosingOutcome>(uncertain(
                                      "Неизвестно, сделан ли документ: " + kLost +
                                      ", а номер последнего документа ФН прочитать не удалось (нет связи).")));
                 },
                 "ККТ 0493001234: неизвестно, сделан ли документ: ответ ККТ на команду не получен (Соединение "
                 "закрыто), а номер последнего документа ФН прочитать не удалось (нет связи)."},
        LineCase{"ZReportLostAndNotMade",
                 [] {
                     // A not-made message that already says so is likewise only lowercased, and
                     // its retry advice stays.
                     return fiscalResultLine(kSerial, failed<ShiftClosingOutcome>(notMade(
                                                          "Документ не сделан: " + kLost + ". Операцию можно повторить.")));
                 },
                 "ККТ 0493001234: документ не сделан: ответ ККТ на команду не получен (Соединение закрыто). "
                 "Операцию можно повторить."},
        LineCase{"ZReportRefused",
                 [] {
                     // A bare register error gets "документ не сделан: " put in front of it,
                     // unlike the two cases above.
                     return fiscalResultLine(kSerial,
                                             failed<ShiftClosingOutcome>(notMade("Ошибка ККТ #16: Смена закрыта")));
                 },
                 "ККТ 0493001234: документ не сделан: Ошибка ККТ #16: Смена закрыта"},
        LineCase{"RegistrationMade",
                 [] { return fiscalResultLine(kSerial, registration(FiscalOperation::Registration, "1", "2882151723")); },
                 "ККТ 0493001234: регистрация выполнена, ФД 1, ФП 2882151723"},
        LineCase{"ReregistrationMade",
                 [] { return fiscalResultLine(kSerial, registration(FiscalOperation::Reregistration, "7", "11")); },
                 "ККТ 0493001234: перерегистрация выполнена, ФД 7, ФП 11"},
        LineCase{"FnReplacedWithoutItsSign",
                 [] { return fiscalResultLine(kSerial, registration(FiscalOperation::FnReplacement, "8", "")); },
                 "ККТ 0493001234: ФН заменён, ФД 8"},
        LineCase{"ReregistrationUnknown",
                 [] {
                     return fiscalResultLine(kSerial, failedRegistration(FiscalOperation::Reregistration,
                                                                         uncertain("Нет связи с ККТ")));
                 },
                 "ККТ 0493001234: неизвестно, сделан ли документ: Нет связи с ККТ"},
        LineCase{"RegistrationRefused",
                 [] {
                     return fiscalResultLine(kSerial, failedRegistration(FiscalOperation::Registration,
                                                                         notMade("Ошибка ККТ #20: Неверный ИНН")));
                 },
                 "ККТ 0493001234: документ не сделан: Ошибка ККТ #20: Неверный ИНН"},
        LineCase{"FnClosed",
                 [] {
                     // A closed FN reports the document number and sign from `Closed`. The empty
                     // third field does not show in the line.
                     CloseFnOutcome o;
                     o.Closed = driver::CloseFnResult{15, "3020661520", ""};
                     return fiscalResultLine(kSerial, o);
                 },
                 "ККТ 0493001234: фискальный архив закрыт, ФД 15, ФП 3020661520"},
        LineCase{"FnClosingUnknown",
                 [] { return fiscalResultLine(kSerial, failed<CloseFnOutcome>(uncertain("Нет связи с ККТ"))); },
                 "ККТ 0493001234: неизвестно, сделан ли документ: Нет связи с ККТ"},
        LineCase{"ShiftOpened",
                 [] { return fiscalResultLine(kSerial, shiftDocument("Смена открыта.", 6, 213, "99")); },
                 "ККТ 0493001234: смена №6 открыта, ФД 213, ФП 99"},
        LineCase{"ShiftClosedByACashier",
                 [] { return fiscalResultLine(kSerial, shiftDocument("Смена закрыта.", std::nullopt, 214, "")); },
                 "ККТ 0493001234: смена закрыта, ФД 214"},
        LineCase{"XReport",
                 [] { return fiscalResultLine(kSerial, shiftDocument("X-отчёт напечатан.", 6, std::nullopt, "")); },
                 "ККТ 0493001234: X-отчёт напечатан, смена №6"},
        LineCase{"ShiftOpeningNotMade",
                 [] { return fiscalResultLine(kSerial, failed<ShiftOutcome>(notMade("Ошибка ККТ #17: Смена открыта"))); },
                 "ККТ 0493001234: документ не сделан: Ошибка ККТ #17: Смена открыта"},
        LineCase{"SerialNotKnown",
                 [] { return fiscalResultLine("", zReport(5, 212, "1")); },
                 "ККТ (заводской номер неизвестен): смена №5 закрыта, ФД 212, ФП 1"}),
    [](const ::testing::TestParamInfo<LineCase>& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace ts::app
