/*
 * Owns the master end of a raw pseudo-terminal and a kept-open slave descriptor, and closes both
 * on destruction. If opening fails, both stay -1 and ok() reports false. Reads poll the master
 * until a deadline and gather at most the requested count. Writes loop until every byte is out or
 * a write fails.
 */
#include "testsupport/raw_pty.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>

#include "sim/pty_pair.h"

namespace ts::testsupport {

RawPty::RawPty() {
    auto pty = sim::openRawPty();
    if (!pty.ok()) return;
    master_ = pty.value().master;
    slaveKeeper_ = pty.value().slaveKeeper;
    slavePath_ = pty.value().slavePath;
}

RawPty::~RawPty() {
    if (master_ >= 0) ::close(master_);
    if (slaveKeeper_ >= 0) ::close(slaveKeeper_);
}

// SIZE_MAX as the count means reading goes on until the wait ends.
std::string RawPty::read(std::chrono::milliseconds wait) { return readBytes(SIZE_MAX, wait); }

std::string RawPty::readBytes(size_t count, std::chrono::milliseconds wait) {
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (out.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{master_, POLLIN, 0};
        // On a timeout or a poll error the loop just comes round again; the deadline check above
        // ends it.
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
        char buf[512];
        // Never asks for more than remains of count, so readBytes returns at most count bytes.
        const ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - out.size()));
        if (n > 0) out.append(buf, static_cast<size_t>(n));
    }
    return out;
}

void RawPty::write(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + off, bytes.size() - off);
        if (n <= 0) return;
        off += static_cast<size_t>(n);
    }
}

}  // namespace ts::testsupport
