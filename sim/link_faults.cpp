#include "sim/link_faults.h"

namespace ts::sim {

void LinkFaults::failNext(int count, ErrorAnswer error) {
    std::lock_guard lock(mu_);
    failCount_ = count;
    error_ = std::move(error);
}

void LinkFaults::silenceNext(int count) {
    std::lock_guard lock(mu_);
    silentCount_ = count;
}

void LinkFaults::silenceCommands(const std::string& prefix) {
    std::lock_guard lock(mu_);
    silentPrefix_ = prefix;
}

void LinkFaults::loseAnswers(const std::string& prefix) {
    std::lock_guard lock(mu_);
    lostPrefix_ = prefix;
}

void LinkFaults::setDelay(std::chrono::milliseconds delay) {
    std::lock_guard lock(mu_);
    delay_ = delay;
}

void LinkFaults::cutNextAnswer(std::size_t bytes) {
    std::lock_guard lock(mu_);
    cutAfter_ = bytes;
}

void LinkFaults::setChunked(std::size_t pieceSize) {
    std::lock_guard lock(mu_);
    pieceSize_ = pieceSize;
}

void LinkFaults::clear() {
    std::lock_guard lock(mu_);
    failCount_ = 0;
    silentCount_ = 0;
    silentPrefix_.clear();
    lostPrefix_.clear();
    delay_ = std::chrono::milliseconds(0);
    cutAfter_.reset();
    pieceSize_ = 0;
}

LinkFaults::Decision LinkFaults::next(const std::string& command) {
    std::lock_guard lock(mu_);
    Decision d;
    d.delay = delay_;
    d.pieceSize = pieceSize_;
    if (!silentPrefix_.empty() && command.rfind(silentPrefix_, 0) == 0) {
        d.silent = true;
        return d;
    }
    if (!lostPrefix_.empty() && command.rfind(lostPrefix_, 0) == 0) {
        d.answerLost = true;
        return d;
    }
    if (silentCount_ > 0) {
        --silentCount_;
        d.silent = true;
        return d;
    }
    if (failCount_ > 0) {
        --failCount_;
        d.error = error_;
    }
    if (cutAfter_) {
        d.cutAfter = cutAfter_;
        cutAfter_.reset();
    }
    return d;
}

std::string errorAnswerText(const ErrorAnswer& error) {
    std::string text = "<ERROR No='" + error.No + "'";
    if (!error.FSE.empty()) text += " FSE='" + error.FSE + "'";
    if (!error.PAR.empty()) text += " PAR='" + error.PAR + "'";
    if (!error.TAG.empty()) text += " TAG='" + error.TAG + "'";
    return text + "/>";
}

}  // namespace ts::sim
