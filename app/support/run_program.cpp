/*
 * Helpers shared by both platform runners: how much of the read-back stream is kept, which string
 * holds it, and paths made safe as arguments.
 */
#include "app/support/run_program.h"

namespace ts::app {

// Example: "-x.tar" becomes "./-x.tar"; "a.tar" is passed unchanged.
std::string pathArgument(const std::string& path) { return path.starts_with("-") ? "./" + path : path; }

// 16u << 20 is 16 MiB and 64u << 10 is 64 KiB.
size_t readBackLimit(ReadBack readBack) { return readBack == ReadBack::Output ? 16u << 20 : 64u << 10; }

std::string& readBackText(ProgramRun& run, ReadBack readBack) {
    return readBack == ReadBack::Output ? run.output : run.errorOutput;
}

}  // namespace ts::app
