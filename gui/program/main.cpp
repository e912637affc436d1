// tallyscope: the desktop service utility for Orvek cash registers.
#include "gui/window/run_app.h"

int main(int argc, char** argv) {
    return ts::gui::RunApp(argc, argv);
}
