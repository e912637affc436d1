/*
 * Makes a serial Config for a path. The device wraps either an answer function or a handler in the
 * recorder, and the pty server, built on the recorder and the faults, calls that for each command.
 */
#include "testsupport/serial_device.h"

namespace ts::testsupport {

driver::Config serialConfig(const std::string& path, int64_t timeoutMs) {
    driver::Config c;
    c.ConnectionType = driver::kConnectionSerial;
    c.ComName = path;
    c.Timeout = timeoutMs;
    return c;
}

SerialLinkDevice::SerialLinkDevice(Answer answer) : recorder(std::move(answer)) {}

SerialLinkDevice::SerialLinkDevice(sim::CommandHandler& handler)
    : recorder([&handler](const std::string& command) { return handler.handle(command); }) {}

SerialLinkDevice::~SerialLinkDevice() { server.stop(); }

Error SerialLinkDevice::start(bool framedAnswers) { return server.start(framedAnswers); }

}  // namespace ts::testsupport
