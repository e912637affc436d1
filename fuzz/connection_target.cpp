// What the user types as a target (connection bar, -t, TALLYSCOPE_TARGET) and
// the host:port texts of the settings form.
#include "app/connection/connection_target.h"
#include "app/connection/host_port.h"
#include "common/text.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace ts::app;
using ts::fuzz::check;

// A refused text is named in the message, so the user sees what to correct.
void checkRefusalNamesText(const ts::Error& error, const std::string& text) {
    check(error.message().find(text) != std::string::npos,
          "refused without naming \"" + text + "\": " + error.message());
}

// The settings form writes "%s:%d" and reads it back with splitHostPort.
void checkHostPortRoundTrip(const HostPort& split) {
    if (split.port == 0 || split.host.empty() || split.host.find_first_of(":[]") != std::string::npos) return;
    const std::string written = split.host + ":" + std::to_string(split.port);
    const ts::Result<HostPort> again = splitHostPort(written);
    check(again.ok() && again.value().host == split.host && again.value().port == split.port,
          "host:port does not read back: " + written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = ts::fuzz::inputText(data, size);

    const ts::Result<ts::driver::Config> config = configFromTarget(text);
    if (!config.ok()) {
        checkRefusalNamesText(config.error(), ts::trim(text));
    } else {
        // A port outside 1..65535 would be dialled as another port.
        const ts::driver::Config& dialled = config.value();
        check(dialled.ConnectionType == ts::driver::kConnectionSerial ||
                  (dialled.TCPPort >= 1 && dialled.TCPPort <= 65535),
              "target \"" + text + "\" gives TCP port " + std::to_string(dialled.TCPPort));
        (void)getConnString(dialled);
    }
    (void)extractSNFromProfileString(text);

    const ts::Result<HostPort> split = splitHostPort(text);
    if (!split.ok()) {
        checkRefusalNamesText(split.error(), text);
        return 0;
    }
    check(split.value().host.size() <= text.size(), "host longer than the text");
    check(split.value().port >= 0 && split.value().port <= 65535,
          "\"" + text + "\" gives port " + std::to_string(split.value().port));
    checkHostPortRoundTrip(split.value());
    return 0;
}
