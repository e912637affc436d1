// Running another program of the system, such as the archive tool, and
// waiting for it to end: no shell between, the arguments handed over one by
// one as they are.
#pragma once

#include <string>
#include <vector>

#include "common/error.h"

namespace ts::app {

// Which of the program's streams is read back; the other goes nowhere.
enum class ReadBack {
    ErrorOutput,  // a tool's complaint, its first 64 KiB
    Output,       // what the program is run for, its first 16 MiB
};

struct ProgramRun {
    int exitCode = 0;
    std::string errorOutput;  // what it wrote to its standard error, when read back
    std::string output;       // what it wrote to its standard output, when read back
};

// Runs `argv[0]` (looked up in the system's search path when it has no
// folder) with the rest of `argv` as its arguments, standard input empty,
// and waits for it. A program that cannot be started is an error naming it
// ("программа tar не найдена: …"); one that ran and failed is a ProgramRun
// with its exit code.
Result<ProgramRun> runProgram(const std::vector<std::string>& argv, ReadBack readBack = ReadBack::ErrorOutput);

// Bytes kept of the stream read back; the rest is read and dropped.
size_t readBackLimit(ReadBack readBack);
// The string of `run` that holds the stream read back.
std::string& readBackText(ProgramRun& run, ReadBack readBack);

// A path handed to a program as an argument: one that begins with "-" gets
// "./" in front, so that it cannot be read as an option.
std::string pathArgument(const std::string& path);

}  // namespace ts::app
