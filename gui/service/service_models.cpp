/*
 * Implements the two table models over data they do not fetch themselves. ClicheModel reads the
 * view model's cliche items and the settings state by reference on every call, so views see an
 * edit only after rowChanged for one row or rowsReset after the items are replaced. DiffModel owns
 * its copy of the changes and alters it only through RemoveItem, which resets the whole model.
 */
#include "gui/service/service_models.h"

#include <QColor>
#include <QFont>

#include "app/service/change_texts.h"
#include "app/service/service_cliche.h"
#include "gui/widgets/qt_text.h"

namespace ts::gui {
namespace {

constexpr int kDiffColumns = 3;
const char* const kDiffTitles[kDiffColumns] = {"Параметр", "Было", "Стало"};

}  // namespace

ClicheModel::ClicheModel(const app::ServiceViewModel& model, const app::ServiceSettingsState& state, QObject* parent)
    : QAbstractTableModel(parent), model_(model), state_(state) {}

int ClicheModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a child index, which has no rows: the model is a flat table.
    return parent.isValid() ? 0 : static_cast<int>(model_.ClicheItems.size());
}

int ClicheModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(app::clicheColumns().size());
}

QVariant ClicheModel::data(const QModelIndex& index, int role) const {
    switch (role) {
        case Qt::DisplayRole:
            return qs(app::clicheCellText(model_.ClicheItems, index.row(), index.column()));
        // Text is always drawn black, whatever the palette.
        case Qt::ForegroundRole: return QColor(0, 0, 0);
        case Qt::FontRole: {
            // Rows that clicheRowChanged does not report get an empty value, which leaves the
            // view's own font.
            if (!app::clicheRowChanged(state_, model_, index.row())) return {};
            // Only the weight: the rest stays the table's own font.
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        default: return {};
    }
}

QVariant ClicheModel::headerData(int section, Qt::Orientation orientation, int role) const {
    const auto& titles = app::clicheColumns();
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 ||
        static_cast<size_t>(section) >= titles.size()) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return qs(titles[static_cast<size_t>(section)]);
}

// One notification covers every column of the row, e.g. row 3 refreshes cells (3, 0) to (3, last).
void ClicheModel::rowChanged(int row) { emit dataChanged(index(row, 0), index(row, columnCount() - 1)); }

// The items have already changed in place; the empty reset just makes views reread all rows and
// the row count.
void ClicheModel::rowsReset() {
    beginResetModel();
    endResetModel();
}

DiffModel::DiffModel(std::vector<settings::Change> changes, QObject* parent)
    : QAbstractTableModel(parent), changes_(std::move(changes)) {}

std::string DiffModel::Value(int row, int column) const {
    // Rows outside the list, including any row of an empty list, give an empty string.
    if (row < 0 || row >= RowCount()) return "";
    const settings::Change& c = changes_[static_cast<size_t>(row)];
    switch (column) {
        case 0: return c.Description;
        // The texts are built on each call for the requested column only.
        case 1: return app::changeTexts(c).before;
        case 2: return app::changeTexts(c).after;
        default: return "";
    }
}

void DiffModel::RemoveItem(int row) {
    if (row < 0 || row >= RowCount()) return;
    // A full reset rather than a single-row removal, so views drop their selection and current
    // index after each removal.
    beginResetModel();
    changes_.erase(changes_.begin() + row);
    endResetModel();
}

int DiffModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : RowCount(); }

int DiffModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kDiffColumns; }

QVariant DiffModel::data(const QModelIndex& index, int role) const {
    // The tooltip holds the whole text of a cell too narrow for it.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // The tooltip returns the same text as the cell.
    return qs(Value(index.row(), index.column()));
}

QVariant DiffModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and other roles fall back to the base class.
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal || section < 0 || section >= kDiffColumns) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    return qs(kDiffTitles[section]);
}

}  // namespace ts::gui
