// The diagnostic log: the process's standard logger on standard error, each
// line prefixed with the local date and time. Tagged lines ("[PROFILES] …",
// "[OFD] …", "[MONITOR] …") go here, never to the window's log panel.
#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace ts::app {

// Writes "YYYY/MM/DD HH:MM:SS <line>" to standard error. Safe from any thread.
void diagLog(const std::string& line);

// Whether diagLog writes to standard error at all (it does from the start).
// The command line keeps it quiet unless -v asks for the progress lines.
void showDiagLog(bool shown);

// Tests: while an instance lives, lines are kept (without the date prefix)
// instead of being written to standard error. Instances do not nest.
class DiagLogCapture {
public:
    DiagLogCapture();
    ~DiagLogCapture();
    DiagLogCapture(const DiagLogCapture&) = delete;
    DiagLogCapture& operator=(const DiagLogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(const std::string& fragment) const;
    void clear();

private:
    friend void diagLog(const std::string& line);
    mutable std::mutex mu_;
    std::vector<std::string> lines_;
};

}  // namespace ts::app
