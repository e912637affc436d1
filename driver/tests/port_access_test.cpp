// Opening a serial port the user may not open, or one another program holds:
// real pseudo-terminals, real lock files in a folder of the test's own.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/serial_port.h"
#include "testsupport/raw_pty.h"
#include "testsupport/temp_dir.h"
#include "testsupport/unprivileged.h"

using namespace ts::driver;
using ts::testsupport::RawPty;
using ts::testsupport::TempDir;

// posix_spawn below hands the children this process's environment.
extern char** environ;

namespace {

// "kind|message" of opening the port, or "opened".
std::string openOutcome(const std::string& port, const std::string& lockDir = kSerialLockDir) {
    // 115200 is only the baud rate passed along. Each outcome depends on opening the device and on
    // the lock files in lockDir.
    auto opened = SerialPort::open(port, 115200, lockDir);
    if (opened.ok()) return "opened";
    // Puts the error kind and message in one string, so a single EXPECT_EQ checks both.
    return std::to_string(opened.error().kind()) + "|" + opened.error().message();
}

std::string busyOutcome(const std::string& port) {
    // Tests that know the holder append " (PID n, name)" to this base text.
    return std::to_string(ts::kErrorPortBusy) + "|порт " + port + " занят другой программой";
}

// A program started with its standard input on `input` (when given).
pid_t spawnProgram(const char* path, const char* arg, const std::string& input = "") {
    // argv must end with a null pointer; when arg is null, as for /bin/true, the list simply ends
    // after the path.
    char* argv[] = {const_cast<char*>(path), const_cast<char*>(arg), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child gets the device as descriptor 0. This keeps the terminal open in another process,
    // and O_NOCTTY stops it becoming the child's controlling terminal.
    if (!input.empty()) posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDWR | O_NOCTTY, 0);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, path, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // -1 on failure, which the callers' ASSERT_GT rejects.
    return spawned == 0 ? pid : -1;
}

// SIGKILL followed by waitpid reaps the child, so no zombie is left behind.
void stop(pid_t pid) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

}  // namespace

TEST(PortAccess, RefusedAccessNamesThePortAndTheDialoutGroup) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    // Mode 0 on the slave lets no ordinary user open it. runUnprivileged then makes the attempt as
    // one, and the test is skipped if that cannot be done.
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0), 0);
    std::string whyNot;
    const auto outcome = ts::testsupport::runUnprivileged([&] { return openOutcome(pty.slavePath()); }, whyNot);
    if (!outcome) GTEST_SKIP() << "cannot open the port as an ordinary user: " << whyNot;
    EXPECT_EQ(*outcome, std::to_string(ts::kErrorPortAccessDenied) + "|доступ к порту " + pty.slavePath() +
                            " запрещён. Последовательные порты открывают участники группы dialout: добавьте себя "
                            "командой sudo usermod -aG dialout $USER и войдите в систему заново");
}

// A port in exclusive mode refuses every other open with EBUSY (root excepted).
TEST(PortAccess, BusyPortSaysAnotherProgramHasIt) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0666), 0);
    // The sleeping child keeps the terminal open as its standard input, so the driver has a holder
    // it can name.
    const pid_t holder = spawnProgram("/bin/sleep", "60", pty.slavePath());
    ASSERT_GT(holder, 0);
    const int exclusive = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(exclusive, 0);
    // Exclusive mode stays on the terminal after this descriptor closes, because the sleeping
    // child still has it open.
    ASSERT_EQ(::ioctl(exclusive, TIOCEXCL), 0);
    ::close(exclusive);
    std::string whyNot;
    const auto outcome = ts::testsupport::runUnprivileged([&] { return openOutcome(pty.slavePath()); }, whyNot);
    // The holder is stopped before the skip or the checks below, so no path leaves it running.
    stop(holder);
    if (!outcome) GTEST_SKIP() << "cannot open the port as an ordinary user: " << whyNot;
    if (::geteuid() == 0) {
        // Nobody may not look into root's processes: the holder stays unnamed.
        EXPECT_EQ(*outcome, busyOutcome(pty.slavePath()));
    } else {
        EXPECT_EQ(*outcome, busyOutcome(pty.slavePath()) + " (PID " + std::to_string(holder) + ", sleep)");
    }
}

struct LockCase {
    const char* name;
    enum { RunningProgram, EndedProgram, Text } pid;
    const char* text;  // the lock's content for Text
    bool throughLink;  // the port is opened by a symbolic link to the device
};

void PrintTo(const LockCase& c, std::ostream* out) { *out << c.name; }

class PortLock : public ::testing::TestWithParam<LockCase> {};

TEST_P(PortLock, OnlyALockOfARunningProgramKeepsThePortClosed) {
    const LockCase& c = GetParam();
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    TempDir lockDir;
    // Two pids: one of a process still alive for the lock to name, and one of a process already
    // ended and reaped.
    const pid_t running = spawnProgram("/bin/sleep", "60");
    ASSERT_GT(running, 0);
    const pid_t ended = spawnProgram("/bin/true", nullptr);
    ASSERT_GT(ended, 0);
    ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);

    char content[32];
    if (c.pid == LockCase::Text) {
        std::snprintf(content, sizeof content, "%s", c.text);
    } else {
        // The pid is written right-aligned in ten columns followed by a newline.
        std::snprintf(content, sizeof content, "%10d\n", c.pid == LockCase::RunningProgram ? running : ended);
    }
    const std::string device = pty.slavePath();
    // The lock is named "LCK.." plus the device's last path component, in the test's own folder.
    lockDir.write("LCK.." + device.substr(device.rfind('/') + 1), content);
    std::string port = device;
    if (c.throughLink) {
        port = lockDir.file("by-id-link");
        // Opening through this link must still find the lock, which is named after the real
        // device.
        ASSERT_EQ(::symlink(device.c_str(), port.c_str()), 0);
    }

    const std::string outcome = openOutcome(port, lockDir.path());
    stop(running);
    if (c.pid == LockCase::RunningProgram) {
        // The busy message names the port as the caller gave it, which is the link path in the
        // link case.
        EXPECT_EQ(outcome, busyOutcome(port) + " (PID " + std::to_string(running) + ", sleep)");
    } else {
        EXPECT_EQ(outcome, "opened");
    }
}

// Only the running-program cases expect the port to stay closed. An ended pid, text that is not a
// number, a number too large for any pid, or an empty lock all let it open.
INSTANTIATE_TEST_SUITE_P(
    Locks, PortLock,
    ::testing::Values(LockCase{"RunningProgram", LockCase::RunningProgram, nullptr, false},
                      LockCase{"RunningProgramThroughALink", LockCase::RunningProgram, nullptr, true},
                      LockCase{"EndedProgram", LockCase::EndedProgram, nullptr, false},
                      LockCase{"NotANumber", LockCase::Text, "uucp\n", false},
                      LockCase{"BeyondAnyPid", LockCase::Text, "4294967297\n", false},
                      LockCase{"Empty", LockCase::Text, "", false}),
    [](const ::testing::TestParamInfo<LockCase>& c) { return std::string(c.param.name); });
