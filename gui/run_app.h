// Start-up: profiles, the window, the message loop.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QCoreApplication;
class QTranslator;

namespace ts::gui {

// Optional start-up actions, handy for demonstrations and screenshots.
struct StartOptions {
    std::string connectTarget;   // --connect TARGET: typed in and "Подключить" clicked
    int tab = 0;                 // --tab N: the page shown (0 "Информация")
    bool collapseLog = false;    // --collapse-log
    std::string screenshotPath;  // --screenshot FILE: save the window once settled, then close
    // --press CAPTION (repeatable): buttons clicked in turn once settled,
    // before the screenshot; a dialog they open is what the screenshot shows.
    std::vector<std::string> press;
};

// Parses the arguments after the program name; an error text on a bad one.
std::optional<StartOptions> parseStartOptions(const std::vector<std::string>& args, std::string& error);

// Loads Qt's own Russian texts (standard buttons "Да"/"Нет", the text
// fields' menus) into `translator` and installs it; false when they are not
// installed, which the diagnostic log notes.
bool installQtTranslation(QCoreApplication& app, QTranslator& translator);

// Runs the program; returns the process's exit code.
int RunApp(int argc, char** argv);

}  // namespace ts::gui
