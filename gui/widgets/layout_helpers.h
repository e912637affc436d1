// The few layout settings every page repeats: a layout's margins and
// spacing, a page that scrolls vertically.
#pragma once

#include <QMargins>

class QLayout;
class QScrollArea;
class QWidget;

namespace ts::gui {

// Leave the margins and the spacing the style gives.
constexpr QMargins kStyleMargins{-1, -1, -1, -1};
constexpr int kStyleSpacing = -1;

// The same margin on every side, and the spacing between the items.
void setMargins(QLayout* layout, int margins, int spacing = kStyleSpacing);
// Margins that differ by side, and the spacing between the items.
void setMargins(QLayout* layout, const QMargins& margins, int spacing = kStyleSpacing);

// A scroll area that shows `content` at its own width and scrolls it only
// vertically.
QScrollArea* verticalScroll(QWidget* content);

// Fills `page` with `content` in a frameless vertical scroll area named
// `scrollName`: for a page taller than the window, never wider.
void setScrollingContent(QWidget* page, QWidget* content, const char* scrollName);

}  // namespace ts::gui
