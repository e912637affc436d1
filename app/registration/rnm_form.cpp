/*
 * Checks and prepares the inputs of the RNM dialog and hands them to the driver's RNM calculation.
 * The INN is trimmed and only its length checked. The serial number comes from the device, and a
 * failed query leaves it empty rather than blocking the dialog.
 */
#include "app/registration/rnm_form.h"

#include "common/text.h"
#include "driver/rnm.h"

namespace ts::app {

Result<std::string> innForRnm(const std::string& formInn) {
    std::string inn = trim(formInn);
    // Lengths are in bytes after trimming; digits are not checked.
    if (inn.size() != 10 && inn.size() != 12) {
        return Error("Для расчета РНМ заполните корректный ИНН пользователя (10 или 12 цифр).");
    }
    return inn;
}

std::string readSerialForRnm(driver::Driver& driver) {
    auto info = driver.GetFiscalInfo();
    // A failed query is not reported; the user types the serial instead.
    return info.ok() ? info.value().SerialNumber : std::string();
}

Result<std::string> generateRnm(const std::string& serial, const std::string& orderNumber,
                                const std::string& inn) {
    if (serial.empty()) return Error("Введите заводской номер");
    return driver::calculateRNM(orderNumber, inn, serial);
}

}  // namespace ts::app
