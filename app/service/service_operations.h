// The service tab's device operations: the four one-click buttons, setting
// the clock, the technological reset, and the question before the built-in
// OFD client is chosen. Each runs on a background task with the driver the
// click started with; the texts are what the tab's boxes show.
#pragma once

#include <span>
#include <string>

#include "app/service/service_view_model.h"
#include "common/error.h"
#include "driver/driver.h"

namespace ts::app {

// A button of "Операции": no box, one log line saying how it ended.
struct ServiceOperation {
    const char* caption;
    Error (*run)(driver::Driver& driver);
    const char* doneLine;  // the log line when it succeeded: "X-отчёт напечатан"
    // It changes the register's state (not only the paper or the drawer):
    // one such operation at a time.
    bool writes = false;
};
// "Прогон/Отрезка" (Feed 5, then Cut), "Ден. ящик" (DeviceJob 2),
// "X-отчёт" (PrintXReport), "Сброс МГМ" (ResetMGM).
std::span<const ServiceOperation> oneClickOperations();

// The log line of an operation that failed: "Ошибка операции «X-отчёт»: " + error.
std::string operationFailureLine(const ServiceOperation& operation, const Error& error);

// "Установить": the text parses (parseTimeToSet) before anything is sent.
inline constexpr const char* kTimeSetText = "Время установлено успешно.";
// The log line once it is set: "Время ККТ установлено: 31.12.2030 23:59:58".
std::string timeSetLogLine(const std::string& displayTime);
std::string timeSyncFailureText(const Error& error);  // "Ошибка синхронизации: " + error

// "Тех. сброс": asked first, titled "ВНИМАНИЕ", with a warning icon; only Yes acts.
inline constexpr const char* kTechResetTitle = "ВНИМАНИЕ";
inline constexpr const char* kTechResetQuestion =
    "Выполнить ТЕХНОЛОГИЧЕСКОЕ ОБНУЛЕНИЕ?\nЭто полностью очистит настройки ККТ.";
inline constexpr const char* kTechResetDoneText = "Технологическое обнуление выполнено.";
inline constexpr const char* kTechResetDoneLogLine = "Технологическое обнуление выполнено";
std::string techResetFailureText(const Error& error);  // "Сбой тех. обнуления: " + error

// "Клиент:" set to "Встроенный (LAN)": asked, titled "Подтверждение"; on
// anything but Yes the choice goes back to external.
inline constexpr const char* kOfdClientQuestionTitle = "Подтверждение";
inline constexpr const char* kOfdClientQuestion =
    "Для использования встроенного клиента ОФД требуется подключение ФР к локальной сети (LAN).\n\n"
    "Подтверждаете переключение?";
bool ofdClientNeedsConfirmation(const ServiceViewModel& model);  // the built-in client "0" chosen
void keepExternalOfdClient(ServiceViewModel& model);              // back to "1"

}  // namespace ts::app
