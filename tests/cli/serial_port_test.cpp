// A serial port the user may not open, or one another program holds: the
// command line says what to do.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli_runner.h"
#include "testsupport/raw_pty.h"
#include "testsupport/unprivileged.h"

using ts::clitest::runCliVia;
using ts::testsupport::RawPty;

namespace {

// Root opens any port in any mode: the program runs as nobody then.
std::vector<std::string> asOrdinaryUser() {
    if (::geteuid() != 0) return {};
    const std::string nobody = std::to_string(ts::testsupport::kNobodyId);
    return {"/usr/bin/setpriv", "--reuid=" + nobody, "--regid=" + nobody, "--clear-groups", "--"};
}

}  // namespace

TEST(CliSerialPort, RefusedPortTellsHowToJoinTheDialoutGroup) {
    RawPty pty;
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0), 0);
    const auto launcher = asOrdinaryUser();
    if (!launcher.empty() && ::access(launcher[0].c_str(), X_OK) != 0) GTEST_SKIP() << "root, and no setpriv";
    const auto run = runCliVia(launcher, {"-t", pty.slavePath(), "info"});
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_EQ(run.err, "ошибка открытия COM-порта: доступ к порту " + pty.slavePath() +
                           " запрещён. Последовательные порты открывают участники группы dialout: добавьте себя "
                           "командой sudo usermod -aG dialout $USER и войдите в систему заново\n");
}

TEST(CliSerialPort, BusyPortSaysAnotherProgramHasIt) {
    RawPty pty;  // holds the port open, in exclusive mode below
    ASSERT_TRUE(pty.ok());
    ASSERT_EQ(::chmod(pty.slavePath().c_str(), 0666), 0);
    const int exclusive = ::open(pty.slavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(exclusive, 0);
    ASSERT_EQ(::ioctl(exclusive, TIOCEXCL), 0);
    const auto launcher = asOrdinaryUser();
    if (!launcher.empty() && ::access(launcher[0].c_str(), X_OK) != 0) GTEST_SKIP() << "root, and no setpriv";
    const auto run = runCliVia(launcher, {"-t", pty.slavePath(), "info"});
    ::close(exclusive);
    EXPECT_EQ(run.exitCode, 1) << run.err;
    const std::string expected = "ошибка открытия COM-порта: порт " + pty.slavePath() + " занят другой программой";
    // Another user's processes are hidden; the tests' own is named.
    EXPECT_EQ(run.err.substr(0, expected.size()), expected) << run.err;
    if (launcher.empty()) {
        EXPECT_NE(run.err.find("(PID " + std::to_string(::getpid()) + ", "), std::string::npos) << run.err;
    }
}
