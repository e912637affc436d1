/*
 * Builds the modal review dialog on the stack: a DiffModel holding a copy of the changes feeds a
 * read-only table with single-row selection, and an event filter on the table's viewport lets a
 * right click drop rows from that copy. Accepting returns the rows left; the model, the table and
 * the filter are children of the dialog and go with it when the function returns.
 */
#include "gui/service/diff_dialog.h"

#include <QDialog>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>
#include <QVBoxLayout>

#include "gui/service/service_models.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/qt_text.h"
#include "gui/widgets/text_style.h"

namespace ts::gui {
namespace {

// A header line with its format in words and a network record with all its
// fields take more room than a code.
constexpr int kMinWidth = 860;
constexpr int kMinHeight = 400;
// One width for each of DiffModel's three columns; the last one also stretches to the dialog's
// width.
constexpr int kColumnWidths[] = {220, 300, 300};

// A right button press on the table drops the change of the row under the
// pointer (it becomes the current row first), or of the current row.
class RightClickRemoves : public QObject {
public:
    RightClickRemoves(QTableView* view, DiffModel* model) : QObject(view), view_(view), model_(model) {}

protected:
    // Only a right button press is handled; every other event and button falls through to the
    // default filtering, and the press is consumed even when no row is current, so the view never
    // acts on it.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress) return QObject::eventFilter(watched, event);
        const auto* press = static_cast<QMouseEvent*>(event);
        if (press->button() != Qt::RightButton) return QObject::eventFilter(watched, event);
        // The filter watches the viewport, so the press position is already in the viewport
        // coordinates that indexAt expects.
        const QModelIndex at = view_->indexAt(press->position().toPoint());
        if (at.isValid()) view_->setCurrentIndex(at);
        const QModelIndex current = view_->currentIndex();
        // RemoveItem resets the model, which clears the view's current index, so a later right
        // click on empty space removes nothing.
        if (current.isValid()) model_->RemoveItem(current.row());
        return true;
    }

private:
    QTableView* view_;
    DiffModel* model_;
};

}  // namespace

std::pair<bool, std::vector<settings::Change>> RunDiffDialog(QWidget* owner,
                                                             const std::vector<settings::Change>& changes) {
    QDialog dialog(owner);
    dialog.setObjectName("diffDialog");
    dialog.setWindowTitle(qs(kDiffDialogTitle));
    dialog.setMinimumSize(kMinWidth, kMinHeight);

    auto* layout = new QVBoxLayout(&dialog);
    auto* heading = new QLabel(qs("Следующие настройки будут записаны в ККТ:"));
    layout->addWidget(heading);

    auto* model = new DiffModel(changes, &dialog);
    auto* table = new QTableView;
    table->setObjectName("diffTable");
    table->setAccessibleName(qs("Изменения"));
    table->setModel(model);
    table->setAlternatingRowColors(true);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setAccessibleName(qs("Столбцы"));
    // The bound of 3 matches both kColumnWidths and DiffModel's column count.
    for (int c = 0; c < 3; ++c) table->setColumnWidth(c, kColumnWidths[c]);
    table->horizontalHeader()->setStretchLastSection(true);
    // Mouse presses arrive at the viewport, not the table widget itself, so that is where the
    // filter goes; its parent is the table.
    table->viewport()->installEventFilter(new RightClickRemoves(table, model));
    layout->addWidget(table, 1);

    auto* hint = new QLabel(qs("* Правый клик по строке для отмены (удаления) изменения"));
    setPointSize(hint, 8);
    setTextColour(hint, QColor(100, 100, 100));
    addAcceptCancelRow(dialog, layout, "Применить", {}, hint);

    // Any close other than "Применить" returns nothing, even if rows were removed.
    if (dialog.exec() != QDialog::Accepted) return {false, {}};
    // The model's copy with the removed rows gone, in the original order; it can be empty when
    // every row was removed.
    return {true, model->changes()};
}

}  // namespace ts::gui
