// Windows has no pseudo-terminals: the simulated register serves TCP only
// there, and --pty says so.
#include "sim/pty_pair.h"
#include "sim/pty_server.h"

namespace ts::sim {

namespace {
constexpr const char* kNoPty = "псевдотерминал есть только в Linux; на Windows регистратор доступен по TCP";
}

Result<PtyPair> openRawPty() { return Error(kNoPty); }

PtyServer::PtyServer(CommandHandler& handler, LinkFaults& faults)
    : own_(std::make_unique<RegisterAnswers>(handler, faults)), answers_(*own_) {}

PtyServer::PtyServer(AnswerSource& answers) : answers_(answers) {}

PtyServer::~PtyServer() = default;

Error PtyServer::start(bool framedAnswers) {
    framed_ = framedAnswers;
    return Error(kNoPty);
}

void PtyServer::stop() {}

}  // namespace ts::sim
