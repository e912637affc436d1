// The FN archive export: how fast, how much memory, against what bound.
//
//   bench_archive [DOCS]   (10000 by default)
//
// (a) Documents per second of exportArchive over loopback TCP against the
//     simulated register holding DOCS documents, beside a raw client that
//     sends the very same command texts over the same kind of connection (one
//     TCP connection per command) and neither parses nor writes anything, and
//     beside the driver's reads alone. The three take turns on slices of the
//     archive, so that a machine whose speed drifts weighs on all alike.
// (b) Peak memory of an export of 10,000 and of 100,000 documents: each runs
//     in a fresh process of this program (--export-child) that says its own
//     high-water mark; the register stays in the parent.
// (c) Over a pseudo-terminal serial link at 115200 baud: documents per second
//     beside the bytes-on-the-wire bound (bytes of commands and answers, with
//     their framing, × 10 bits / 115200). A pseudo-terminal does not hold a
//     byte for its time on a real line, so the program may beat the bound;
//     what counts is how far it stays from it.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "app/archive/archive_export.h"
#include "app/archive/archive_rows.h"
#include "app/archive/readable_document.h"
#include "bench/bench_support.h"
#include "common/text.h"
#include "driver/orvek_driver.h"
#include "sim/command_handler.h"
#include "sim/link_faults.h"
#include "sim/pty_server.h"
#include "sim/register.h"
#include "sim/tcp_server.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// The register, the commands it gets while recording, and the bytes they and
// their answers take on a serial line (frame: STX, two length bytes, payload,
// ETX, check byte; answer: payload, ETX, check byte).
class CountingRegister : public ts::sim::CommandHandler {
public:
    explicit CountingRegister(int64_t documents) { reg_.generateArchive(documents); }

    std::string handle(const std::string& command) override {
        std::string answer = reg_.handle(command);
        std::lock_guard lock(mu_);
        wireBytes_ += command.size() + 5 + answer.size() + 2;
        if (recording_) commands_.push_back(command);
        return answer;
    }
    void record(bool on) {
        std::lock_guard lock(mu_);
        recording_ = on;
    }
    std::vector<std::string> commands() {
        std::lock_guard lock(mu_);
        return commands_;
    }
    uint64_t takeWireBytes() {
        std::lock_guard lock(mu_);
        return std::exchange(wireBytes_, 0);
    }

private:
    ts::sim::SimRegister reg_;
    std::mutex mu_;
    bool recording_ = false;
    std::vector<std::string> commands_;
    uint64_t wireBytes_ = 0;
};

struct Outcome {
    double seconds = 0;
    int64_t documents = 0;
};

// Exports documents `from` to `to` (0: the FN's last) into a fresh file.
Outcome exportOnce(const ts::driver::Config& config, const std::string& path, int64_t from = 1, int64_t to = 0) {
    std::filesystem::remove(path);
    ts::driver::OrvekDriver driver(config);
    std::atomic<bool> cancel{false};
    const auto start = Clock::now();
    auto result = ts::app::exportArchive(driver, {path, from, to, ts::app::ArchiveFormat::JsonLines}, {}, cancel);
    const double seconds = secondsSince(start);
    if (!result.ok()) {
        std::fprintf(stderr, "export failed: %s\n", result.error().message().c_str());
        std::exit(1);
    }
    if (result.value().stoppedBy || result.value().failed > 0) {
        std::fprintf(stderr, "export incomplete: %s", ts::app::summaryText(result.value()).c_str());
        std::exit(1);
    }
    return {seconds, result.value().written};
}

ts::driver::Config tcpConfig(int port) {
    ts::driver::Config c;
    c.ConnectionType = ts::driver::kConnectionTcp;
    c.IPAddress = "127.0.0.1";
    c.TCPPort = port;
    c.Timeout = 10000;
    return c;
}

std::string tempFile(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("tallyscope-archive-bench-" + std::to_string(::getpid()) + "-" + name))
        .string();
}

