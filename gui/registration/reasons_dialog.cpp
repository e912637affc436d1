/*
 * Shows the re-registration reasons as a scrolling column of check boxes in a fixed-size modal
 * dialog, and turns the ticked boxes back into a text of codes. The app layer supplies the rows,
 * which boxes start checked for the current text, and the text made from the checks. Index i in
 * the rows, in the preselection and in the chosen flags must all mean the same reason.
 */
#include "gui/registration/reasons_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QFontMetrics>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

#include <vector>

#include "app/registration/reasons.h"
#include "gui/widgets/dialog_buttons.h"
#include "gui/widgets/layout_helpers.h"
#include "gui/widgets/qt_text.h"

namespace ts::gui {
namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 320;
constexpr int kBoxMinWidth = 350;

// The longer reasons do not fit the fixed dialog on one line; a check box
// does not wrap by itself, so the caption is broken at spaces to `width`.
QString wrapped(const QString& text, const QFontMetrics& metrics, int width) {
    QStringList lines;
    QString line;
    for (const QString& word : text.split(' ')) {
        // The first word of a line gets no leading space.
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        // Greedy: a word stays on the line unless the line would grow wider than `width`. A single
        // word wider than `width` still gets a line of its own and is never split. Example: "a b
        // c" where only "a b" fits gives "a b\nc".
        if (!line.isEmpty() && metrics.horizontalAdvance(longer) > width) {
            lines << line;
            line = word;
        } else {
            line = longer;
        }
    }
    // The last line is always added, so an empty text gives one empty line.
    lines << line;
    return lines.join('\n');
}

}  // namespace

std::pair<std::string, bool> RunReasonDialog(QWidget* owner, const std::string& current) {
    QDialog dialog(owner);
    dialog.setObjectName("reasonsDialog");
    dialog.setWindowTitle(qs(app::kReasonsDialogTitle));
    dialog.setFixedSize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    setMargins(column, 0, 2);
    column->setAlignment(Qt::AlignTop | Qt::AlignLeft);

    const std::vector<bool> checked = app::preselectReasons(current);
    std::vector<QCheckBox*> boxes;
    const auto rows = app::reasonRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        const QString caption = qs(rows[i].text);
        auto* box = new QCheckBox;
        box->setMinimumWidth(kBoxMinWidth);
        // The text beside the indicator within the scroll area's width.
        const int room = kBoxMinWidth - 60;
        box->setText(wrapped(caption, box->fontMetrics(), room));
        // Screen readers get the unwrapped caption, without the inserted line breaks.
        box->setAccessibleName(caption);
        // `checked` must have at least as many entries as there are rows.
        box->setChecked(checked[i]);
        column->addWidget(box);
        boxes.push_back(box);
    }
    layout->addWidget(verticalScroll(list), 1);

    std::string result;
    // The text is made only on "OK"; returning true lets the dialog accept.
    const AcceptCancelRow buttons = addAcceptCancelRow(dialog, layout, "OK", [&] {
        std::vector<bool> chosen;
        for (QCheckBox* b : boxes) chosen.push_back(b->isChecked());
        result = app::reasonsFromChecks(chosen);
        return true;
    });
    setMargins(buttons.row, QMargins(0, 5, 0, 0));
    // Cancel or closing the window gives an empty text and false; the caller keeps its current
    // reasons.
    if (dialog.exec() != QDialog::Accepted) return {std::string(), false};
    return {result, true};
}

}  // namespace ts::gui
