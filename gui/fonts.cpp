/*
 * Sets the application font on non-Windows systems and builds the monospace font used for the info
 * text.
 */
#include "gui/fonts.h"

#include <QApplication>
#include <QStringList>

namespace ts::gui {

void applyApplicationFont(QApplication& app) {
#ifdef _WIN32
    (void)app;  // the platform's Segoe UI is the default already
#else
    QFont font = app.font();
    // Families are tried in order; the emoji and symbol fonts serve characters the text fonts
    // lack.
    font.setFamilies({"DejaVu Sans", "Noto Sans", "Noto Color Emoji", "Symbola"});
    font.setPointSize(9);
    app.setFont(font);
#endif
}

QFont infoTextFont() {
    QFont font;
#ifdef _WIN32
    font.setFamily("Consolas");
#else
    font.setFamilies({"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono"});
#endif
    // The hint and fixed pitch let Qt pick some other monospace font when none of the named
    // families is installed.
    font.setStyleHint(QFont::Monospace);
    font.setFixedPitch(true);
    font.setPointSize(9);
    return font;
}

}  // namespace ts::gui
