/*
 * Splits a command's words into values and the --yes flag, scanning left to right with one piece
 * of state: whether "--" has been seen.
 */
#include "cli/yes_option.h"

namespace ts::cli {
namespace {

// "-5" is a number and "-" the customary name of standard input: values both.
bool looksLikeOption(const std::string& word) {
    if (word.size() < 2 || word[0] != '-') return false;
    // "-5" and "-" are values and "-x" is an option; only the second character is checked.
    return !(word[1] >= '0' && word[1] <= '9');
}

}  // namespace

Result<ConfirmableArgs> takeYes(const std::vector<std::string>& args) {
    ConfirmableArgs taken;
    bool optionsEnded = false;
    for (const std::string& word : args) {
        if (optionsEnded) {
            // After "--" every word is a value except --yes, which is refused so it cannot end up
            // in a document.
            if (word == kYesOption) {
                return Error(std::string(kYesOption) + " после " + kEndOfOptions +
                             " не может быть значением: это подтверждение, его ставят до " + kEndOfOptions);
            }
            taken.values.push_back(word);
        } else if (word == kYesOption) {
            taken.confirmed = true;
        } else if (word == kEndOfOptions) {
            optionsEnded = true;
        } else if (looksLikeOption(word)) {
            return Error("неизвестный параметр " + word + " (значение, которое начинается с «-», пишут после " +
                         kEndOfOptions + ": " + kEndOfOptions + " " + word + ")");
        } else {
            taken.values.push_back(word);
        }
    }
    return taken;
}

}  // namespace ts::cli
