// The RNM dialog's logic ("Вычислить (CRC)"): what it checks before opening,
// where its serial number comes from, and what "Сгенерировать" computes.
#pragma once

#include <string>

#include "common/error.h"
#include "driver/driver.h"

namespace ts::app {

inline constexpr const char* kRnmDialogTitle = "Генерация РНМ (CRC16)";
inline constexpr const char* kRnmDefaultOrderNumber = "1";
inline constexpr int kRnmSerialMaxLength = 20;
inline constexpr int kRnmOrderMaxLength = 10;

// The form's INN trimmed, when it is 10 or 12 bytes long (only the length is
// checked); else the text of the "Ошибка" box.
Result<std::string> innForRnm(const std::string& formInn);

// The device's factory number for the dialog's first value, read on a
// background task; empty when the query fails.
std::string readSerialForRnm(driver::Driver& driver);

// "Сгенерировать": "Введите заводской номер" without a serial number, else the RNM.
Result<std::string> generateRnm(const std::string& serial, const std::string& orderNumber,
                                const std::string& inn);

}  // namespace ts::app
