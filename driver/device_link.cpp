/*
 * Sends one command at a time to a device over the transport chosen once from the config, with a
 * mutex serialising Connect, Disconnect and every exchange. Each exchange is logged, encoded to
 * Windows-1251 and sent with the configured timeout. Any answer containing "ERROR" is turned into
 * a device error. A command gets one attempt if it is sent only once; otherwise it gets the
 * transport's attempt count. A later attempt is made only after a refusal or a not-sent error,
 * with the port closed and a 200 ms pause in between. Other failures return at once, tagged so
 * callers can tell whether the command may have run.
 */
#include "driver/device_link.h"

#include <chrono>
#include <string_view>
#include <thread>

#include "driver/answer_end.h"
#include "driver/device_errors.h"
#include "driver/link/transport.h"
#include "driver/serial_frame.h"
#include "driver/text_encoding.h"
#include "driver/trace/traffic_trace.h"

namespace ts::driver {
namespace {

// Between a failed attempt and the next one, on a transport that allows two.
constexpr auto kRetryPause = std::chrono::milliseconds(200);

// Keeps the message but replaces the kind, which is what send's retry rule and commandMayHaveRun
// look at.
Error withKind(const Error& error, int kind) { return Error(error.message(), kind); }

// "ERROR" anywhere in the raw bytes counts, not only at the start of the answer.
bool containsError(const Bytes& answer) {
    static constexpr std::string_view kError = "ERROR";
    const std::string_view text(reinterpret_cast<const char*>(answer.data()), answer.size());
    return text.find(kError) != std::string_view::npos;
}

}  // namespace

bool commandMayHaveRun(const Error& error) {
    return error.is(kErrorAnswerLost) || error.is(kErrorNoAnswer) || error.is(kErrorAnswerTooLong);
}

DeviceLink::DeviceLink(Config config) : config_(std::move(config)) {
    if (config_.BaudRate == 0) config_.BaudRate = kDefaultBaudRate;
    if (config_.Timeout == 0) config_.Timeout = kDefaultTimeoutMs;
    // The name is only needed for trace calls, so it is computed only when a trace is set.
    if (config_.trace) linkName_ = linkName(config_);
    transport_ = makeTransport(config_);
}

DeviceLink::~DeviceLink() = default;

void DeviceLink::log(const std::string& line) const {
    if (config_.logger) config_.logger(line);
}

void DeviceLink::traceFailure(const Error& error) const {
    if (config_.trace) config_.trace->failed(linkName_, error);
}

Error DeviceLink::Connect() {
    std::lock_guard lock(mu_);
    Error err = transport_->open();
    if (err) traceFailure(err);
    else if (config_.trace) config_.trace->connected(linkName_);
    return err;
}

Error DeviceLink::Disconnect() {
    std::lock_guard lock(mu_);
    transport_->close();
    if (config_.trace) config_.trace->disconnected(linkName_);
    return {};
}

Result<Bytes> DeviceLink::sendCommand(const std::string& command) { return send(command, true); }

Result<Bytes> DeviceLink::sendCommandSilent(const std::string& command) { return send(command, false); }

Result<Bytes> DeviceLink::send(const std::string& command, bool logTraffic) {
    std::lock_guard lock(mu_);
    // A command that must be sent only once gets a single attempt, whatever the transport allows.
    const int attempts = sentOnlyOnce(command) ? 1 : transport_->attempts();
    Error last;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        // A transport that is not ready uses up an attempt, and `continue` skips the close and
        // pause below, so the next attempt follows at once.
        if (Error err = transport_->ready()) {
            traceFailure(err);
            last = err;
            continue;
        }
        auto answer = performExchange(command, logTraffic);
        // performExchange returns bytes for any answer. Reaching the retry check with refused true
        // therefore means refusalOf found an error answer, since a clean answer has already
        // returned.
        const bool refused = answer.ok();  // an answer here is an error answer
        if (answer.ok()) {
            last = refusalOf(answer.value());
            if (!last) {
                // If the answer cannot be converted to UTF-8, the RX line is logged with empty
                // text.
                if (logTraffic && config_.logger) log("<< RX: " + toUTF8(answer.value()).valueOr(std::string()));
                return answer;
            }
        } else {
            last = answer.error();
        }
        // An answer that went missing leaves the command's fate open: it goes
        // no second time. One that never left, or that the device refused, may.
        if (!refused && !last.is(kErrorNotSent)) return last;
        // The port is closed and the pause taken only between attempts, never after the last one.
        if (attempt < attempts) {
            log("Ошибка COM-порта (" + last.message() + "). Повтор...");
            transport_->close();
            std::this_thread::sleep_for(kRetryPause);
        }
    }
    // After every attempt is used, the caller gets the last attempt's error.
    return last;
}

Error DeviceLink::refusalOf(const Bytes& answer) const {
    if (!containsError(answer)) return {};
    // When conversion fails, the raw bytes are logged as they are instead.
    if (config_.logger) log("<< RX (ERR): " + toUTF8(answer).valueOr(std::string(answer.begin(), answer.end())));
    return parseError(answer);
}

Result<Bytes> DeviceLink::performExchange(const std::string& command, bool logTraffic) {
    if (logTraffic && config_.logger) log(">> TX: " + command);
    auto encoded = encodeCP1251(command);
    // An encoding failure happens before anything is written, so it is tagged kErrorNotSent and
    // send may try again.
    if (!encoded.ok()) return withKind(encoded.error(), kErrorNotSent);

    auto answer = transport_->exchange(encoded.value(), std::chrono::milliseconds(config_.Timeout));
    if (!answer.ok()) {
        // Past the connection and the write, a failure leaves the command's fate open.
        const Error failure =
            answer.error().kind() == kUntagged ? withKind(answer.error(), kErrorAnswerLost) : answer.error();
        traceFailure(failure);
        return failure;
    }
    return answer;
}

}  // namespace ts::driver
