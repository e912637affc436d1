/*
 * Builds a single command line from argv, quoting each argument so the C runtime splits it back
 * the same way. It then starts the program with CreateProcessW and inherited handles. Standard
 * input and the stream not read back go to NUL, and the read-back stream goes into an anonymous
 * pipe. The pipe is drained until it breaks, then the runner waits for the process and returns its
 * exit code.
 */
#include <windows.h>

#include "app/support/run_program.h"
#include "common/windows_text.h"

namespace ts::app {
namespace {

// One argument as the C runtime's command-line parser reads it back:
// quoted when it holds a blank or a quote, backslashes doubled only before
// a quote.
std::wstring quoted(const std::wstring& arg) {
    // Arguments without blanks or quotes pass unquoted. An empty argument still becomes "" so it
    // is not lost.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    size_t slashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++slashes;
            continue;
        }
        // Backslashes are counted and written only when a non-backslash follows. Before a quote
        // they are doubled plus one to escape it: a\"b becomes "a\\\"b". Elsewhere they stay as
        // they are.
        out.append(c == L'"' ? slashes * 2 + 1 : slashes, L'\\');
        slashes = 0;
        out += c;
    }
    out.append(slashes * 2, L'\\');
    return out + L"\"";
}

}  // namespace

Result<ProgramRun> runProgram(const std::vector<std::string>& argv, ReadBack readBack) {
    if (argv.empty()) return Error("не указана программа для запуска");
    const std::string& program = argv[0];
    std::wstring commandLine;
    for (const auto& a : argv) {
        if (!commandLine.empty()) commandLine += L' ';
        commandLine += quoted(wideFromUtf8(a));
    }

    // Inheritable, so both the pipe's write end and NUL can be handed to the child.
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) {
        return Error("не удалось запустить программу " + program + ": " + windowsErrorText(GetLastError()));
    }
    // The read end must not be inherited, or the pipe would stay open in the child and ReadFile
    // would never end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nul;
    const bool output = readBack == ReadBack::Output;
    startup.hStdOutput = output ? writeEnd : nul;
    startup.hStdError = output ? nul : writeEnd;
    PROCESS_INFORMATION process{};
    // With no application name, the program is taken from the first token of the command line.
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &process);
    // Taken at once, before the CloseHandle calls below can change the last error.
    const DWORD startError = GetLastError();
    // The child holds its own copy of the write end. Closing the parent's copy lets ReadFile fail
    // once the child exits, which ends the loop.
    CloseHandle(writeEnd);
    if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
    if (!started) {
        CloseHandle(readEnd);
        if (startError == ERROR_FILE_NOT_FOUND || startError == ERROR_PATH_NOT_FOUND) {
            return Error("программа " + program + " не найдена: " + windowsErrorText(startError));
        }
        return Error("не удалось запустить программу " + program + ": " + windowsErrorText(startError));
    }
    ProgramRun run;
    std::string& text = readBackText(run, readBack);
    const size_t limit = readBackLimit(readBack);
    char chunk[4096];
    DWORD got = 0;
    // Reading goes on past the limit so the child never stalls on a full pipe; text stops growing
    // once it reaches the limit.
    while (ReadFile(readEnd, chunk, sizeof(chunk), &got, nullptr) && got > 0) {
        if (text.size() < limit) text.append(chunk, got);
    }
    CloseHandle(readEnd);
    WaitForSingleObject(process.hProcess, INFINITE);
    // Stays 1 if GetExitCodeProcess fails.
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    run.exitCode = static_cast<int>(exitCode);
    return run;
}

}  // namespace ts::app
