// Runs the built tallyscope-cli as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

namespace ts::clitest {

struct CliRun {
    int exitCode = -1;
    std::string out, err;
};

// $TALLYSCOPE_TARGET is removed from the child's environment, so only the
// arguments choose the device.
CliRun runCli(const std::vector<std::string>& args);
// The same through a launcher that runs the program it is given
// (setpriv --reuid=... -- tallyscope-cli ARGS).
CliRun runCliVia(const std::vector<std::string>& launcher, const std::vector<std::string>& args);
// Any program: argv[0] is its path.
CliRun runProgram(const std::vector<std::string>& argv);

}  // namespace ts::clitest
