/*
 * Builds the preview question for opening or closing a shift: a headline, the register's serial
 * number, the cashier, and a line on the current shift. Each read failure becomes a line of text,
 * so building the question never fails. kTexts holds the patterns for each document; textOf
 * selects one and shiftLine fills it from the shift status.
 */
#include "cli/shift_question.h"

#include <vector>

#include "app/registration/fiscal_question.h"
#include "common/format.h"

namespace ts::cli {
namespace {

// What each document asks, and what it says of the shift it finds; the
// patterns take the shift's number and the next one.
struct ShiftQuestionText {
    ShiftDocument document;
    const char* head;
    const char* whenOpen;
    const char* whenClosed;
};

constexpr ShiftQuestionText kTexts[] = {
    {ShiftDocument::Opening, "Открыть смену?", "Смена №%d открыта: ККТ откажет, пока она не закрыта.",
     "Смена №%d закрыта; будет открыта смена №%d."},
    {ShiftDocument::Closing, "Закрыть смену?", "Смена №%d открыта; ККТ закроет её и напечатает Z-отчёт.",
     "Смена №%d закрыта: ККТ откажет, закрывать нечего."},
};

const ShiftQuestionText& textOf(ShiftDocument document) {
    for (const ShiftQuestionText& t : kTexts) {
        if (t.document == document) return t;
    }
    // Both enum values are in kTexts; this return only keeps the function returning a reference.
    return kTexts[0];
}

std::string shiftLine(driver::Driver& driver, const ShiftQuestionText& text) {
    auto shift = driver.GetShiftStatus();
    if (!shift.ok()) return "Состояние смены прочитать не удалось: " + shift.error().message();
    const int64_t number = shift.value().ShiftNum;
    // State "1" counts as open. Example: opening when shift 12 is closed gives "Смена №12 закрыта;
    // будет открыта смена №13."; a pattern with one %d uses only the first number.
    return formatArgs(shift.value().State == "1" ? text.whenOpen : text.whenClosed, {number, number + 1});
}

}  // namespace

std::string shiftQuestion(driver::Driver& driver, ShiftDocument document, const std::string& cashier) {
    const ShiftQuestionText& text = textOf(document);
    auto serial = app::readRegisterSerial(driver);
    std::vector<std::string> lines{
        text.head,
        "Заводской номер ККТ: " + (serial.ok() ? serial.value() : "прочитать не удалось (" + serial.error().message() + ")"),
        "Кассир: " + (cashier.empty() ? std::string("тот, что уже установлен в ККТ") : cashier),
        shiftLine(driver, text),
        "",
        "Это необратимая операция!",
    };
    std::string joined;
    for (const std::string& line : lines) joined += (joined.empty() ? "" : "\n") + line;
    return joined;
}

}  // namespace ts::cli
