// The one line a fiscal operation's result takes in a log, naming the register
// it ran on by its factory number:
//   "ККТ 0493001234: смена №5 закрыта, ФД 212, ФП 1234567890"
//   "ККТ 0493001234: неизвестно, сделан ли документ: …"
//   "ККТ 0493001234: документ не сделан: …"
// The window writes it to its log panel whichever register is connected when
// the result comes; the command line can print the same line.
#pragma once

#include <string>

#include "app/fiscal/fiscal_operations.h"
#include "app/fiscal/shift_operations.h"

namespace ts::app {

// `serial` is the factory number of the register the operation started on.
// A made document is named with its number and fiscal sign as far as they
// are known; an outcome without a document says whether it is known that
// none was made, with the error's text (its own "Документ не сделан: " or
// "Неизвестно, сделан ли документ: " not repeated).
std::string fiscalResultLine(const std::string& serial, const RegistrationOutcome& outcome);
std::string fiscalResultLine(const std::string& serial, const CloseFnOutcome& outcome);
std::string fiscalResultLine(const std::string& serial, const ShiftClosingOutcome& outcome);
std::string fiscalResultLine(const std::string& serial, const ShiftOutcome& outcome);

}  // namespace ts::app
