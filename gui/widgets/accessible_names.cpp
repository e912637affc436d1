/*
 * Derives accessible names from captions by skipping leading non-letters and non-digits, trimming
 * spaces and dropping one trailing colon; "  Дата:" gives "Дата".
 */
#include "gui/widgets/accessible_names.h"

#include <QAbstractButton>
#include <QLabel>

namespace ts::gui {

QString captionWords(const QString& caption) {
    qsizetype first = 0;
    while (first < caption.size() && !caption.at(first).isLetterOrNumber()) ++first;
    QString words = caption.mid(first).trimmed();
    if (words.endsWith(':')) words.chop(1);
    return words.trimmed();
}

void nameAfterLabel(QLabel* label, QWidget* control) {
    label->setBuddy(control);
    control->setAccessibleName(captionWords(label->text()));
}

void nameSymbolButton(QAbstractButton* button) {
    const QString caption = button->text();
    // Captions starting with a letter or digit are left unnamed, so their name keeps following
    // later caption changes.
    if (!caption.isEmpty() && caption.at(0).isLetterOrNumber()) return;
    const QString words = captionWords(caption);
    button->setAccessibleName(words.isEmpty() ? button->toolTip() : words);
}

}  // namespace ts::gui
