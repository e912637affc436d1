// Every operation that makes a fiscal document, in one table: the command it
// sends, the type of the document it must leave in the FN (the fiscal data
// format's document types), and its names where the engineer reads them. The
// window and the command line both go through fiscal_once.h, which proves
// each outcome by this table's document type.
#pragma once

#include <cstdint>

namespace ts::app {

enum class FiscalOperation { Registration, Reregistration, FnReplacement, FnClosing, ShiftOpening, ShiftClosing };

struct FiscalOperationInfo {
    FiscalOperation operation;
    const char* commandStart;  // how the command that makes the document begins
    int64_t documentType;      // the document it leaves in the FN
    bool onNewFn;              // the document is the first of a new FN put in by the operation
    const char* running;       // "регистрация": what runs, for a busy control's tooltip
    const char* headline;      // "Регистрация выполнена.": the first line of the outcome
    const char* failureTitle;  // the title of the box when nothing was made
};

const FiscalOperationInfo& fiscalOperationInfo(FiscalOperation operation);

}  // namespace ts::app
