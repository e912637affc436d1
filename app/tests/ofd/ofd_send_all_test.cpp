/*
 * Tests sendAllUnsent, which sends every unsent document in the register to the simulated OFD in
 * one call. It reports progress through onProgress, checks stopRequested between documents, and
 * sums the run up in outcome.text(). The fixture starts the OFD simulator first so its port can be
 * written into the register options, then fiscalizes the loopback register and adds documents
 * until three are waiting. Each test reads the remaining count through the driver to check what
 * actually left the register.
 */
#include "app/ofd/ofd_send_all.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "driver/orvek_driver.h"
#include "sim/ofd_server.h"
#include "sim/tcp_server.h"
#include "testsupport/loopback_register.h"

namespace ts::app {
namespace {

// A registered register with three documents waiting, external client, and
// its OFD on loopback.
class SendAllTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The OFD must be listening before port() is read for the register options; the
        // ASSERT_FALSE checks mean start() returns an error value that is false on success.
        ASSERT_FALSE(ofd_.start());
        sim::RegisterOptions options;
        options.ofdPort = ofd_.port();
        loopback_ = std::make_unique<testsupport::LoopbackRegister>(options);
        ASSERT_FALSE(loopback_->start());
        ASSERT_FALSE(loopback_->reg.fiscalize());
        // Fiscalization leaves one document unsent, so these two bring the total to the three
        // every test expects.
        loopback_->reg.addUnsentDocuments(2);
        dev_ = std::make_unique<driver::OrvekDriver>(loopback_->config(2000));
        options_.transfer.clientTimeout = std::chrono::milliseconds(2000);
        // With no retries, the failure test ends at document 1 with nothing sent.
        options_.transfer.retryCount = 0;
        // Progress arrives as (sent, total) pairs: one call with (0, 3) before anything goes, then
        // one call after each document.
        options_.onProgress = [this](int64_t sent, int64_t total) { progress_.emplace_back(sent, total); };
    }
    void TearDown() override {
        loopback_->stop();
        ofd_.stop();
    }
    // value() assumes the status read succeeds; Count is the register's own tally of unsent
    // documents.
    int64_t unsent() { return dev_->GetOfdExchangeStatus().value().Count; }

    sim::SimOfdServer ofd_;
    std::unique_ptr<testsupport::LoopbackRegister> loopback_;
    std::unique_ptr<driver::OrvekDriver> dev_;
    SendAllOptions options_;
    std::vector<std::pair<int64_t, int64_t>> progress_;
};

TEST_F(SendAllTest, AMonthsBacklogIsOneAction) {
    const SendAllOutcome outcome = sendAllUnsent(*dev_, options_);
    EXPECT_FALSE(outcome.failure) << outcome.failure.message();
    EXPECT_EQ(outcome.sent, 3);
    EXPECT_EQ(outcome.text(), "Отправлено документов: 3 из 3");
    EXPECT_EQ(progress_, (std::vector<std::pair<int64_t, int64_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(unsent(), 0);
    // A second run on the emptied register gives the no-documents text, not a "0 of 0" count.
    EXPECT_EQ(sendAllUnsent(*dev_, options_).text(), "Нет неотправленных документов");
}

TEST_F(SendAllTest, AStopEndsAfterTheDocumentBeingSent) {
    // The predicate turns true once progress reports one sent document, so only one goes and two
    // stay; the stop is honoured between documents, not in the middle of one.
    options_.stopRequested = [this] { return !progress_.empty() && progress_.back().first >= 1; };
    const SendAllOutcome outcome = sendAllUnsent(*dev_, options_);
    EXPECT_TRUE(outcome.stopped);
    EXPECT_EQ(outcome.sent, 1);
    EXPECT_EQ(unsent(), 2);
    EXPECT_EQ(outcome.text(),
              "Отправлено документов: 1 из 3.\nОтправка остановлена; остальные документы ждут следующей отправки.");
}

// The failure is told with the road check's cause and next step, the
// transport's text only after it.
TEST_F(SendAllTest, AFailureSaysWhyInTheChecksWords) {
    // With the OFD down, the text must start with the count, the failed document's number and the
    // OFD address; rfind(prefix, 0) == 0 is a starts-with check.
    ofd_.stop();
    const SendAllOutcome outcome = sendAllUnsent(*dev_, options_);
    ASSERT_TRUE(outcome.failure);
    EXPECT_EQ(outcome.sent, 0);
    EXPECT_NE(outcome.advice.find("не принимает соединения"), std::string::npos) << outcome.advice;
    const std::string text = outcome.text();
    EXPECT_EQ(text.rfind("Отправлено документов: 0 из 3.\nДокумент 1 не отправлен. ОФД 127.0.0.1:", 0), 0u) << text;
    EXPECT_NE(text.find("\nОшибка отправки: ошибка отправки в ОФД: "), std::string::npos) << text;
    // A failed run loses nothing: all three documents are still waiting.
    EXPECT_EQ(unsent(), 3);
}

}  // namespace
}  // namespace ts::app
