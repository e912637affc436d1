// What the user types as a target (connection bar, -t, TALLYSCOPE_TARGET) and
// the host:port texts of the settings form.
#include "app/connection_target.h"
#include "app/host_port.h"
#include "fuzz/fuzz_check.h"

namespace {

using namespace ts::app;
using ts::fuzz::check;

// The settings form writes "%s:%d" and reads it back with splitHostPort.
void checkHostPortRoundTrip(const HostPort& split) {
    if (split.port == 0 || split.host.empty() || split.host.find_first_of(":[]") != std::string::npos) return;
    const HostPort again = splitHostPort(split.host + ":" + std::to_string(split.port));
    check(again.host == split.host && again.port == split.port,
          "host:port does not read back: " + split.host + ":" + std::to_string(split.port));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = ts::fuzz::inputText(data, size);

    const ts::driver::Config config = configFromTarget(text);
    if (config.ConnectionType != ts::driver::kConnectionSerial) {
        // A port outside 1..65535 would be dialled as another port.
        check(config.TCPPort >= 1 && config.TCPPort <= 65535,
              "target \"" + text + "\" gives TCP port " + std::to_string(config.TCPPort));
    }
    (void)getConnString(config);
    (void)extractSNFromProfileString(text);

    const HostPort split = splitHostPort(text);
    check(split.host.size() <= text.size(), "host longer than the text");
    checkHostPortRoundTrip(split);
    return 0;
}
