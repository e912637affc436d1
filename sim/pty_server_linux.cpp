/*
 * Serves the simulated register on a raw pseudo-terminal. start() opens the pair and a wake pipe,
 * then runs loop() on its own thread. loop() reads the master and cuts framed commands out of a
 * buffer. For each frame with a good ETX and check byte, answer() asks the AnswerSource for a plan
 * and writes the resulting bytes back. stop(), also called by the destructor, writes to the wake
 * pipe so the blocked poll returns, joins the thread and closes every descriptor.
 */
#include "sim/pty_server.h"

#include "driver/serial_frame.h"
#include "sim/answer_writer.h"
#include "sim/pty_pair.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace ts::sim {

PtyServer::PtyServer(CommandHandler& handler, LinkFaults& faults)
    : own_(std::make_unique<RegisterAnswers>(handler, faults)), answers_(*own_) {}

PtyServer::PtyServer(AnswerSource& answers) : answers_(answers) {}

PtyServer::~PtyServer() { stop(); }

Error PtyServer::start(bool framedAnswers) {
    framed_ = framedAnswers;
    auto pty = openRawPty();
    if (!pty.ok()) return pty.error();
    // The pty descriptors are stored before the pipe is made, so stop() closes them even when
    // pipe() fails.
    master_ = pty.value().master;
    slaveKeeper_ = pty.value().slaveKeeper;
    slavePath_ = pty.value().slavePath;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return Error(std::string("pipe: ") + std::strerror(errno));
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    thread_ = std::thread([this] { loop(); });
    return {};
}

// Every descriptor is reset to -1 and the thread is left unjoinable, so a second call does
// nothing.
void PtyServer::stop() {
    if (wakeWrite_ >= 0) {
        const char c = 0;
        (void)::write(wakeWrite_, &c, 1);
    }
    if (thread_.joinable()) thread_.join();
    for (int* fd : {&master_, &slaveKeeper_, &wakeRead_, &wakeWrite_}) {
        if (*fd >= 0) ::close(*fd);
        *fd = -1;
    }
}

void PtyServer::writeAll(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + off, bytes.size() - off);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        off += static_cast<size_t>(n);
    }
}

// The pieces as they are, each after its pause: bytes a register sent.
void PtyServer::writePieces(const PlannedAnswer& plan) {
    for (size_t i = 0; i < plan.pieces.size(); ++i) {
        if (i > 0) {
            // pauses[i-1] is the wait before piece i, and missing pauses default to 1 ms. With
            // three pieces and one pause, piece 1 waits pauses[0] and piece 2 waits 1 ms.
            const bool given = i - 1 < plan.pauses.size();
            std::this_thread::sleep_for(given ? plan.pauses[i - 1] : std::chrono::milliseconds(1));
        }
        writeAll(plan.pieces[i]);
    }
}

void PtyServer::answer(const std::string& command) {
    const PlannedAnswer plan = answers_.plan(command);
    if (plan.delay.count() > 0) std::this_thread::sleep_for(plan.delay);
    if (plan.silent) return;
    // Wire plans are sent byte for byte, with no framing or check byte added.
    if (plan.wire) return writePieces(plan);
    std::string body;
    for (const auto& piece : plan.pieces) body += piece;
    if (plan.closeAfter) {
        writeAll(body);  // no ETX: the reader waits in vain
        return;
    }
    std::string out;
    // Framed answers use the driver's command frame. Unframed ones are the body followed by ETX
    // and the XOR of everything before the check byte, ETX included.
    if (framed_) {
        const Bytes payload(body.begin(), body.end());
        const Bytes frame = driver::buildSerialFrame(payload);
        out.assign(frame.begin(), frame.end());
    } else {
        out = body;
        out.push_back(static_cast<char>(driver::kETX));
        out.push_back(static_cast<char>(
            driver::xorCheckByte(reinterpret_cast<const uint8_t*>(out.data()), out.size())));
    }
    // Several pieces without wire bytes are sent as 16-byte chunks 1 ms apart, so 40 bytes go out
    // as 16, 16 and 8.
    if (plan.pieces.size() > 1) {
        // Dribble the bytes as a slow line would.
        for (size_t off = 0; off < out.size(); off += 16) {
            writeAll(out.substr(off, 16));
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    } else {
        writeAll(out);
    }
}

void PtyServer::loop() {
    std::string buffer;
    char chunk[512];
    for (;;) {
        pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake pipe is checked before the master, so stop() ends the loop even while commands
        // are still arriving.
        if (fds[1].revents) return;
        // Events without POLLIN, such as an error or hang-up, are waited out for 5 ms so the loop
        // does not spin.
        if (!(fds[0].revents & POLLIN)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        buffer.append(chunk, static_cast<size_t>(n));
        // Frames: STX, length (LSB first), payload, ETX, check byte.
        for (;;) {
            // Bytes before the first STX are dropped, and a buffer with no STX is emptied.
            const auto stx = buffer.find(static_cast<char>(driver::kSTX));
            if (stx == std::string::npos) {
                buffer.clear();
                break;
            }
            buffer.erase(0, stx);
            if (buffer.size() < 3) break;
            // The length is little-endian: bytes 0x05, 0x01 give 261. A whole frame is length + 5
            // bytes: STX, two length bytes, the payload, ETX and the check byte.
            const size_t length = static_cast<uint8_t>(buffer[1]) | static_cast<uint8_t>(buffer[2]) << 8;
            if (buffer.size() < length + 5) break;
            const auto* bytes = reinterpret_cast<const uint8_t*>(buffer.data());
            const bool valid = bytes[3 + length] == driver::kETX &&
                               driver::xorCheckByte(bytes, length + 4) == bytes[length + 4];
            if (valid) {
                answer(buffer.substr(3, length));
                buffer.erase(0, length + 5);
            } else {
                ++badFrames_;
                buffer.erase(0, 1);  // resynchronise on the next STX
            }
        }
    }
}

}  // namespace ts::sim
