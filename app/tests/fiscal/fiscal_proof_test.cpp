// Every fiscal operation × every way a register can answer (or not) × both
// links: what the program says must be what the FN holds. Made ⇔ exactly one
// new document of the operation's type; not made ⇔ none once the register
// settled; anything the FN cannot settle is unknown. The fiscal command goes
// out at most once whatever happens.
#include <gtest/gtest.h>

#include <memory>

#include "app/tests/fiscal/fiscal_bench.h"
#include "app/tests/fiscal/fiscal_cases.h"

namespace ts::app {
namespace {

using namespace testcases;

// `NotSent` differs from `NotMade` in that the fiscal command never went out. `Uncertain` is for
// cases where the FN could not settle whether a document exists.
enum class Verdict { Made, NotMade, NotSent, Uncertain };

// One way the register can answer, or fail to answer, paired with the only verdict the program may
// reach for it.
struct FaultCase {
    const char* name;
    Fault fault;
    Verdict verdict;
    bool needsCashier = false;  // only where a shift is open
};

// Rows marked as needing a cashier are run only for operations whose `shiftOpen` is set. All other
// rows run for every operation.
const FaultCase kFaults[] = {
    {"answered", Fault::None, Verdict::Made},
    {"refused", Fault::Refused, Verdict::NotMade},
    {"OK but nothing made", Fault::OkButNothing, Verdict::NotMade},
    {"answer lost after the document", Fault::LostAfter, Verdict::Made},
    {"answer lost, nothing made", Fault::LostBefore, Verdict::NotMade},
    {"answer cut after the document", Fault::CutAfterDocument, Verdict::Made},
    {"refusal cut short", Fault::CutRefusal, Verdict::NotMade},
    {"made, then an error answer", Fault::DoneThenError, Verdict::Made},
    {"made late", Fault::LateExecution, Verdict::Made},
    {"status without LAST before", Fault::NoLastBefore, Verdict::NotSent},
    {"status without LAST after", Fault::NoLastAfter, Verdict::Uncertain},
    {"FN unreadable after a lost answer", Fault::UnreadableAfter, Verdict::Uncertain},
    {"a cashier's receipt, then a refusal", Fault::CashierThenRefused, Verdict::NotMade, true},
    {"a cashier's receipt, then the document", Fault::CashierThenDone, Verdict::Made, true},
    {"a cashier who keeps selling", Fault::CashierKeepsSelling, Verdict::Uncertain, true},
};

// One instance of the test: a link kind and an index into `operations()`.
struct ProofCase {
    LinkKind link;
    size_t operation;  // in operations()
};

class FiscalProof : public ::testing::TestWithParam<ProofCase> {};

// A fresh bench of the chosen link kind is built per instance, then reused across every fault row,
// so register state carries over between rows.
TEST_P(FiscalProof, WhatTheProgramSaysIsWhatTheFnHolds) {
    const Operation& op = operations()[GetParam().operation];
    std::unique_ptr<Bench> bench;
    if (GetParam().link == LinkKind::Tcp) bench = std::make_unique<TcpBench>();
    else bench = std::make_unique<SerialBench>();

    for (const FaultCase& fc : kFaults) {
        if (fc.needsCashier && !op.shiftOpen) continue;
        SCOPED_TRACE(fc.name);
        // Calming first clears any fault a previous row left armed, so `prepare` runs on a quiet
        // link.
        bench->calm();
        op.prepare(bench->dev(), bench->reg());
        // A snapshot of the whole state, so `newDocumentsOfType` can list exactly the documents
        // this row added.
        const sim::RegisterState before = bench->reg().state();
        const size_t sentBefore = sentCount(bench->commands(), op.info().commandStart);

        // The fault is armed after `prepare` and aimed at the command starting with the
        // operation's command prefix.
        bench->provoke(fc.fault, op.info().commandStart);
        const Seen done = op.run(bench->dev());
        // Calmed before the checks and before the next row's `prepare`.
        bench->calm();

        const size_t sent = sentCount(bench->commands(), op.info().commandStart) - sentBefore;
        const auto made = newDocumentsOfType(before, bench->reg().state(), op.info().documentType);
        // At most once, whatever the fault: zero only for `NotSent`, one for every other verdict.
        EXPECT_EQ(sent, fc.verdict == Verdict::NotSent ? 0u : 1u) << "the fiscal command goes out at most once";
        switch (fc.verdict) {
            case Verdict::Made:
                // The ternary guards the message, since `failure` may be unset even when `made` is
                // false.
                ASSERT_TRUE(done.made) << (done.failure ? done.failure->Err.message() : "");
                ASSERT_EQ(made.size(), 1u);
                EXPECT_EQ(done.fd, std::to_string(made[0].number));
                EXPECT_EQ(done.fp, made[0].fiscalSign);
                break;
            case Verdict::NotMade:
            case Verdict::NotSent:
                // A refusal and a command that never left must both leave the archive untouched
                // and give a failure that is not uncertain.
                EXPECT_TRUE(made.empty());
                ASSERT_FALSE(done.made) << done.text;
                ASSERT_TRUE(done.failure);
                EXPECT_FALSE(done.failure->Uncertain) << done.failure->Err.message();
                break;
            case Verdict::Uncertain:
                EXPECT_FALSE(done.made) << done.text;
                ASSERT_TRUE(done.failure);
                EXPECT_TRUE(done.failure->Uncertain) << done.failure->Err.message();
                EXPECT_EQ(done.failure->Err.message().rfind("Неизвестно, сделан ли документ: ", 0), 0u)
                    << done.failure->Err.message();
                break;
        }

        // What the engineer reads names the claim and the FN's view of it.
        const std::string told = done.failure ? done.failure->Err.message() : done.text;
        // Beyond the verdict, some faults must also be named in what is shown: the failure message
        // if there is one, otherwise the outcome text.
        switch (fc.fault) {
            case Fault::DoneThenError:
                EXPECT_NE(told.find("Предупреждение: ККТ ответила ошибкой (Ошибка ККТ #50"), std::string::npos) << told;
                break;
            case Fault::OkButNothing:
                EXPECT_EQ(told.rfind("Документ не сделан: ККТ ответила, что команда выполнена", 0), 0u) << told;
                EXPECT_NE(told.find("Операцию можно повторить."), std::string::npos) << told;
                break;
            case Fault::CutRefusal:
                EXPECT_EQ(told.rfind("Документ не сделан: ", 0), 0u) << told;
                EXPECT_NE(told.find("Операцию можно повторить."), std::string::npos) << told;
                break;
            case Fault::LostBefore:
                EXPECT_EQ(told.rfind("Документ не сделан: ответ ККТ на команду не получен (", 0), 0u) << told;
                break;
            case Fault::NoLastBefore:
                EXPECT_EQ(told,
                          "Операция не выполнялась: не удалось прочитать номер последнего документа ФН: ККТ не "
                          "сообщила номер последнего документа ФН");
                break;
            case Fault::CashierThenRefused:
            case Fault::CashierThenDone: {
                // The cashier's receipt is the next document after the snapshot. If the last
                // archived number was 41, the note must name document 42.
                const std::string note = "между проверками в ФН появился документ № " +
                                         std::to_string(before.archive.back().number + 1) +
                                         " — кассовый чек; это не результат операции";
                EXPECT_NE(told.find(note), std::string::npos) << told;
                break;
            }
            default:
                break;
        }
    }
}

// Both links times every operation index, so the suite has twice as many instances as
// `operations()` has entries.
std::vector<ProofCase> allCases() {
    std::vector<ProofCase> cases;
    for (LinkKind link : {LinkKind::Tcp, LinkKind::Serial}) {
        for (size_t i = 0; i < operations().size(); ++i) cases.push_back({link, i});
    }
    return cases;
}

// gtest instance names may hold only letters, digits and underscores. Every other byte becomes
// '_', and in the default C locale that includes each byte of a multi-byte character.
std::string caseName(const ::testing::TestParamInfo<ProofCase>& info) {
    std::string name = std::string(info.param.link == LinkKind::Tcp ? "Tcp_" : "Serial_") +
                       operations()[info.param.operation].name;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

INSTANTIATE_TEST_SUITE_P(EveryOperationAndLink, FiscalProof, ::testing::ValuesIn(allCases()), caseName);

}  // namespace
}  // namespace ts::app
