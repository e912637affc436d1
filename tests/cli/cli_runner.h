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

// A fresh directory under the temp folder, removed with its files on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }
    std::string write(const std::string& name, const std::string& content) const;

private:
    std::string path_;
};

}  // namespace ts::clitest
