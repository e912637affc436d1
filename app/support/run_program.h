// Running another program of the system, such as the archive tool, and
// waiting for it to end: no shell between, the arguments handed over one by
// one as they are.
#pragma once

#include <string>
#include <vector>

#include "common/error.h"

namespace ts::app {

struct ProgramRun {
    int exitCode = 0;
    std::string errorOutput;  // what it wrote to its standard error
};

// Runs `argv[0]` (looked up in the system's search path when it has no
// folder) with the rest of `argv` as its arguments, standard input and output
// empty, and waits for it. A program that cannot be started is an error
// naming it ("программа tar не найдена: …"); one that ran and failed is a
// ProgramRun with its exit code.
Result<ProgramRun> runProgram(const std::vector<std::string>& argv);

// A path handed to a program as an argument: one that begins with "-" gets
// "./" in front, so that it cannot be read as an option.
std::string pathArgument(const std::string& path);

}  // namespace ts::app
