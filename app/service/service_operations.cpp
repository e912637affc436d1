/*
 * Lists the four one-click operations as caption, run function and success line. It also builds
 * the log and box texts for operations, setting the clock and the technological reset. The OFD
 * client helpers test for the built-in client code that the confirmation guards, and restore the
 * external one.
 */
#include "app/service/service_operations.h"

namespace ts::app {
namespace {

constexpr int64_t kFeedLines = 5;
constexpr int64_t kDrawerJob = 2;

}  // namespace

std::span<const ServiceOperation> oneClickOperations() {
    // Captureless lambdas convert to the plain run pointer. The static array outlives every span
    // returned.
    static constexpr ServiceOperation operations[] = {
        {"Прогон/Отрезка",
         [](driver::Driver& d) {
             // Cut runs only when Feed succeeded; otherwise Feed's error is returned.
             if (Error err = d.Feed(kFeedLines)) return err;
             return d.Cut();
         },
         "Прогон и отрезка выполнены"},
        {"Ден. ящик", [](driver::Driver& d) { return d.DeviceJob(kDrawerJob); }, "Денежный ящик открыт"},
        {"X-отчёт", [](driver::Driver& d) { return d.PrintXReport(); }, "X-отчёт напечатан"},
        {"Сброс МГМ", [](driver::Driver& d) { return d.ResetMGM(); }, "Сброс МГМ выполнен", true},
    };
    return operations;
}

std::string operationFailureLine(const ServiceOperation& operation, const Error& error) {
    return std::string("Ошибка операции «") + operation.caption + "»: " + error.message();
}

std::string timeSetLogLine(const std::string& displayTime) { return "Время ККТ установлено: " + displayTime; }

std::string timeSyncFailureText(const Error& error) { return "Ошибка синхронизации: " + error.message(); }

std::string techResetFailureText(const Error& error) { return "Сбой тех. обнуления: " + error.message(); }

// "0" is the built-in client's code.
bool ofdClientNeedsConfirmation(const ServiceViewModel& model) { return model.OfdClient == "0"; }

void keepExternalOfdClient(ServiceViewModel& model) { model.OfdClient = "1"; }

}  // namespace ts::app
