// A program of the build (tallyscope-sim, tallyscope-cli) running as its own
// process while a test talks to it, its standard output read line by line.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

extern char** environ;

namespace ts::clitest {

// A program running as its own process until the test ends.
class ChildProcess {
public:
    explicit ChildProcess(std::vector<std::string> store) {
        std::vector<char*> argv;
        for (auto& a : store) argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        out_ = out[0];
    }
    ~ChildProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running() const { return pid_ > 0 && ::waitpid(pid_, nullptr, WNOHANG) == 0; }
    // Sends `signal` to the program (SIGKILL: a crash in the middle of its work).
    void signal(int signal) const {
        if (pid_ > 0) ::kill(pid_, signal);
    }
    // Waits for the program to end: its exit code, or 128 + the signal that ended it.
    int wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    }

    // Standard output up to the first line matching `pattern`; empty when it
    // does not come.
    std::smatch waitForLine(const std::regex& pattern) {
        if (out_ < 0) return {};
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::smatch match;
        while (std::chrono::steady_clock::now() < deadline) {
            for (size_t end; (end = text_.find('\n')) != std::string::npos;) {
                line_ = text_.substr(0, end);
                text_.erase(0, end + 1);
                if (std::regex_search(line_, match, pattern)) return match;
            }
            pollfd p{out_, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            char buf[512];
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) break;
            text_.append(buf, static_cast<size_t>(n));
        }
        return match;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    std::string text_, line_;
};

}  // namespace ts::clitest
