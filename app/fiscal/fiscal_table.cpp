#include "app/fiscal/fiscal_table.h"

namespace ts::app {
namespace {

// Document types: 1 registration report, 11 report on a change of the
// registration's parameters (a new FN included), 2 shift opening report,
// 5 shift closing report, 6 FN closing report.
constexpr FiscalOperationInfo kOperations[] = {
    {FiscalOperation::Registration, "<REG ", 1, false, "регистрация", "Регистрация выполнена.", "Ошибка регистрации"},
    {FiscalOperation::Reregistration, "<REG ", 11, false, "перерегистрация", "Перерегистрация выполнена.",
     "Ошибка перерегистрации"},
    {FiscalOperation::FnReplacement, "<REG ", 11, true, "замена ФН", "ФН заменен!", "Ошибка замены ФН"},
    {FiscalOperation::FnClosing, "<MAKE FISCAL='CLOSE'", 6, false, "закрытие фискального архива",
     "Фискальный архив закрыт.", "Ошибка"},
    {FiscalOperation::ShiftOpening, "<Do SHIFT='OPEN'", 2, false, "открытие смены", "Смена открыта.", "Ошибка"},
    {FiscalOperation::ShiftClosing, "<Do SHIFT='CLOSE'", 5, false, "закрытие смены", "Смена закрыта.", "Ошибка"},
};

}  // namespace

const FiscalOperationInfo& fiscalOperationInfo(FiscalOperation operation) {
    for (const FiscalOperationInfo& info : kOperations) {
        if (info.operation == operation) return info;
    }
    return kOperations[0];
}

}  // namespace ts::app
