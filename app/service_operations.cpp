/*
 * Defines the one-click service operations, each a label and a sequence of driver calls whose
 * results are dropped. Also holds the texts shown when time sync or the technical reset fails, and
 * the check and setter for the OfdClient value.
 */
#include "app/service_operations.h"

namespace ts::app {
namespace {

constexpr int64_t kFeedLines = 5;
constexpr int64_t kDrawerJob = 2;

}  // namespace

std::span<const ServiceOperation> oneClickOperations() {
    // Static storage, so the returned span stays valid for the whole run. Only the last entry sets
    // the third field.
    static constexpr ServiceOperation operations[] = {
        {"Прогон/Отрезка",
         [](driver::Driver& d) {
             (void)d.Feed(kFeedLines);
             (void)d.Cut();
         }},
        {"Ден. ящик", [](driver::Driver& d) { (void)d.DeviceJob(kDrawerJob); }},
        {"X-отчёт", [](driver::Driver& d) { (void)d.PrintXReport(); }},
        {"Сброс МГМ", [](driver::Driver& d) { (void)d.ResetMGM(); }, true},
    };
    return operations;
}

std::string timeSyncFailureText(const Error& error) { return "Ошибка синхронизации: " + error.message(); }

std::string techResetFailureText(const Error& error) { return "Сбой тех. обнуления: " + error.message(); }

// Only the exact text "0" asks for confirmation. After keepExternalOfdClient writes "1", this
// returns false.
bool ofdClientNeedsConfirmation(const ServiceViewModel& model) { return model.OfdClient == "0"; }

void keepExternalOfdClient(ServiceViewModel& model) { model.OfdClient = "1"; }

}  // namespace ts::app
