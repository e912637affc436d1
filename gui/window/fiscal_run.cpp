#include "gui/window/fiscal_run.h"

#include "gui/window/log.h"

namespace ts::gui {
namespace {

// How the window names each fiscal operation: in the log when a second start
// is refused, and in the connection bar's reason to wait.
struct FiscalNames {
    app::FiscalOperation operation;
    const char* name;     // "Регистрация"
    const char* running;  // "регистрация", after "Идёт"
    const char* its;      // "её" or "его": the operation's, before "завершения"
};

constexpr FiscalNames kFiscalNames[] = {
    {app::FiscalOperation::Registration, "Регистрация", "регистрация", "её"},
    {app::FiscalOperation::Reregistration, "Перерегистрация", "перерегистрация", "её"},
    {app::FiscalOperation::FnReplacement, "Замена ФН", "замена ФН", "её"},
    {app::FiscalOperation::FnClosing, "Закрытие ФН", "закрытие фискального архива", "его"},
    {app::FiscalOperation::ShiftClosing, "Z-отчёт", "закрытие смены (Z-отчёт)", "его"},
};

const FiscalNames& namesOf(app::FiscalOperation operation) {
    for (const FiscalNames& n : kFiscalNames) {
        if (n.operation == operation) return n;
    }
    return kFiscalNames[0];
}

}  // namespace

std::string fiscalOperationName(app::FiscalOperation operation) { return namesOf(operation).name; }

std::string fiscalRunningText(app::FiscalOperation operation, const std::string& serial) {
    const FiscalNames& n = namesOf(operation);
    return std::string("Идёт ") + n.running + " ККТ " + serial + " — дождитесь " + n.its + " завершения.";
}

FiscalStart beginFiscal(WindowContext& ctx, app::FiscalOperation operation) {
    DeviceSession session = ctx.connectedDevice();
    if (!session) return {};
    ExclusiveHold hold =
        ctx.beginExclusive(fiscalOperationName(operation), fiscalRunningText(operation, session.serial));
    if (!hold) return {};
    return {std::move(session), std::move(hold)};
}

void tellFiscalOutcome(Dialogs& dialogs, const std::string& serial, bool current, const FiscalTelling& telling) {
    // Another register is connected now: the box says whose document it is.
    const std::string text = current ? telling.text : "ККТ " + serial + " (уже не подключена):\n" + telling.text;
    if (telling.made) {
        if (current && telling.reportFollows && !telling.warned) return;  // the report says it
        dialogs.showMessage("Успех", text, telling.warned ? DialogIcon::Warning : DialogIcon::Information);
        return;
    }
    // A document known not to be made is in the log; its box is for the
    // register still at hand.
    if (telling.failure && (telling.failure->Uncertain || current)) dialogs.showError(telling.failure->Title, text);
}

void logFiscalResult(const std::string& line, const std::vector<std::string>& warnings) {
    logUnchanged(line);
    for (const std::string& warning : app::warningLines(warnings)) logUnchanged(warning);
}

}  // namespace ts::gui
