// Fonts of the window. Windows keeps its own (Segoe UI, Consolas); elsewhere
// the installed DejaVu / Noto / Liberation families stand in, and emoji and
// symbols fall back to Noto Color Emoji and Symbola.
#pragma once

#include <QFont>

class QApplication;

namespace ts::gui {

void applyApplicationFont(QApplication& app);

// The information text: Consolas 9 points, or as many characters a line.
QFont infoTextFont();

}  // namespace ts::gui
