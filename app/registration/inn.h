// The control digits of an INN, as the tax service computes them.
#pragma once

#include <string>

namespace ts::app {

// True for 10 digits whose last is the control digit of the first nine, and
// for 12 digits whose last two are the control digits of the first ten and
// eleven. Anything else (another length, a non-digit) is false.
bool innControlDigitsFit(const std::string& inn);

}  // namespace ts::app
