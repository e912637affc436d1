#include "gui/window/fonts.h"

#include <QApplication>
#include <QStringList>

namespace ts::gui {

void applyApplicationFont(QApplication& app) {
#ifdef _WIN32
    (void)app;  // the platform's Segoe UI is the default already
#else
    QFont font = app.font();
    font.setFamilies({"DejaVu Sans", "Noto Sans", "Noto Color Emoji", "Symbola"});
    font.setPointSize(9);
    app.setFont(font);
#endif
}

QFont infoTextFont() {
    QFont font;
#ifdef _WIN32
    font.setFamily("Consolas");
    font.setPointSize(9);
#else
    // These are about a tenth wider than Consolas: 8 points keep the same
    // number of characters on a line of the summary.
    font.setFamilies({"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"});
    font.setPointSize(8);
#endif
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    return font;
}

}  // namespace ts::gui
