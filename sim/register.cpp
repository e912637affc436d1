/*
 * Carries out the simulated register's commands. handle() takes the mutex and first runs late
 * commands that are due. It then applies, in order: downtime, prefix failures, parsing, route
 * lookup, the cashier, late and hidden-number fault rules, and finally the route's handler. State
 * is saved after a successful state-changing answer. The other public methods change the device or
 * the fault lists under the same mutex, and most of them save afterwards.
 */
#include "sim/register.h"

#include <cctype>
#include <iostream>

#include "sim/archive_generator.h"
#include "sim/fiscal_documents.h"
#include "sim/register_core.h"

namespace ts::sim {
namespace {

const std::vector<Route>& allRoutes() {
    // Built once on first use. Because findRoute returns the first match, an earlier family wins
    // over a later one on overlap.
    static const std::vector<Route> routes = [] {
        std::vector<Route> all;
        for (const auto* family : {&queryRoutes(), &settingsRoutes(), &fiscalRoutes(), &ofdRoutes(), &printRoutes()}) {
            all.insert(all.end(), family->begin(), family->end());
        }
        return all;
    }();
    return routes;
}

// Case-insensitive byte comparison that also requires equal length: "get" matches "GET", but "GE"
// does not.
bool sameName(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return !a[i] && i == b.size();
}

}  // namespace

const Route* findRoute(const Command& c) {
    const std::string name = c.name(), key = c.key(), value = c.keyValue();
    for (const Route& r : allRoutes()) {
        if (!sameName(r.element, name)) continue;
        // A null key or value in a route matches anything; a non-null one must match exactly, case
        // included.
        if (r.key && key != r.key) continue;
        if (r.value && value != r.value) continue;
        return &r;
    }
    return nullptr;
}

bool isErrorAnswer(const std::string& answer) { return answer.rfind("<ERROR", 0) == 0; }

namespace {

std::unique_ptr<Device> factoryDevice(const RegisterOptions& o) {
    auto d = std::make_unique<Device>();
    d->factoryOfdHost = o.ofdHost;
    d->factoryOfdPort = o.ofdPort;
    d->rebootDowntime = o.rebootDowntime;
    d->state.identity = o.identity;
    if (!o.fnSerial.empty()) d->state.fn.serial = o.fnSerial;
    d->state.settings = factorySettings(o.ofdHost, o.ofdPort);
    d->state.headers = emptyHeaders();
    // The FN is valid until 36 months after the register's current time.
    d->state.fn.valid = deviceDate(addMonths(d->now(), 36));
    d->paper.setFile(o.paperPath);
    return d;
}

}  // namespace

SimRegister::SimRegister() : SimRegister(RegisterOptions{}) {}

SimRegister::SimRegister(Identity identity) : SimRegister(RegisterOptions{std::move(identity)}) {}

SimRegister::SimRegister(RegisterOptions options) : options_(std::move(options)), device_(factoryDevice(options_)) {}

SimRegister::~SimRegister() = default;

// Without a state path nothing is loaded. After loading, the session is reset and the power flag
// reads 0, as when switched on.
Error SimRegister::restore() {
    if (options_.statePath.empty()) return {};
    std::lock_guard lock(mu_);
    auto loaded = loadStateFile(options_.statePath, device_->state);
    if (!loaded.ok()) return loaded.error();
    device_->state = std::move(loaded.value());
    device_->session = Session{};
    device_->state.settings["POWER"]["POWER"] = "0";
    return {};
}

std::string SimRegister::handle(const std::string& command) {
    std::lock_guard lock(mu_);
    runLateLocked();
    // During reboot downtime the answer is empty, and the fault rules are not consulted.
    if (std::chrono::steady_clock::now() < device_->downUntil) return {};  // restarting: no answer
    // Checked in the order added, so the first matching prefix decides; an empty prefix matches
    // every command.
    for (const auto& [prefix, errorNo] : failures_) {
        if (command.rfind(prefix, 0) == 0) return errorAnswer(errorNo);
    }
    const std::optional<Command> parsed = Command::parse(command);
    // Both unparsable and unrouted commands get error 99.
    if (!parsed) return errorAnswer(99);
    const Route* route = findRoute(*parsed);
    if (!route) return errorAnswer(99);
    // The rule's use is spent even when no receipt could be made.
    if (cashiers_.take(command)) (void)cashierReceiptLocked();  // without an open shift nobody sells
    // A late command is answered here and not passed to the route handler now.
    if (const auto delay = lateCommands_.take(command)) return answerLateLocked(command, *parsed, *route, *delay);
    // The flag holds only for this handler call and is cleared right after it.
    device_->omitLastNumber = hiddenLastNumbers_.take(command).has_value();
    std::string answer = route->handler(*device_, *parsed);
    device_->omitLastNumber = false;
    // Only successful answers of state-changing routes are saved.
    if (route->changesState && !isErrorAnswer(answer)) saveLocked();
    return answer;
}

void SimRegister::failCommands(const std::string& prefix, int errorNo) {
    std::lock_guard lock(mu_);
    failures_.emplace_back(prefix, errorNo);
}

void SimRegister::damageDocument(int64_t number) {
    std::lock_guard lock(mu_);
    device_->damagedDocuments.insert(number);
}

void SimRegister::clearFaults() {
    std::lock_guard lock(mu_);
    failures_.clear();
    device_->damagedDocuments.clear();
    lateCommands_.clear();
    cashiers_.clear();
    hiddenLastNumbers_.clear();
}

void SimRegister::powerLoss() {
    std::lock_guard lock(mu_);
    runLateLocked();
    device_->session = Session{};
    device_->state.settings["POWER"]["POWER"] = "0";
    saveLocked();
}

void SimRegister::addUnsentDocuments(int count) {
    std::lock_guard lock(mu_);
    addUnsentLocked(count);
    saveLocked();
}

void SimRegister::generateArchive(int64_t count) {
    std::lock_guard lock(mu_);
    ts::sim::generateArchive(*device_, count);
    saveLocked();
}

void SimRegister::addUnsentLocked(int count) {
    for (int i = 0; i < count; ++i) {
        issueDocument(*device_, kDocReceipt, {{"ПРИХОД", "1054", "1"}, {"ИТОГ", "1020", "10000"}});
    }
    // Clearing pendingPrint keeps these documents from appearing on paper.
    device_->session.pendingPrint.clear();  // made while nobody was looking: nothing to print
}

RegisterState SimRegister::state() const {
    std::lock_guard lock(mu_);
    // Due late commands run first, so the returned copy never shows the register before a command
    // whose delay has passed.
    runLateLocked();
    return device_->state;
}

std::vector<std::string> SimRegister::paperLines() const {
    std::lock_guard lock(mu_);
    runLateLocked();
    return device_->paper.lastLines();
}

void SimRegister::saveLocked() const {
    // A failed save is only reported on stderr; the register goes on with its state in memory.
    if (options_.statePath.empty()) return;
    if (Error err = saveStateFile(options_.statePath, device_->state)) {
        std::cerr << "состояние не сохранено: " << err.message() << std::endl;
    }
}

}  // namespace ts::sim
