// The yardstick for the desktop program's start-up: a Qt Widgets program
// that opens one empty 400 x 600 window and nothing else.
#include <QApplication>
#include <QWidget>

#include "gui/window/startup_probe.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("minimal");
    window.setFixedSize(400, 600);
    ts::gui::installStartupProbe(window);
    window.show();
    return app.exec();
}
