// Start-up without a display: the program says what is missing and exits 1
// instead of being aborted by Qt.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gui/window/display_check.h"

// The POSIX process environment, which environmentWithout walks to copy every entry.
extern char** environ;

namespace ts::gui {
namespace {

// Each case feeds missingDisplay an environment and expects either nothing or a message that
// starts with the given text and names xvfb-run; with "-platform xcb" over
// QT_QPA_PLATFORM=offscreen the X11 message is expected, so the option takes precedence over the
// variable.
TEST(DisplayCheck, PlatformsAndTheirDisplays) {
    struct Case {
        const char* name;
        DisplayEnvironment env;
        const char* missing;  // the start of the message, or nullptr: a display is there
    };
    const std::string none = "нет дисплея X11/Wayland: переменные DISPLAY и WAYLAND_DISPLAY не заданы";
    const std::string noX11 = "нет дисплея X11: переменная DISPLAY не задана";
    const Case cases[] = {
        {"nothing set", {}, none.c_str()},
        {"an empty DISPLAY", {.display = ""}, none.c_str()},
        {"DISPLAY", {.display = ":0"}, nullptr},
        {"WAYLAND_DISPLAY", {.waylandDisplay = "wayland-0"}, nullptr},
        {"offscreen in the environment", {.qpaPlatform = "offscreen"}, nullptr},
        {"-platform offscreen", {.platformOption = "offscreen"}, nullptr},
        {"-platform xcb without DISPLAY", {.platformOption = "xcb", .qpaPlatform = "offscreen"}, noX11.c_str()},
        {"xcb with options", {.qpaPlatform = "xcb:nograb", .display = ":1"}, nullptr},
        {"xcb without DISPLAY", {.qpaPlatform = "xcb", .waylandDisplay = "wayland-0"}, noX11.c_str()},
        {"a list with a platform that needs no display", {.qpaPlatform = "xcb;vnc"}, nullptr},
        {"Wayland named", {.qpaPlatform = "wayland"}, nullptr},
    };
    for (const Case& c : cases) {
        const auto missing = missingDisplay(c.env);
        if (c.missing == nullptr) {
            // The text after << is only built when the check fails, that is when missing holds a
            // value, so *missing is never read empty.
            EXPECT_FALSE(missing) << c.name << ": " << *missing;
            continue;
        }
        ASSERT_TRUE(missing) << c.name;
        // rfind with position 0 can only match at the start, so this is a prefix test.
        EXPECT_EQ(missing->rfind(c.missing, 0), 0u) << c.name << ": " << *missing;
        EXPECT_NE(missing->find("xvfb-run"), std::string::npos) << c.name;
    }
}

// status stays -1 when the pipe cannot be made or the spawn fails.
struct ProgramRun {
    int status = -1;  // the exit status, or 128 + the signal
    std::string err;
};

// The built program with `env` as its whole environment.
ProgramRun runProgram(const std::vector<std::string>& env) {
    int pipeFds[2];
    // O_CLOEXEC drops the original pipe ends in the child at exec, leaving it only the copy dup2'd
    // onto stderr.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    // The copy gives non-const buffers for envp and keeps them alive until posix_spawn has run.
    std::vector<std::string> storage = env;
    std::vector<char*> envp;
    for (auto& e : storage) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string path = TALLYSCOPE_GUI_PATH;
    char* argv[] = {path.data(), nullptr};
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    ProgramRun run;
    char buf[4096];
    // stderr is drained before waitpid so a child filling the pipe is not left blocked while the
    // parent waits.
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) run.err.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    // On a failed spawn no child exists; read already returned 0 and status stays -1.
    if (spawned != 0) return run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A signal is mapped past 128: an abort by SIGABRT (6) gives 134, which the test can tell
    // apart from exit 1.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return run;
}

// The environment of the tests without what names a platform or a display.
std::vector<std::string> environmentWithout() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        bool dropped = false;
        // Each name ends in '=' so only that exact variable is dropped, not one that merely starts
        // with the same letters.
        for (const char* name : {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM="}) {
            dropped = dropped || entry.rfind(name, 0) == 0;
        }
        if (!dropped) env.push_back(entry);
    }
    return env;
}

TEST(DisplayCheck, ProgramWithoutADisplayExitsOneAndSaysWhy) {
    // DISPLAY is set, so the display check passes, and forcing xcb makes the program actually try
    // to connect and fail.
    std::vector<std::string> unreachable = environmentWithout();
    unreachable.push_back("DISPLAY=:97");  // nobody serves it
    unreachable.push_back("QT_QPA_PLATFORM=xcb");
    struct Case {
        const char* name;
        std::vector<std::string> env;
        const char* says;
    };
    const Case cases[] = {
        {"no display named", environmentWithout(), "tallyscope: нет дисплея X11/Wayland: переменные DISPLAY и "},
        {"a display nobody serves", unreachable, "tallyscope: не удалось подключиться к оконной системе (DISPLAY=:97)"},
    };
    for (const Case& c : cases) {
        const ProgramRun run = runProgram(c.env);
        EXPECT_EQ(run.status, 1) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << c.name << ": " << run.err;
        EXPECT_NE(run.err.find("xvfb-run"), std::string::npos) << c.name << ": " << run.err;
        // Qt's own message when it cannot load a platform plugin suggests reinstalling, so its
        // absence shows the program exited by itself rather than being aborted by Qt.
        EXPECT_EQ(run.err.find("Reinstalling"), std::string::npos) << c.name << ": " << run.err;
    }
}

}  // namespace
}  // namespace ts::gui
