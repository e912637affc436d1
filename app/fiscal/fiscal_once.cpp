#include "app/fiscal/fiscal_once.h"

#include <algorithm>
#include <chrono>
#include <regex>
#include <thread>

#include "app/archive/document_tags.h"
#include "app/archive/readable_document.h"
#include "common/text.h"
#include "driver/device_link.h"

namespace ts::app {
namespace {

using Clock = std::chrono::steady_clock;

// Between two readings of the FN while the register may still be working.
constexpr auto kPollPause = std::chrono::milliseconds(250);
// Past the settle time, how long a register may keep changing (or stay
// unreadable) before the outcome is left unknown.
constexpr auto kLeastGrace = std::chrono::milliseconds(1000);
// More new documents than this between two readings is no shop's pace: the
// FN is not read through, the outcome is unknown.
constexpr int64_t kMostNewDocuments = 50;

std::string number(int64_t n) { return "№ " + std::to_string(n); }

// What the FN shows after the mark: its documents read one by one as they
// appear, sorted into the operation's own and the others.
class FnWatch {
public:
    FnWatch(driver::Driver& driver, const FiscalOperationInfo& info, FnMark before)
        : driver_(driver), info_(info), before_(std::move(before)) {}

    // Reads the mark and every document that appeared since the last reading.
    // A failed reading leaves what was seen; the error says why.
    Error observe() {
        if (reconnect_) {
            (void)driver_.Disconnect();  // always succeeds; the reconnect below tells
            if (Error err = driver_.Connect()) return err;
            reconnect_ = false;
        }
        auto mark = markFn(driver_);
        if (!mark.ok()) {
            reconnect_ = driver::commandMayHaveRun(mark.error());
            return mark.error();
        }
        mark_ = mark.value();
        return scan();
    }
    void reconnectFirst() { reconnect_ = true; }

    const std::optional<FnMark>& mark() const { return mark_; }
    const std::vector<FnDocument>& own() const { return own_; }
    const std::vector<FnDocument>& others() const { return others_; }
    const std::vector<std::string>& unreadable() const { return unreadable_; }
    // Why the FN cannot prove anything either way (another FN, a number that
    // went back, too many documents); empty while it can.
    const std::string& contradiction() const { return contradiction_; }

private:
    Error scan() {
        const bool newFn = mark_->FnSerial != before_.FnSerial;
        if (newFn && !info_.onNewFn) {
            contradiction_ = "в ККТ теперь другой ФН (был " + before_.FnSerial + ", стал " + mark_->FnSerial + ")";
            return {};
        }
        const int64_t first = newFn ? 1 : before_.LastFD + 1;
        if (newFn && fnOfScanned_ != mark_->FnSerial) {
            // The documents seen so far were the old FN's.
            scannedTo_ = 0;
            fnOfScanned_ = mark_->FnSerial;
        }
        if (scannedTo_ < first - 1) scannedTo_ = first - 1;
        if (mark_->LastFD < scannedTo_) {
            contradiction_ = "номер последнего документа ФН уменьшился (был " + std::to_string(scannedTo_) +
                             ", стал " + std::to_string(mark_->LastFD) + ")";
            return {};
        }
        if (mark_->LastFD - scannedTo_ > kMostNewDocuments) {
            contradiction_ = "после отметки в ФН появилось " + std::to_string(mark_->LastFD - scannedTo_) +
                             " документов";
            return {};
        }
        while (scannedTo_ < mark_->LastFD) {
            const int64_t n = scannedTo_ + 1;
            auto xml = driver_.GetDocumentXMLFromFN(n);
            if (!xml.ok()) {
                reconnect_ = driver::commandMayHaveRun(xml.error());
                return Error::wrap("документ " + number(n) + " прочитать не удалось", xml.error());
            }
            auto doc = readDocument(xml.value());
            if (!doc.ok()) {
                unreadable_.push_back("документ " + number(n) + " не разобран (" + doc.error().message() + ")");
            } else {
                FnDocument found{n, doc.value().type, documentFiscalSign(xml.value())};
                (found.Type == info_.documentType ? own_ : others_).push_back(found);
            }
            scannedTo_ = n;
        }
        return {};
    }

