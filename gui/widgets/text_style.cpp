/*
 * Each setter copies the widget's current palette or font, changes one property and writes the
 * copy back, so other settings stay as they were.
 */
#include "gui/widgets/text_style.h"

#include <QFont>
#include <QPalette>
#include <QWidget>

namespace ts::gui {

QColor textColour(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    // Returning early skips setPalette and the repaint when nothing would change.
    if (palette.color(QPalette::WindowText) == colour) return;
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
    widget->update();
}

// A default QPalette replaces the widget's whole palette, not only its text colour.
void clearTextColour(QWidget* widget) { widget->setPalette(QPalette()); }

void setBold(QWidget* widget, bool bold) {
    QFont font = widget->font();
    if (font.bold() == bold) return;
    font.setBold(bold);
    widget->setFont(font);
}

void setPointSize(QWidget* widget, int points) {
    QFont font = widget->font();
    font.setPointSize(points);
    widget->setFont(font);
}

}  // namespace ts::gui
