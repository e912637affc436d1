// Fills the bash completion template with the command table's names and
// words: generate_completion TEMPLATE OUTPUT.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "cli/command.h"

namespace {

// Words are separated by single spaces with none leading or trailing. For example,
// {"send","check","ping"} gives "send check ping", and an empty list gives an empty string.
std::string joined(const std::vector<std::string>& words) {
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : " ") + w;
    return text;
}

// Only the first occurrence is replaced. A placeholder missing from the template leaves the text
// as it was, with no error.
void replace(std::string& text, const std::string& placeholder, const std::string& value) {
    const size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "Использование: generate_completion ШАБЛОН ФАЙЛ\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    std::stringstream read;
    read << in.rdbuf();
    std::string text = read.str();
    // An empty template is refused just like an unreadable one, both with exit code 1.
    if (!in || text.empty()) {
        std::cerr << "не удалось прочитать " << argv[1] << "\n";
        return 1;
    }
    std::vector<std::string> names;
    std::string wordCases, optionCases;
    // A command with no words or options gives no case line. For ofd, the line is a branch that
    // echoes "send check ping".
    const auto caseLine = [](const std::string& name, const std::vector<std::string>& words) {
        return words.empty() ? std::string() : "        " + name + ") echo \"" + joined(words) + "\" ;;\n";
    };
    for (const auto& c : ts::cli::commands()) {
        names.push_back(c.name);
        wordCases += caseLine(c.name, c.words);
        optionCases += caseLine(c.name, c.options);
    }
    replace(text, "@COMMANDS@", joined(names));
    // The placeholder takes its newline with it, so when no case lines are made, no blank line is
    // left behind.
    replace(text, "@WORDS@\n", wordCases);
    replace(text, "@OPTIONS@\n", optionCases);
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << text;
    out.close();
    // Checked after close, so a write that fails only when the file is flushed is reported too.
    if (!out) {
        std::cerr << "не удалось записать " << argv[2] << "\n";
        return 1;
    }
    return 0;
}