    driver::Driver& driver_;
    const FiscalOperationInfo& info_;
    const FnMark before_;
    std::optional<FnMark> mark_;
    std::string fnOfScanned_ = before_.FnSerial;
    int64_t scannedTo_ = 0;
    bool reconnect_ = false;
    std::vector<FnDocument> own_, others_;
    std::vector<std::string> unreadable_;
    std::string contradiction_;
};

std::string othersNote(const FnDocument& doc) {
    return "между проверками в ФН появился документ " + number(doc.Number) + " — " +
           lowerFirstLetter(documentTypeText(doc.Type)) + "; это не результат операции";
}

std::string joined(const std::vector<std::string>& parts, const char* separator) {
    std::string text;
    for (const std::string& p : parts) text += (text.empty() ? "" : separator) + p;
    return text;
}

// The uncertain outcome's text: what became of the command and why the FN
// could not settle it.
Error uncertain(const std::string& what, const std::string& why) {
    return Error("Неизвестно, сделан ли документ: " + what + ", а " + why +
                 ". Прежде чем повторять операцию, проверьте последний документ ККТ.");
}

}  // namespace

Result<FnMark> markFn(driver::Driver& driver) {
    auto fn = driver.GetFnStatus();
    if (!fn.ok()) return fn.error();
    // An answer without the FN's number is not its status (a late answer to
    // another command): judged by it, any document would seem made.
    if (fn.value().Serial.empty()) return Error("ККТ не сообщила номер ФН");
    if (!fn.value().LastFDGiven) return Error("ККТ не сообщила номер последнего документа ФН");
    return FnMark{fn.value().Serial, fn.value().LastFD};
}

std::string documentFiscalSign(const std::string& documentXml) {
    static const std::regex kSign("<T1077>\\s*([^<\\s]*)\\s*</T1077>");
    std::smatch m;
    return std::regex_search(documentXml, m, kSign) ? m[1].str() : std::string();
}

FiscalCommandFate runFiscalCommandOnce(driver::Driver& driver, FiscalOperation operation,
                                       const FiscalCommand& command) {
    const FiscalOperationInfo& info = fiscalOperationInfo(operation);
    FiscalCommandFate fate;
    auto before = markFn(driver);
    if (!before.ok()) {
        fate.Err =
            Error::wrap("Операция не выполнялась: не удалось прочитать номер последнего документа ФН", before.error());
        return fate;
    }

    const Clock::time_point sent = Clock::now();
    std::string claim;
    const Error err = command(driver, claim);
    fate.Answered = !err;
    if (err.is(kErrorNotSent)) {
        fate.Err = err;  // the command never left
        return fate;
    }
    const bool lost = err && driver::commandMayHaveRun(err);
    const bool refused = err.is(kErrorDeviceAnswer);
    const std::string what = lost      ? "ответ ККТ на команду не получен (" + err.message() + ")"
                             : refused ? "ККТ ответила ошибкой (" + err.message() + ")"
                             : err     ? "ответ ККТ не разобран (" + err.message() + ")"
                                   : "ККТ ответила, что команда выполнена" + (claim.empty() ? "" : " (" + claim + ")");

    // The register has had its time once the link's answer time-out has
    // passed since the command went out; "not made" needs two equal readings,
    // the later one after that.
    // The grace counts from the answer when the link itself waited longer.
    const Clock::time_point settleAt = sent + driver.answerTimeout();
    const Clock::time_point giveUpAt =
        std::max(settleAt, Clock::now()) + std::max<Clock::duration>(driver.answerTimeout(), kLeastGrace);
    FnWatch watch(driver, info, before.value());
    if (lost) watch.reconnectFirst();
    std::optional<FnMark> previous;
    Error readError;
    bool settled = false;
    for (;;) {
        readError = watch.observe();
        if (!readError) {
            if (!watch.own().empty() || !watch.contradiction().empty()) break;
            const bool still = previous && *previous == *watch.mark();
            previous = watch.mark();
            if (still && Clock::now() >= settleAt) {
                settled = true;
                break;
            }
        } else {
            previous.reset();
        }
        if (Clock::now() >= giveUpAt) break;
        std::this_thread::sleep_for(kPollPause);
    }

    std::vector<std::string> notes;
    for (const FnDocument& doc : watch.others()) notes.push_back(othersNote(doc));
    notes.insert(notes.end(), watch.unreadable().begin(), watch.unreadable().end());

    if (!watch.contradiction().empty()) {
        fate.Uncertain = true;
        fate.Err = uncertain(what, watch.contradiction());
        fate.Warnings = notes;
        return fate;
    }
    if (watch.own().size() == 1) {
        fate.Document = watch.own().front();
        const std::string found = "документ " + number(fate.Document->Number) + " найден в ФН";
        if (lost) fate.Warnings.push_back(what + "; " + found);
        else if (err) fate.Warnings.push_back(what + ", но " + found);
        fate.Warnings.insert(fate.Warnings.end(), notes.begin(), notes.end());
        return fate;
    }
    const std::string typeName = "«" + documentTypeText(info.documentType) + "»";
    if (watch.own().size() > 1) {
        std::vector<std::string> numbers;
        for (const FnDocument& doc : watch.own()) numbers.push_back(number(doc.Number));
        fate.Uncertain = true;
        fate.Err = uncertain(what, "в ФН после отметки несколько документов " + typeName + " (" +
                                       joined(numbers, ", ") + "), а команда отправлена один раз");
        return fate;
    }
    if (!settled || !watch.unreadable().empty()) {
        fate.Uncertain = true;
        const std::string why =
            readError ? "ФН прочитать не удалось (" + readError.message() + ")"
            : !watch.unreadable().empty()
                ? joined(watch.unreadable(), "; ")
                : "номер последнего документа ФН всё ещё менялся (" + number(watch.mark()->LastFD) + ")";
        fate.Err = uncertain(what, why);
        fate.Warnings = notes;
        return fate;
    }

    // Settled, and none of the operation's documents: nothing was made.
    const std::string othersText = notes.empty() ? "" : "; " + joined(notes, "; ");
    if (refused) {
        fate.Err = notes.empty() ? err : Error(err.message() + " (" + joined(notes, "; ") + ")", err.kind());
    } else if (notes.empty() && watch.mark()->LastFD == before.value().LastFD) {
        fate.Err = Error("Документ не сделан: " + what + ", а номер последнего документа ФН не изменился (" +
                         std::to_string(before.value().LastFD) + "). Операцию можно повторить.");
    } else {
        fate.Err = Error("Документ не сделан: " + what + ", а нового документа " + typeName + " в ФН нет (последний — " +
                         number(watch.mark()->LastFD) + othersText + "). Операцию можно повторить.");
    }
    return fate;
}

std::optional<int64_t> readShiftNumber(driver::Driver& driver, std::vector<std::string>& warnings) {
    auto shift = driver.GetShiftStatus();
    if (!shift.ok()) {
        warnOnError(warnings, "номер смены прочитать не удалось", shift.error());
        return std::nullopt;
    }
    return shift.value().ShiftNum;
}

void warnOnError(std::vector<std::string>& warnings, const std::string& what, const Error& err) {
    if (err) warnings.push_back(what + ": " + err.message());
}

}  // namespace ts::app
