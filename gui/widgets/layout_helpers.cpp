#include "gui/widgets/layout_helpers.h"

#include <QColor>
#include <QLayout>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace ts::gui {

void setMargins(QLayout* layout, int margins, int spacing) {
    setMargins(layout, QMargins(margins, margins, margins, margins), spacing);
}

void setMargins(QLayout* layout, const QMargins& margins, int spacing) {
    if (margins != kStyleMargins) layout->setContentsMargins(margins);
    if (spacing != kStyleSpacing) layout->setSpacing(spacing);
}

QScrollArea* verticalScroll(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

void setScrollingContent(QWidget* page, QWidget* content, const char* scrollName) {
    auto* outer = new QVBoxLayout(page);
    setMargins(outer, 0);
    QScrollArea* scroll = verticalScroll(content);
    scroll->setObjectName(scrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
}

QColor textColour(const QWidget* widget) { return widget->palette().color(QPalette::WindowText); }

void setTextColour(QWidget* widget, const QColor& colour) {
    QPalette palette = widget->palette();
    if (palette.color(QPalette::WindowText) == colour) return;
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
    widget->update();
}

void clearTextColour(QWidget* widget) { widget->setPalette(QPalette()); }

}  // namespace ts::gui
