/*
 * Builds an argument vector for the CLI or for any program, starts it with posix_spawn with
 * standard output and error sent to files in a fresh temporary directory, waits for it, and
 * returns its exit code and the text of both files. If the spawn fails, exitCode stays -1 and err
 * holds the reason.
 */
#include "cli_runner.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "testsupport/temp_dir.h"

extern char** environ;

namespace ts::clitest {

CliRun runCli(const std::vector<std::string>& args) { return runCliVia({}, args); }

// The launcher's words come first, so the launcher is the program spawned and it receives the CLI
// path and arguments after them.
CliRun runCliVia(const std::vector<std::string>& launcher, const std::vector<std::string>& args) {
    std::vector<std::string> argv = launcher;
    argv.push_back(TALLYSCOPE_CLI_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return runProgram(argv);
}

CliRun runProgram(const std::vector<std::string>& programArgs) {
    CliRun run;
    testsupport::TempDir dir;
    const std::string outPath = dir.path() + "/out", errPath = dir.path() + "/err";

    // posix_spawn takes non-const char pointers, so the arguments are copied and argStore must
    // outlive the spawn call.
    std::vector<std::string> argStore = programArgs;
    std::vector<char*> argv;
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<char*> envp;
    for (char** e = environ; *e; ++e) {
        // 18 is the length of "TALLYSCOPE_TARGET=", so only that exact variable is dropped;
        // everything else, such as a directory set with setenv by a test, reaches the child.
        if (std::strncmp(*e, "TALLYSCOPE_TARGET=", 18) != 0) envp.push_back(*e);
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        run.err = std::string("posix_spawn: ") + std::strerror(spawned);
        return run;
    }
    int status = 0;
    // A signal that interrupts waitpid makes it fail with EINTR; the wait is retried until the
    // child is reaped.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed by a signal is reported the way shells do: SIGKILL (9) gives 128 + 9 = 137.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    run.out = testsupport::fileText(outPath);
    run.err = testsupport::fileText(errPath);
    return run;
}

}  // namespace ts::clitest
