// The "Клише" page without Qt: the table's cells and changed rows, the line
// editor, and switching the header on screen. The ten items of the view model
// hold the header on screen; the edited lines of the other headers wait in
// the state's currentSettings until they are written.
#pragma once

#include <string>
#include <vector>

#include "app/service/service_state.h"
#include "app/service/service_view_model.h"

namespace ts::app {

inline constexpr const char* kClicheEditorTitle = "Настройки строки";

// Column titles "#", "Fmt", "Текст".
const std::vector<std::string>& clicheColumns();

// A cell of the cliche table: column 0 the line number (Index + 1), 1 the
// format, 2 the text; empty for any other row or column.
std::string clicheCellText(const std::vector<ClicheItemWrapper>& items, int row, int column);

// A row is bold when it is a change to write: its text or format differs
// from the line of the header on screen as read (an empty line with "000000"
// past the end), an emptied text included; the same rule as Compare's
// (settings::clicheLineChanged). Never before a read, nor when the read found
// no header at all or could not read this one.
bool clicheRowChanged(const ServiceSettingsState& state, const ServiceViewModel& model, int row);

// A row chosen in the table: TempClicheLine becomes a copy of it. False when
// there is no such row (the tab then disables the editor).
bool reloadEditor(ServiceViewModel& model, int row);
std::string clicheEditorTitle(int row);  // "Настройки строки №%d", row + 1

// What the editor's controls hold, read directly from them: the codes of the
// chosen combo items (empty when none is chosen).
struct ClicheEditorInput {
    std::string text;
    std::string alignCode, fontCode, underlineCode;
    int width = 0, height = 0;
    bool invert = false;
};

// "Применить изменения строки": TempClicheLine takes the input and its
// format; when text or format differ from row's, the row takes the line and
// the result is true (the tab repaints the row and recalculates). False when
// nothing changed (the tab logs clicheNoChangeText) or there is no such row.
bool applyClicheLine(ServiceViewModel& model, int row, const ClicheEditorInput& input);
std::string clicheNoChangeText(int row);  // "Нет изменений в строке %d", row + 1

// "Редактировать:" changed, after the binder was submitted: keeps the lines on
// screen under the previous header in currentSettings, shows the lines kept
// for the new one, and makes it the header on screen. False when the header
// is the same or nothing was read (then only LastSelectedType follows the
// choice). On true the tab resets the rows, disables the editor and
// recalculates.
bool switchClicheHeader(ServiceViewModel& model, ServiceSettingsState& state);

}  // namespace ts::app
