#include "app/diagnostic_log.h"

#include <ctime>
#include <cstdio>

namespace ts::app {
namespace {

std::mutex sinkMu;
DiagLogCapture* capture = nullptr;

std::string localStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &local);
    return buf;
}

}  // namespace

void diagLog(const std::string& line) {
    std::lock_guard lock(sinkMu);
    if (capture != nullptr) {
        std::lock_guard captureLock(capture->mu_);
        capture->lines_.push_back(line);
        return;
    }
    const std::string text = localStamp() + " " + line + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

DiagLogCapture::DiagLogCapture() {
    std::lock_guard lock(sinkMu);
    capture = this;
}

DiagLogCapture::~DiagLogCapture() {
    std::lock_guard lock(sinkMu);
    if (capture == this) capture = nullptr;
}

std::vector<std::string> DiagLogCapture::lines() const {
    std::lock_guard lock(mu_);
    return lines_;
}

bool DiagLogCapture::contains(const std::string& fragment) const {
    std::lock_guard lock(mu_);
    for (const auto& l : lines_)
        if (l.find(fragment) != std::string::npos) return true;
    return false;
}

void DiagLogCapture::clear() {
    std::lock_guard lock(mu_);
    lines_.clear();
}

}  // namespace ts::app
