// The driver against a hostile register on loopback: the first input byte
// picks an operation, the second holds flags, and the rest are the answers
// to the commands in order, separated by NUL bytes. Once the answers run out
// the last one is repeated, as a register stuck in a state would.
//
// Beyond crashes, three bounds are checked: an operation sends at most
// kCommandLimit commands whatever the device announces; with the "endless"
// flag the last answer is streamed without end, and the link must give up
// before kEndlessLimit bytes (its deadline is long enough for the stream to
// get there); an error text stays under kErrorTextLimit bytes however long
// the answer it reports, and is never empty.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "app/info_rows.h"
#include "app/connection/kkt_monitor.h"
#include "app/service/settings_read.h"
#include "driver/orvek_driver.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace ts::driver;
using ts::fuzz::check;

// Far above any real operation: the longest reads a fiscal document of a
// few kilobytes, or an OFD message of at most 65565 bytes in 1000-byte blocks.
constexpr int kCommandLimit = 10000;
// The largest real answer is a few kilobytes; the link caps answers far
// below this.
constexpr size_t kEndlessLimit = 8u << 20;
constexpr int64_t kTimeoutMs = 2000;
constexpr int64_t kEndlessTimeoutMs = 20000;
constexpr size_t kErrorTextLimit = 16u << 10;
constexpr int kPeerWaitMs = 2000;
constexpr uint8_t kEndless = 0x01;

class HostileRegister {
public:
    HostileRegister() {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        check(listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                  ::listen(listener_, 16) == 0 &&
                  ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) == 0,
              "cannot listen on loopback");
        port_ = ntohs(address.sin_port);
        std::thread([this] { serve(); }).detach();
    }

    int port() const { return port_; }

    void load(std::vector<std::string> answers, bool endless) {
        std::lock_guard lock(mu_);
        answers_ = std::move(answers);
        endless_ = endless;
        commands_ = 0;
        streamed_ = 0;
    }

    int commands() const {
        std::lock_guard lock(mu_);
        return commands_;
    }
    size_t streamed() const {
        std::lock_guard lock(mu_);
        return streamed_;
    }

private:
    void serve() {
        for (;;) {
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            answerOne(fd);
            ::close(fd);
        }
    }

    static bool waitFor(int fd, short events) {
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, kPeerWaitMs) > 0;
    }

    // The link writes a command in blocks, each but the last followed by
    // 0x17; a command is XML, so it ends with ">".
    static std::string readCommand(int fd) {
        std::string command;
        char buf[4096];
        while (waitFor(fd, POLLIN)) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0) break;
            command.append(buf, static_cast<size_t>(n));
            if (command.back() == '>') break;
        }
        return command;
    }

    static bool sendAll(int fd, const std::string& bytes) {
        for (size_t done = 0; done < bytes.size();) {
            if (!waitFor(fd, POLLOUT)) return false;
            const ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0) return false;
            done += static_cast<size_t>(n);
        }
        return true;
    }

    void answerOne(int fd) {
        if (readCommand(fd).empty()) return;  // a probe of Connect()
        std::string answer;
        bool stream = false;
        {
            std::lock_guard lock(mu_);
            // Past a bound the operation has failed the check: end each
            // exchange at once with EOF so that it finishes quickly.
            if (++commands_ > kCommandLimit || streamed_ > kEndlessLimit) return;
            const size_t next = static_cast<size_t>(commands_ - 1);
            if (!answers_.empty()) answer = answers_[std::min(next, answers_.size() - 1)];
            stream = endless_ && next + 1 >= answers_.size() && !answer.empty();
        }
        if (stream) {
            // Stops at the limit: past it the link has failed the check, and
            // the connection closes so that it gets its answer at once.
            std::string batch = answer;
            while (batch.size() < 65536) batch += answer;
            size_t sent = 0;
            while (sent <= kEndlessLimit && sendAll(fd, batch)) sent += batch.size();
            std::lock_guard lock(mu_);
            streamed_ = std::max(streamed_, sent);
            return;
        }
        if (!sendAll(fd, answer)) return;
        // The end of the answer is also where the connection closes; wait for
        // the link to close its side.
        ::shutdown(fd, SHUT_WR);
        char buf[256];
        while (waitFor(fd, POLLIN) && ::recv(fd, buf, sizeof buf, 0) > 0) {
        }
    }

    int listener_ = -1;
    int port_ = 0;
    mutable std::mutex mu_;
    std::vector<std::string> answers_;
    bool endless_ = false;
    int commands_ = 0;
    size_t streamed_ = 0;  // the longest endless answer sent
};

HostileRegister& hostileRegister() {
    // Never destroyed: its thread serves until the process ends.
    static HostileRegister* instance = new HostileRegister;
    return *instance;
}

