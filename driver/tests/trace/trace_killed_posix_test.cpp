// A process killed while it records: every event it wrote before is whole.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "driver/trace/traffic_trace.h"
#include "testsupport/eventually.h"
#include "testsupport/temp_dir.h"
#include "testsupport/trace_lines.h"

using namespace ts::driver;
using ts::testsupport::eventually;
using ts::testsupport::fileText;
using ts::testsupport::TempDir;

namespace {

// Counts line ends, so a last line without one is not counted.
size_t lineCount(const std::string& text) {
    size_t n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

}  // namespace

TEST(TrafficTraceKilled, EveryEarlierLineParses) {
    TempDir dir;
    const std::string path = dir.file("trace.jsonl");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The forked child opens the file itself and never returns; _exit leaves the process without
    // running the test framework's teardown in the copy.
    if (child == 0) {
        // Records long events without end until it is killed.
        TrafficTrace trace("tallyscope-cli");
        if (trace.recordToFile(path)) ::_exit(1);
        // A 3000-byte filler makes each line long, so the kill can land inside a write.
        const std::string filler(3000, 'x');
        for (unsigned i = 0;; ++i) {
            const std::string command = "<SET HEADER='" + std::to_string(i) + "'>" + filler + "</SET>";
            trace.sent("tcp 127.0.0.1:8200", Bytes(command.begin(), command.end()));
        }
    }
    // Waits for at least 300 ended lines, then kills with SIGKILL, so no destructor or flush runs
    // in the child.
    const bool enough = eventually([&] { return lineCount(fileText(path)) >= 300; });
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(enough);
    ASSERT_TRUE(WIFSIGNALED(status));

    const std::string text = fileText(path);
    const auto lines = ts::testsupport::traceLines(text);
    // Only a line the kill interrupted may be cut, and only the last one.
    const size_t whole = text.back() == '\n' ? lines.size() : lines.size() - 1;
    ASSERT_GE(whole, 300u);
    for (size_t i = 0; i < whole; ++i) ASSERT_TRUE(lines[i].is_object()) << "line " << i + 1;
    for (size_t i = 1; i < whole; ++i) {
        EXPECT_EQ(lines[i]["text"].get<std::string>().substr(0, 13 + std::to_string(i - 1).size()),
                  "<SET HEADER='" + std::to_string(i - 1))
            << "no event lost or doubled before line " << i + 1;
    }
}