void loopbackRate(int64_t documents) {
    CountingRegister reg(documents);
    ts::sim::LinkFaults faults;
    ts::sim::TcpServer server(reg, faults);
    if (server.start("127.0.0.1", 0)) std::exit(1);
    const std::string path = tempFile("tcp.jsonl");

    reg.record(true);
    (void)exportOnce(tcpConfig(server.port()), path);  // also the warm-up
    reg.record(false);
    const std::vector<std::string> commands = reg.commands();

    // The commands of each document, as the export sent them: the FN's state
    // first, then per document its location and the blocks of its text.
    const std::string& fnState = commands.front();
    std::vector<std::vector<std::string>> byDocument;
    for (const std::string& c : commands) {
        if (c.starts_with("<GET DOC='X:")) byDocument.emplace_back();
        if (!byDocument.empty()) byDocument.back().push_back(c);
    }
    if (static_cast<int64_t>(byDocument.size()) != documents) std::exit(1);

    // The three take turns on each slice of documents, each leading in turn:
    // a shared machine that speeds up or slows down meanwhile weighs on all
    // three alike, and so do the ports every connection leaves in TIME_WAIT
    // (a connect costs more the more there are). Each slice of the export is
    // an export of its own (the FN's state read, a fresh file), so the raw
    // client sends the FN's state command once a slice too.
    constexpr int64_t kSlice = 500;
    constexpr int kPasses = 2;
    struct Slice {
        int64_t from, to;
    };
    std::vector<double> ratios;
    double totalExport = 0, totalRaw = 0, totalDriver = 0;
    int turn = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int64_t from = 1; from <= documents; from += kSlice, ++turn) {
            const Slice slice{from, std::min(documents, from + kSlice - 1)};
            double exportSeconds = 0, rawSeconds = 0;
            const std::function<void()> runs[] = {
                [&] {
                    // The driver's reads alone: what the export adds on top of the link.
                    ts::driver::OrvekDriver driver(tcpConfig(server.port()));
                    const auto start = Clock::now();
                    for (int64_t n = slice.from; n <= slice.to; ++n) {
                        if (!driver.GetDocumentXMLFromFN(n).ok()) std::exit(1);
                    }
                    totalDriver += secondsSince(start);
                },
                [&] {
                    const auto start = Clock::now();
                    if (!bench::rawExchange(server.port(), fnState)) std::exit(1);
                    for (int64_t n = slice.from; n <= slice.to; ++n) {
                        for (const std::string& c : byDocument[static_cast<size_t>(n - 1)]) {
                            if (!bench::rawExchange(server.port(), c)) std::exit(1);
                        }
                    }
                    rawSeconds = secondsSince(start);
                },
                [&] { exportSeconds = exportOnce(tcpConfig(server.port()), path, slice.from, slice.to).seconds; },
            };
            constexpr int kRuns = static_cast<int>(std::size(runs));
            for (int i = 0; i < kRuns; ++i) runs[(turn + i) % kRuns]();
            totalExport += exportSeconds;
            totalRaw += rawSeconds;
            ratios.push_back(exportSeconds / rawSeconds);
        }
    }
    std::sort(ratios.begin(), ratios.end());
    const double medianRatio = ratios[ratios.size() / 2];
    const double meanExport = totalExport / kPasses, meanRaw = totalRaw / kPasses, meanDriver = totalDriver / kPasses;
    (void)exportOnce(tcpConfig(server.port()), path);  // the whole file, for its size

    // What the export adds per document on top of the reading: reading the
    // XML into its fields and making the row, for the documents already read.
    std::vector<std::string> xmls;
    {
        ts::driver::OrvekDriver driver(tcpConfig(server.port()));
        for (int64_t n = 1; n <= documents; ++n) xmls.push_back(driver.GetDocumentXMLFromFN(n).valueOr(""));
    }
    double rowSeconds[2] = {0, 0};
    const ts::app::ArchiveRows* formats[2] = {&ts::app::jsonLinesRows(), &ts::app::csvRows()};
    for (int f = 0; f < 2; ++f) {
        size_t bytes = 0;
        const auto start = Clock::now();
        for (size_t i = 0; i < xmls.size(); ++i) {
            auto doc = ts::app::readDocument(xmls[i]);
            if (doc.ok())
                bytes += formats[f]->document(static_cast<int64_t>(i + 1), "7281440500123456", doc.value()).size();
        }
        rowSeconds[f] = secondsSince(start);
        if (bytes == 0) std::exit(1);
    }
    const auto fileSize = std::filesystem::file_size(path);
    std::filesystem::remove(path);
    server.stop();
    const double d = static_cast<double>(documents);
    std::printf("(a) loopback TCP, %lld documents, %zu commands (slices of %lld taking turns, %d passes, mean):\n",
                static_cast<long long>(documents), commands.size(), static_cast<long long>(kSlice), kPasses);
    std::printf("    exportArchive  %8.0f docs/s  (%.2f s, file %.1f MiB)\n", d / meanExport, meanExport,
                static_cast<double>(fileSize) / (1 << 20));
    std::printf("    driver reads   %8.0f docs/s  (%.2f s; GetDocumentXMLFromFN alone, no parsing or writing)\n",
                d / meanDriver, meanDriver);
    std::printf("    raw client     %8.0f docs/s  (%.2f s)\n", d / meanRaw, meanRaw);
    std::printf("    ratio export/raw time: %.3f overall, %.3f the median slice (%.3f to %.3f)\n", meanExport / meanRaw,
                medianRatio, ratios.front(), ratios.back());
    std::printf("    of which reading the XML and making the row: %.1f us/doc (JSON lines), %.1f us/doc (CSV)\n",
                rowSeconds[0] * 1e6 / d, rowSeconds[1] * 1e6 / d);
    std::fflush(stdout);
}