template <class T>
ts::Error errorOf(const ts::Result<T>& result) {
    return result.error();
}
ts::Error errorOf(const ts::Error& error) { return error; }

RegistrationRequest sampleRequest() {
    RegistrationRequest r;
    r.RNM = "0000000001012345";
    r.Inn = "7701234567";
    r.FfdVer = "4";
    r.TaxSystems = "0,1";
    r.OrgName = "ООО \"Ромашка\"";
    r.Address = "г. Москва";
    r.OfdName = "ОФД";
    r.OfdInn = "7704211201";
    return r;
}

using Operation = std::function<ts::Error(OrvekDriver&)>;

#define TS_OP(call) [](OrvekDriver& d) { return errorOf(call); }

// The seeds pick operations by their place here: add new ones at the end.
const std::vector<Operation>& operations() {
    static const std::vector<Operation> all = {
        TS_OP(d.GetModel()),
        TS_OP(d.GetVersion()),
        TS_OP(d.GetDateTime()),
        TS_OP(d.GetCashier()),
        TS_OP(d.GetComSettings()),
        TS_OP(d.GetTimezone()),
        TS_OP(d.GetPowerStatus()),
        TS_OP(d.GetPowerFlag()),
        TS_OP(d.GetFnStatus()),
        TS_OP(d.GetShiftStatus()),
        TS_OP(d.GetShiftTotals()),
        TS_OP(d.GetOfdExchangeStatus()),
        TS_OP(d.GetMarkingStatus()),
        TS_OP(d.GetTaxRates()),
        TS_OP(d.GetOptions()),
        TS_OP(d.GetOfdSettings()),
        TS_OP(d.GetLanSettings()),
        TS_OP(d.GetPrinterSettings()),
        TS_OP(d.GetMoneyDrawerSettings()),
        TS_OP(d.GetOismSettings()),
        TS_OP(d.GetOkpSettings()),
        TS_OP(d.GetRegistrationData()),
        TS_OP(d.GetFiscalInfo()),
        TS_OP(d.GetHeader(1)),
        TS_OP(d.GetCurrentDocumentType()),
        [](OrvekDriver& d) {
            auto document = d.GetDocumentXMLFromFN(1);
            if (document.ok()) (void)ExtractDocDateTime(document.value());
            return document.error();
        },
        TS_OP(d.OfdBeginRead()),
        TS_OP(d.OfdReadBlock(0, 1000)),
        TS_OP(d.OfdReadFullDocument()),
        TS_OP(d.Register(sampleRequest())),
        TS_OP(d.Reregister(sampleRequest(), {1, 4})),
        TS_OP(d.CloseFiscalArchive()),
        TS_OP(d.OpenShift("Иванов")),
        TS_OP(d.SetHeader(1, {{"Добро пожаловать", "011002"}})),
        TS_OP(d.PrintXReport()),
        [](OrvekDriver& d) {
            (void)ts::app::ReadAllSettings(d);
            return ts::Error();
        },
        [](OrvekDriver& d) {
            (void)ts::app::readInfoText(d);
            return ts::Error();
        },
        [](OrvekDriver& d) {
            // A monitor never started: only its poll runs, on this driver.
            ts::app::KktMonitor monitor(std::shared_ptr<OrvekDriver>(&d, [](OrvekDriver*) {}), "", "", 0, nullptr);
            monitor.checkPowerFlag();
            return ts::Error();
        },
    };
    return all;
}

#undef TS_OP

std::vector<std::string> splitAnswers(const std::string& text) {
    std::vector<std::string> answers;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\0', start), text.size());
        answers.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return answers;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return -1;
    const Operation& operation = operations()[data[0] % operations().size()];
    HostileRegister& device = hostileRegister();
    device.load(splitAnswers(ts::fuzz::inputText(data + 2, size - 2)), (data[1] & kEndless) != 0);

    Config config;
    config.ConnectionType = kConnectionTcp;
    config.IPAddress = "127.0.0.1";
    config.TCPPort = device.port();
    config.Timeout = (data[1] & kEndless) != 0 ? kEndlessTimeoutMs : kTimeoutMs;
    config.logger = [](const std::string&) {};
    OrvekDriver driver(config);
    const ts::Error error = operation(driver);

    check(device.commands() <= kCommandLimit,
          "one operation sent more than " + std::to_string(kCommandLimit) + " commands");
    check(device.streamed() <= kEndlessLimit,
          "the link kept reading an endless answer past " + std::to_string(kEndlessLimit) + " bytes");
    check(!error.failed() || !error.message().empty(), "a failure without a message");
    check(error.message().size() <= kErrorTextLimit,
          "an error text of " + std::to_string(error.message().size()) + " bytes: " +
              error.message().substr(0, 300) + "...");
    return 0;
}
