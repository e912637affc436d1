/*
 * Drives the cliche page: the table's cells and bold rows, loading and applying the line editor,
 * and switching headers. The view model's ClicheItems hold the header on screen, and
 * TempClicheLine holds the line being edited. reloadEditor copies a row into TempClicheLine, and
 * applyClicheLine copies it back only when its text or format differ. switchClicheHeader stores
 * the shown lines under the previous header in a new copy of currentSettings before loading the
 * next header's lines, so edits to every header are kept until written.
 */
#include "app/service/service_cliche.h"

#include <algorithm>

#include "app/service/service_tables.h"
#include "settings/compare.h"

namespace ts::app {
namespace {

// Null for a negative or too-large row. Each public function checks it before indexing
// ClicheItems.
const ClicheItemWrapper* itemAt(const std::vector<ClicheItemWrapper>& items, int row) {
    return row >= 0 && static_cast<size_t>(row) < items.size() ? &items[static_cast<size_t>(row)] : nullptr;
}

// The header map's key for a header choice; below 1 reads as header 1.
int headerKey(const std::string& header) { return std::max(static_cast<int>(integerValue(header)), 1); }

}  // namespace

const std::vector<std::string>& clicheColumns() {
    static const std::vector<std::string> columns{"#", "Fmt", "Текст"};
    return columns;
}

std::string clicheCellText(const std::vector<ClicheItemWrapper>& items, int row, int column) {
    const ClicheItemWrapper* item = itemAt(items, row);
    if (!item) return "";
    switch (column) {
        // Index counts from 0 and is shown counting from 1.
        case 0: return std::to_string(item->Index + 1);
        case 1: return item->Format();
        case 2: return item->Text();
        default: return "";
    }
}

bool clicheRowChanged(const ServiceSettingsState& state, const ServiceViewModel& model, int row) {
    const ClicheItemWrapper* item = itemAt(model.ClicheItems, row);
    // Nothing is bold before a read, or when the read found no headers at all.
    if (!state.initialSettings || !item || state.initialSettings->Cliches.empty()) return false;
    const int header = static_cast<int>(integerValue(model.SelectedClicheType));
    // A header whose read failed is never written, so nothing of it is marked.
    if (state.unreadQueries.count(headerQuery(header)) > 0) return false;
    return settings::clicheLineChanged(state.initialSettings->headerLines(header), static_cast<size_t>(row),
                                       {item->Text(), item->Format()});
}

bool reloadEditor(ServiceViewModel& model, int row) {
    const ClicheItemWrapper* item = itemAt(model.ClicheItems, row);
    if (!item) return false;
    model.TempClicheLine = *item;
    return true;
}

std::string clicheEditorTitle(int row) { return "Настройки строки №" + std::to_string(row + 1); }

bool applyClicheLine(ServiceViewModel& model, int row, const ClicheEditorInput& input) {
    if (!itemAt(model.ClicheItems, row)) return false;
    settings::Line& temp = model.TempClicheLine.Line;
    temp.Text = input.text;
    temp.Props = {input.invert,
                  input.width,
                  input.height,
                  static_cast<int>(integerValue(input.fontCode)),
                  static_cast<int>(integerValue(input.underlineCode)),
                  static_cast<int>(integerValue(input.alignCode))};
    // The format is rebuilt from the new props, so the comparison below uses the same encoding the
    // row holds.
    temp.Format = settings::BuildFormat(temp.Props);
    ClicheItemWrapper& item = model.ClicheItems[static_cast<size_t>(row)];
    // TempClicheLine keeps the input even when false is returned.
    if (temp.Text == item.Text() && temp.Format == item.Format()) return false;
    item.Line = temp;
    return true;
}

std::string clicheNoChangeText(int row) { return "Нет изменений в строке " + std::to_string(row + 1); }

bool switchClicheHeader(ServiceViewModel& model, ServiceSettingsState& state) {
    // Without an allowed recalculation or a read, only LastSelectedType follows the choice, so a
    // later switch compares against it.
    if (!recalcAllowed(state) || !state.currentSettings) {
        model.LastSelectedType = model.SelectedClicheType;
        return false;
    }
    const int previous = static_cast<int>(integerValue(model.LastSelectedType));
    const int next = static_cast<int>(integerValue(model.SelectedClicheType));
    if (previous == next) return false;

    // A new snapshot is built instead of editing the shared one, so any holder of the previous
    // pointer still sees the previous lines.
    auto current = std::make_shared<settings::SettingsSnapshot>(*state.currentSettings);
    std::vector<driver::ClicheLineData> shown;
    for (ClicheItemWrapper& item : model.ClicheItems) {
        // Each item's format is refreshed before Format() is read, the same way
        // viewModelToSnapshot stores lines.
        item.updateFormat();
        shown.push_back({item.Text(), item.Format()});
    }
    // Keyed through headerKey, so a previous choice below 1 is stored under header 1.
    current->Cliches[headerKey(model.LastSelectedType)] = std::move(shown);
    fillClicheItems(model.ClicheItems, current->headerLines(headerKey(model.SelectedClicheType)));
    state.currentSettings = std::move(current);
    model.LastSelectedType = model.SelectedClicheType;
    return true;
}

}  // namespace ts::app
