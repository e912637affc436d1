// A simulated register that answers through one chosen fault, behind a real
// TCP or serial link: the fiscal operations' tests provoke with it every way
// a register can answer a fiscal command (or fail to).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "driver/orvek_driver.h"
#include "sim/register.h"
#include "testsupport/loopback_register.h"
#include "testsupport/serial_device.h"

namespace ts::app::testcases {

enum class Fault {
    None,               // the register does it and says so
    Refused,            // it refuses with an error, nothing made
    OkButNothing,       // it says OK and makes nothing
    LostAfter,          // it makes the document, the answer is lost
    LostBefore,         // it makes nothing, the answer is lost
    CutAfterDocument,   // it makes the document, the answer stops after one byte
    CutRefusal,         // it refuses, the answer stops after "<ERR"
    DoneThenError,      // it makes the document, then answers with an error
    LateExecution,      // it says OK at once, the document comes a while later
    NoLastBefore,       // its FN status never names the last document
    NoLastAfter,        // it makes the document; from then on the status has no last number
    UnreadableAfter,    // the answer is lost, and the FN cannot be read afterwards
    CashierThenRefused,  // a cashier sells first, then the command is refused
    CashierThenDone,     // a cashier sells first, then the document is made
    CashierKeepsSelling,  // refused, and a receipt comes with every status the program reads
};

inline constexpr const char* kFnStatus = "<GET INFO='F'/>";

// A cash receipt of 10.00, as a cashier's program makes it on the same register.
inline void cashierReceipt(sim::SimRegister& reg) {
    for (const char* command : {"<Do CHECK='OPEN' TYPE='1' TAX='0' MERGE='0'/>",
                                "<ADD ITEM='1.000' TAX='6' UNIT='0' PRICE='10.00' TOTAL='10.00' TYPE='1' "
                                "MODE='4'><NAME>Bread</NAME></ADD>",
                                "<Do CHECK='TOTAL'/>",
                                "<Do CHECK='PAY' PA='10.00' PB='0.00' PC='0.00' PD='0.00' PE='0.00'/>",
                                "<Do CHECK='END'/>", "<Do CHECK='CLOSE'/>"}) {
        (void)reg.handle(command);
    }
}

// How the register answers while one fault is in force.
class FaultyRegister {
public:
    explicit FaultyRegister(sim::SimRegister& reg) : reg_(reg) {}
    ~FaultyRegister() { joinLate(); }

    void arm(Fault fault, std::string commandStart, std::chrono::milliseconds lateBy) {
        std::lock_guard lock(mu_);
        fault_ = fault;
        commandStart_ = std::move(commandStart);
        lateBy_ = lateBy;
        fired_ = false;
    }
    void disarm() {
        joinLate();
        std::lock_guard lock(mu_);
        fault_ = Fault::None;
        fired_ = false;
    }

    std::string answer(const std::string& command) {
        std::unique_lock lock(mu_);
        if (!fired_ && command.rfind(commandStart_, 0) == 0) {
            fired_ = true;
            return onCommand(command);
        }
        if (command == kFnStatus) {
            const bool after = fired_;
            switch (fault_) {
                case Fault::NoLastBefore:
                    return withoutLast(reg_.handle(command));
                case Fault::NoLastAfter:
                    if (after) return withoutLast(reg_.handle(command));
                    break;
                case Fault::UnreadableAfter:
                    if (after) return "<ERROR No='9'/>";
                    break;
                case Fault::CashierKeepsSelling:
                    if (after) cashierReceipt(reg_);
                    break;
                default:
                    break;
            }
        }
        return reg_.handle(command);
    }

private:
    std::string onCommand(const std::string& command) {
        switch (fault_) {
            case Fault::Refused:
            case Fault::CashierKeepsSelling:
                return "<ERROR No='22'/>";
            case Fault::OkButNothing:
                return "<OK/>";
            case Fault::LostBefore:
                return "";  // the link loses it anyway
            case Fault::CutAfterDocument:
                return reg_.handle(command).substr(0, 1);
            case Fault::CutRefusal:
                return "<ERR";
            case Fault::DoneThenError:
                (void)reg_.handle(command);
                return "<ERROR No='50'/>";
            case Fault::LateExecution:
                late_ = std::thread([this, command, lateBy = lateBy_] {
                    std::this_thread::sleep_for(lateBy);
                    (void)reg_.handle(command);
                });
                return "<OK/>";
            case Fault::CashierThenRefused:
                cashierReceipt(reg_);
                return "<ERROR No='22'/>";
            case Fault::CashierThenDone:
                cashierReceipt(reg_);
                return reg_.handle(command);
            default:
                return reg_.handle(command);
        }
    }

