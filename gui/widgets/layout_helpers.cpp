/*
 * These helpers set layout margins while keeping the style's defaults unless told otherwise, and
 * wrap a page's content in a vertical scroll area that follows the page's width.
 */
#include "gui/widgets/layout_helpers.h"

#include <QLayout>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>

namespace ts::gui {

void setMargins(QLayout* layout, int margins, int spacing) {
    setMargins(layout, QMargins(margins, margins, margins, margins), spacing);
}

void setMargins(QLayout* layout, const QMargins& margins, int spacing) {
    // The -1 sentinels skip the setter, so the layout keeps its current style values instead of
    // being handed -1.
    if (margins != kStyleMargins) layout->setContentsMargins(margins);
    if (spacing != kStyleSpacing) layout->setSpacing(spacing);
}

QScrollArea* verticalScroll(QWidget* content) {
    auto* scroll = new QScrollArea;
    // A resizable widget follows the viewport's width, and with the horizontal bar off the content
    // never scrolls sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

void setScrollingContent(QWidget* page, QWidget* content, const char* scrollName) {
    auto* outer = new QVBoxLayout(page);
    // Zero margins let the scroll area reach the page's edges.
    setMargins(outer, 0);
    QScrollArea* scroll = verticalScroll(content);
    scroll->setObjectName(scrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
}

}  // namespace ts::gui
