// What a transport tells the trace: the bytes it wrote and every chunk a read
// returned, on its link. An empty tap (a link with no trace) costs one test.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "driver/trace/traffic_trace.h"

namespace ts::driver {

struct WireTap {
    std::shared_ptr<TrafficTrace> trace;
    std::string link;

    void sent(const uint8_t* data, size_t size) const {
        if (trace) trace->sent(link, data, size);
    }
    void received(const uint8_t* data, size_t size) const {
        if (trace) trace->received(link, data, size);
    }
};

}  // namespace ts::driver
