// The row models of the service page's tables: the ten lines of the header
// on screen ("Клише"), and the changes offered for writing (the review
// dialog).
#pragma once

#include <QAbstractTableModel>

#include <string>
#include <vector>

#include "app/service/service_state.h"
#include "app/service/service_view_model.h"
#include "settings/change.h"

namespace ts::gui {

// Over the view model's ten cliche items, the same objects the editor
// changes. Rows that differ from the lines read are drawn bold.
class ClicheModel : public QAbstractTableModel {
    Q_OBJECT
public:
    ClicheModel(const app::ServiceViewModel& model, const app::ServiceSettingsState& state, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void rowChanged(int row);
    void rowsReset();

private:
    const app::ServiceViewModel& model_;
    const app::ServiceSettingsState& state_;
};

// A copy of the changes offered: "Параметр", "Было", "Стало".
class DiffModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DiffModel(std::vector<settings::Change> changes, QObject* parent = nullptr);

    int RowCount() const { return static_cast<int>(changes_.size()); }
    // Description, old and new value; empty outside the list.
    std::string Value(int row, int column) const;
    // Drops one change, keeping the order of the others; nothing outside the list.
    void RemoveItem(int row);
    const std::vector<settings::Change>& changes() const { return changes_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<settings::Change> changes_;
};

}  // namespace ts::gui