// The high-water mark of this process's memory since it started (VmHWM). Not
// getrusage's maxrss: that keeps the parent's size from before exec, and the
// parent holds the register with its whole archive.
double peakResidentMiB() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    double kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1) break;
    }
    std::fclose(status);
    return kib / 1024.0;
}

// A fresh process of this program exports and says its peak memory.
void peakMemory(int64_t documents) {
    CountingRegister reg(documents);
    ts::sim::LinkFaults faults;
    ts::sim::TcpServer server(reg, faults);
    if (server.start("127.0.0.1", 0)) std::exit(1);
    const std::string path = tempFile("rss.jsonl");
    std::filesystem::remove(path);

    std::vector<std::string> store = {"/proc/self/exe", "--export-child", std::to_string(server.port()), path};
    std::vector<char*> argv;
    for (auto& a : store) argv.push_back(a.data());
    argv.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    pid_t pid = -1;
    const auto start = Clock::now();
    if (posix_spawn(&pid, "/proc/self/exe", &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string said;
    char buf[64];
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) said.append(buf, static_cast<size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds = secondsSince(start);
    const auto fileSize = std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
    std::filesystem::remove(path);
    server.stop();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the export child failed\n");
        std::exit(1);
    }
    std::printf(
        "(b) %6lld documents: peak RSS of the exporting process %6.1f MiB (file %.1f MiB, %.1f s, %.0f docs/s)\n",
        static_cast<long long>(documents), std::strtod(said.c_str(), nullptr),
        static_cast<double>(fileSize) / (1 << 20), seconds, static_cast<double>(documents) / seconds);
    std::fflush(stdout);
}

void serialRate(int64_t documents) {
    CountingRegister reg(documents);
    ts::sim::LinkFaults faults;
    ts::sim::PtyServer pty(reg, faults);
    if (pty.start()) std::exit(1);
    ts::driver::Config config;
    config.ConnectionType = ts::driver::kConnectionSerial;
    config.ComName = pty.slavePath();
    config.BaudRate = 115200;
    config.Timeout = 10000;
    const std::string path = tempFile("pty.jsonl");
    (void)reg.takeWireBytes();
    const Outcome o = exportOnce(config, path);
    const uint64_t bytes = reg.takeWireBytes();
    std::filesystem::remove(path);
    pty.stop();
    const double wireSeconds = static_cast<double>(bytes) * 10.0 / 115200.0;
    const double d = static_cast<double>(o.documents);
    std::printf("(c) pseudo-terminal at 115200 baud, %lld documents:\n", static_cast<long long>(o.documents));
    std::printf("    exportArchive      %8.1f docs/s  (%.2f s)\n", d / o.seconds, o.seconds);
    std::printf("    bytes-on-the-wire  %8.1f docs/s  (%llu bytes, %.1f bytes/doc, %.2f s at 115200 baud)\n",
                d / wireSeconds, static_cast<unsigned long long>(bytes), static_cast<double>(bytes) / d, wireSeconds);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--export-child") {
        const int port = ts::decimalValue<int>(argv[2]).value_or(0);
        (void)exportOnce(tcpConfig(port), argv[3]);
        std::printf("%.1f\n", peakResidentMiB());
        return 0;
    }
    const int64_t documents = argc > 1 ? ts::decimalValue<int64_t>(argv[1]).value_or(10000) : 10000;
    loopbackRate(documents);
    for (int64_t n : {int64_t{10000}, int64_t{100000}}) peakMemory(n);
    serialRate(std::min<int64_t>(documents, 2000));
    return 0;
}
