/*
 * Starts the program with posix_spawnp and sets up its streams. Standard input and the stream not
 * read back go to /dev/null, and the read-back stream goes into a pipe. The parent drains the pipe
 * until end of file, then waits for the child and turns its wait status into an exit code.
 * ScopeExit guards close both pipe ends and free the file actions on every early return.
 */
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "app/support/run_program.h"
#include "common/scope_exit.h"
#include "common/system_error_text.h"

extern char** environ;

namespace ts::app {
namespace {

std::string codeText(int code) { return systemErrorText(std::error_code(code, std::generic_category())); }

}  // namespace

Result<ProgramRun> runProgram(const std::vector<std::string>& argv, ReadBack readBack) {
    if (argv.empty()) return Error("не указана программа для запуска");
    const std::string& program = argv[0];
    // posix_spawnp takes non-const char*, so argv is copied and the pointers into the copy form
    // the null-terminated array.
    std::vector<std::string> store = argv;
    std::vector<char*> args;
    args.reserve(store.size() + 1);
    for (auto& a : store) args.push_back(a.data());
    args.push_back(nullptr);

    int readPipe[2];
    // O_CLOEXEC keeps both ends out of the child except through the dup2 below, since dup2 clears
    // that flag on the new descriptor.
    if (::pipe2(readPipe, O_CLOEXEC) != 0) {
        return Error("не удалось запустить программу " + program + ": " + codeText(errno));
    }
    ScopeExit closeRead([&] { ::close(readPipe[0]); });
    ScopeExit closeWrite([&] { ::close(readPipe[1]); });
    const bool output = readBack == ReadBack::Output;

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    ScopeExit destroyActions([&] { posix_spawn_file_actions_destroy(&actions); });
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, output ? STDERR_FILENO : STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, readPipe[1], output ? STDOUT_FILENO : STDERR_FILENO);

    pid_t pid = 0;
    const int spawned = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, args.data(), environ);
    // ENOENT gets its own message, so a missing tool is told apart from other start failures.
    if (spawned == ENOENT) return Error("программа " + program + " не найдена: " + codeText(spawned));
    if (spawned != 0) return Error("не удалось запустить программу " + program + ": " + codeText(spawned));
    // The parent must close its write end, or read never sees end of file. Releasing the guard
    // first stops it from closing the descriptor a second time.
    closeWrite.release();
    ::close(readPipe[1]);

    ProgramRun run;
    std::string& text = readBackText(run, readBack);
    const size_t limit = readBackLimit(readBack);
    char chunk[4096];
    for (;;) {
        const ssize_t got = ::read(readPipe[0], chunk, sizeof chunk);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        // Reading goes on past the limit, so a child that writes a lot does not block on a full
        // pipe. A chunk is appended whole while the text is still under the limit.
        if (text.size() < limit) text.append(chunk, static_cast<size_t>(got));
    }
    int status = 0;
    // waitpid is retried on EINTR; any other error returns without an exit code.
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return Error("программа " + program + ": " + codeText(errno));
    }
    // A child ended by a signal reports 128 plus the signal number: SIGKILL (9) gives 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

}  // namespace ts::app
