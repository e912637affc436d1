// How a control writes its text: the colour and the font, changed one
// property at a time, the rest kept.
#pragma once

#include <QColor>

class QWidget;

namespace ts::gui {

// The colour `widget` writes its text in.
QColor textColour(const QWidget* widget);
// The colour of `widget`'s text; nothing changes when it already has it.
void setTextColour(QWidget* widget, const QColor& colour);
// Back to the colour of the window's palette.
void clearTextColour(QWidget* widget);

// `widget`'s font bold or regular; nothing changes when it already is.
void setBold(QWidget* widget, bool bold = true);
// `widget`'s font at `points` points.
void setPointSize(QWidget* widget, int points);

}  // namespace ts::gui
