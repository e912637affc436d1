// Start-up: profiles, the window, the message loop.
#pragma once

#include <optional>
#include <string>
#include <vector>

class QCoreApplication;
class QTranslator;

namespace ts::gui {

// A control worked once the window has settled: clicked, or given a value.
struct StartStep {
    std::string name;                  // its caption, accessible name or tab title
    std::optional<std::string> value;  // none: click it
};

// Optional start-up actions, handy for demonstrations and screenshots.
struct StartOptions {
    std::string connectTarget;   // --connect TARGET: typed in and "Подключить" clicked
    int tab = 0;                 // --tab N: the page shown (0 "Информация")
    bool collapseLog = false;    // --collapse-log
    std::string screenshotPath;  // --screenshot FILE: save the window once settled, then close
    std::string recordPath;      // --record FILE: the trace of every connection written there too
    // In turn once settled, before the screenshot; a dialog they open is what
    // the screenshot shows. --press NAME: a button or check box clicked, or a
    // page tab chosen. --set NAME=VALUE: an edit's text, a combo's item, a
    // number, or a table's row (from 1).
    std::vector<StartStep> steps;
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
