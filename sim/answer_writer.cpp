#include "sim/answer_writer.h"

#include "driver/tcp_exchange.h"
#include "driver/text_encoding.h"

namespace ts::sim {

std::vector<std::string> splitAnswer(const std::string& answer, std::size_t pieceSize) {
    if (pieceSize == 0 || answer.size() <= pieceSize) return {answer};
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (std::size_t cut = pieceSize; cut < answer.size(); cut += pieceSize) {
        const Bytes prefix(answer.begin(), answer.begin() + static_cast<long>(cut));
        if (driver::answerComplete(prefix)) continue;  // the reader would stop here
        pieces.push_back(answer.substr(start, cut - start));
        start = cut;
    }
    pieces.push_back(answer.substr(start));
    return pieces;
}

PlannedAnswer planAnswer(CommandHandler& handler, LinkFaults& faults, const std::string& command) {
    PlannedAnswer plan;
    // Prefixes are text as typed (UTF-8), like the register's own faults'.
    const std::string utf8Command = driver::toUTF8(command).valueOr(command);
    const LinkFaults::Decision d = faults.next(utf8Command);
    plan.delay = d.delay;
    if (d.silent) {
        plan.silent = true;
        return plan;
    }
    std::string utf8Answer = d.run ? handler.handle(utf8Command) : std::string();
    // A register that is restarting says nothing, whatever the fault would have it say.
    if (d.error && (!d.run || !utf8Answer.empty())) utf8Answer = errorAnswerText(*d.error);
    if (utf8Answer.empty() || d.answerLost) {
        plan.closeAfter = true;  // nothing to send: TCP closes, the serial link stays silent
        return plan;
    }
    auto encoded = driver::encodeCP1251(utf8Answer);
    std::string answer = encoded.ok() ? std::string(encoded.value().begin(), encoded.value().end())
                                      : utf8Answer;
    if (d.cutAfter && *d.cutAfter < answer.size()) {
        answer.resize(*d.cutAfter);
        plan.closeAfter = true;
    }
    plan.pieces = splitAnswer(answer, d.pieceSize);
    return plan;
}

}  // namespace ts::sim
