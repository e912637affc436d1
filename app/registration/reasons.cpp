/*
 * Builds the reason rows once from kTexts, taking each code from its caption. It also converts
 * between a Reasons text and one check flag per row. Both conversions index rows in reasonRows'
 * order, so the flags line up with the dialog's boxes.
 */
#include "app/registration/reasons.h"

#include <algorithm>
#include <array>

#include "app/code_lists.h"
#include "common/text.h"

namespace ts::app {
namespace {

constexpr std::array<const char*, 21> kTexts = {
    "1 - Замена ФН",
    "2 - Замена ОФД",
    "3 - Изменение реквизитов пользователя",
    "4 - Изменение адреса/места установки",
    "5 - Перевод кассы из автономного режима в режим передачи данных",
    "6 - Перевод кассы из режима передачи данных в автономный режим",
    "7 - Изменение версии модели ККТ",
    "8 - Изменение перечня СНО",
    "9 - Изменение номера автомата",
    "10 - Отключение автоматического режима (осуществление расчетов кассиром)",
    "11 - Включение автоматического режима",
    "12 - Включение режима БСО",
    "13 - Отключение режима БСО",
    "14 - Отключение режима расчетов в сети Интернет",
    "15 - Включение режима расчетов в Интернет (можно не печатать чек и БСО)",
    "18 - Отключение режима азартных игр",
    "19 - Включение режима азартных игр (прием ставок, выплата выигрыша)",
    "20 - Отключение режима лотерей",
    "21 - Включение режима лотерей (продажа билетов, выплата выигрышей)",
    "22 - Изменение версии ФФД",
    "32 - Иные причины",
};

// The code is read from the caption itself, so the two cannot disagree.
std::vector<ReasonRow> buildRows() {
    std::vector<ReasonRow> rows;
    for (const char* text : kTexts) {
        const std::string caption = text;
        // For "10 - Отключение ..." the part before " - " is "10". A caption that did not parse
        // would get the code 0.
        rows.push_back({decimalValue(caption.substr(0, caption.find(" - ")), kSigned).value_or(0), caption});
    }
    return rows;
}

}  // namespace

std::span<const ReasonRow> reasonRows() {
    // The rows are built on the first call and kept for the life of the program, so the returned
    // span stays valid.
    static const std::vector<ReasonRow> rows = buildRows();
    return rows;
}

std::vector<bool> preselectReasons(const std::string& current) {
    std::vector<int64_t> chosen;
    if (!current.empty()) {
        for (const std::string& piece : splitCodeList(current)) {
            // Pieces that are not decimal integers are skipped silently. Codes outside the list
            // match no row and are dropped.
            if (auto code = decimalValue(piece, kSigned)) chosen.push_back(*code);
        }
    }
    std::vector<bool> checked;
    for (const ReasonRow& row : reasonRows()) {
        // A code repeated in the text still checks its row only once.
        checked.push_back(std::find(chosen.begin(), chosen.end(), row.code) != chosen.end());
    }
    return checked;
}

std::string reasonsFromChecks(const std::vector<bool>& checked) {
    std::string text;
    const auto rows = reasonRows();
    // Both sizes bound the loop: a short flag vector leaves the later rows unchecked, and extra
    // flags are ignored.
    for (size_t i = 0; i < rows.size() && i < checked.size(); ++i) {
        if (!checked[i]) continue;
        if (!text.empty()) text += ",";
        // Codes come from the rows, so the output is in list order: flags on rows 0 and 2 give
        // "1,3".
        text += std::to_string(rows[i].code);
    }
    return text;
}

}  // namespace ts::app
