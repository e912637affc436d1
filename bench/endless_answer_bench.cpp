// A client with default settings facing a device that never ends its answer:
// the process's peak memory and how long the command takes to fail, for a
// device that floods the link and for one that trickles a byte at a time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "driver/device_link.h"

namespace {

using Clock = std::chrono::steady_clock;

long peakRssKiB() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss;
}

// Accepts one connection, reads the command, then sends 'a' until the
// client goes away: all at once, or one byte every 20 ms.
class EndlessPeer {
public:
    explicit EndlessPeer(bool trickle) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 1);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        thread_ = std::thread([this, trickle] { serve(trickle); });
    }
    ~EndlessPeer() {
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

private:
    void serve(bool trickle) {
        const int fd = ::accept(listener_, nullptr, nullptr);
        char buf[256];
        (void)::read(fd, buf, sizeof buf);
        static const std::string block(64 * 1024, 'a');
        for (;;) {
            const size_t size = trickle ? 1 : block.size();
            if (::send(fd, block.data(), size, MSG_NOSIGNAL) <= 0) break;
            if (trickle) std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::close(fd);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

void run(bool trickle) {
    EndlessPeer peer(trickle);
    ts::driver::Config config;  // default time-out (3000 ms)
    config.ConnectionType = ts::driver::kConnectionTcp;
    config.IPAddress = "127.0.0.1";
    config.TCPPort = peer.port();
    ts::driver::DeviceLink link(config);
    const long before = peakRssKiB();
    const auto t0 = Clock::now();
    auto answer = link.sendCommand("<GET DEV='?'/>");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    std::printf("%s: failed after %.1f ms (\"%s\"); peak RSS %.1f MiB, %.1f MiB above the start\n",
                trickle ? "trickling answer" : "flooding answer", ms,
                answer.ok() ? "no error" : answer.error().message().c_str(), static_cast<double>(peakRssKiB()) / 1024,
                static_cast<double>(peakRssKiB() - before) / 1024);
}

}  // namespace

int main() {
    run(false);
    run(true);
    return 0;
}
