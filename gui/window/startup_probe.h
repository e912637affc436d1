// Start-up measurement for the benchmark: when TALLYSCOPE_STARTUP_PROBE holds
// the launch moment (nanoseconds since the epoch), the first paint of the
// window prints "shown_ms=<time since launch> rss_kb=<resident memory>" on
// standard output and ends the program. Without it, nothing happens.
#pragma once

class QWidget;

namespace ts::gui {

void installStartupProbe(QWidget& window);

}  // namespace ts::gui
