#include "app/registration/inn.h"

#include <array>
#include <span>

namespace ts::app {
namespace {

// The weights of each control digit over the digits before it; the digit is
// the weighted sum modulo 11, then modulo 10.
constexpr std::array<int, 9> kWeights10 = {2, 4, 10, 3, 5, 9, 4, 6, 8};
constexpr std::array<int, 10> kWeights11 = {7, 2, 4, 10, 3, 5, 9, 4, 6, 8};
constexpr std::array<int, 11> kWeights12 = {3, 7, 2, 4, 10, 3, 5, 9, 4, 6, 8};

// The digit at `weights.size()` against the ones before it.
bool controlDigitFits(const std::string& inn, std::span<const int> weights) {
    int sum = 0;
    for (size_t i = 0; i < weights.size(); ++i) sum += (inn[i] - '0') * weights[i];
    return sum % 11 % 10 == inn[weights.size()] - '0';
}

}  // namespace

bool innControlDigitsFit(const std::string& inn) {
    if (inn.find_first_not_of("0123456789") != std::string::npos) return false;
    if (inn.size() == 10) return controlDigitFits(inn, kWeights10);
    if (inn.size() == 12) return controlDigitFits(inn, kWeights11) && controlDigitFits(inn, kWeights12);
    return false;
}

}  // namespace ts::app