    static std::string withoutLast(const std::string& answer) {
        static const std::regex kLast(" LAST='[^']*'");
        return std::regex_replace(answer, kLast, "");
    }
    void joinLate() {
        if (late_.joinable()) late_.join();
    }

    sim::SimRegister& reg_;
    std::mutex mu_;
    Fault fault_ = Fault::None;
    std::string commandStart_;
    std::chrono::milliseconds lateBy_{0};
    bool fired_ = false;
    std::thread late_;
};

enum class LinkKind { Tcp, Serial };

// The simulated register behind a real link, its answers through the faults.
class Bench {
public:
    virtual ~Bench() = default;
    virtual sim::SimRegister& reg() = 0;
    virtual sim::LinkFaults& faults() = 0;
    virtual std::vector<std::string> commands() const = 0;
    driver::OrvekDriver& dev() { return *dev_; }
    FaultyRegister& faulty() { return *faulty_; }

    // The next command starting with `commandStart` meets `fault`.
    void provoke(Fault fault, const std::string& commandStart) {
        if (fault == Fault::LostAfter || fault == Fault::LostBefore || fault == Fault::UnreadableAfter) {
            faults().loseAnswers(commandStart);
        }
        faulty().arm(fault, commandStart, timeout() / 3);
    }
    void calm() {
        faulty().disarm();
        faults().clear();
    }
    std::chrono::milliseconds timeout() const { return std::chrono::milliseconds(dev_->config().Timeout); }

protected:
    std::unique_ptr<FaultyRegister> faulty_;
    std::unique_ptr<driver::OrvekDriver> dev_;
};

class TcpBench final : public Bench {
public:
    explicit TcpBench(int64_t timeoutMs = 1500) {
        faulty_ = std::make_unique<FaultyRegister>(loopback_.reg);
        loopback_.setTwist([this](const std::string& command, const testsupport::LoopbackRegister::Execute&) {
            return faulty_->answer(command);
        });
        EXPECT_FALSE(loopback_.start());
        dev_ = std::make_unique<driver::OrvekDriver>(loopback_.config(timeoutMs));
    }
    ~TcpBench() override {
        faulty_->disarm();
        loopback_.stop();
    }
    sim::SimRegister& reg() override { return loopback_.reg; }
    sim::LinkFaults& faults() override { return loopback_.faults; }
    std::vector<std::string> commands() const override { return loopback_.commands(); }

private:
    testsupport::LoopbackRegister loopback_;
};

class SerialBench final : public Bench {
public:
    explicit SerialBench(int64_t timeoutMs = 800) {
        faulty_ = std::make_unique<FaultyRegister>(reg_);
        EXPECT_FALSE(device_.start());
        dev_ = std::make_unique<driver::OrvekDriver>(device_.config(timeoutMs));
        EXPECT_FALSE(dev_->Connect());
    }
    ~SerialBench() override {
        faulty_->disarm();
        (void)dev_->Disconnect();
        device_.server.stop();
    }
    sim::SimRegister& reg() override { return reg_; }
    sim::LinkFaults& faults() override { return device_.faults; }
    std::vector<std::string> commands() const override { return device_.commands(); }

private:
    sim::SimRegister reg_;
    testsupport::SerialLinkDevice device_{[this](const std::string& command) { return faulty_->answer(command); }};
};

// The documents of `type` the FN gained since `before`: on the same FN those
// numbered after its last, on a new FN all of them.
inline std::vector<sim::ArchiveDocument> newDocumentsOfType(const sim::RegisterState& before, const sim::RegisterState& after,
                                                     int64_t type) {
    const bool sameFn = before.fn.serial == after.fn.serial;
    const int64_t last = before.archive.empty() ? 0 : before.archive.back().number;
    std::vector<sim::ArchiveDocument> found;
    for (const sim::ArchiveDocument& doc : after.archive) {
        if ((!sameFn || doc.number > last) && doc.type == type) found.push_back(doc);
    }
    return found;
}

inline size_t sentCount(const std::vector<std::string>& commands, const std::string& start) {
    size_t n = 0;
    for (const std::string& c : commands) n += c.rfind(start, 0) == 0 ? 1 : 0;
    return n;
}

}  // namespace ts::app::testcases
