// "Генерация РНМ (CRC16)": the order number and factory number that, with
// the form's INN, give the register's RNM.
#pragma once

#include <functional>
#include <string>

class QWidget;

namespace ts::gui {

class Dialogs;

// Modal over `owner`. "Сгенерировать" hands the RNM to `onRnm` and closes;
// without a factory number it shows "Введите заводской номер" and stays.
void runRnmGenerationDialog(QWidget* owner, Dialogs& dialogs, const std::string& inn, const std::string& serial,
                            const std::function<void(const std::string& rnm)>& onRnm);

}  // namespace ts::gui
