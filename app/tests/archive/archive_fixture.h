// A register on loopback with a small archive of every usual kind of
// document, and files to export it into.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/archive/archive_export.h"
#include "testsupport/loopback_register.h"
#include "testsupport/temp_dir.h"

namespace ts::app::testing {

// Cashier Иванова; "старший". 1 registration, 2 shift opened, 3 a sale paid 500,00 cash and 1000,50 by
// card, 4 a refund of 200,00 cash, 5 a correction of 300,00 by card, 6 shift
// closed.
inline void makeSmallArchive(sim::SimRegister& reg) {
    ASSERT_FALSE(reg.fiscalize());
    const std::vector<std::string> commands = {
        // A name with the CSV separator and a quote in it.
        "<SET CASHIER='Иванова; &quot;старший&quot;' INN='500100732259'/>",
        "<Do SHIFT='OPEN'/>",
        "<Do CHECK='OPEN' TYPE='1' TAX='1' MERGE='0'/>",
        "<ADD ITEM='2.000' TAX='1' UNIT='0' PRICE='750.25' TOTAL='1500.50' TYPE='1' MODE='4'><NAME>Чай</NAME></ADD>",
        "<Do CHECK='PAY' PA='500.00' PB='1000.50' PC='0.00' PD='0.00' PE='0.00'/>",
        "<Do CHECK='END'/>", "<Do CHECK='CLOSE'/>", "<PRINT/>",
        "<Do CHECK='OPEN' TYPE='2' TAX='1' MERGE='0'/>",
        "<ADD ITEM='1.000' TAX='1' UNIT='0' PRICE='200.00' TOTAL='200.00' TYPE='1' MODE='4'><NAME>Сахар</NAME></ADD>",
        "<Do CHECK='PAY' PA='200.00' PB='0.00' PC='0.00' PD='0.00' PE='0.00'/>",
        "<Do CHECK='END'/>", "<Do CHECK='CLOSE'/>", "<PRINT/>",
        "<Do CHECK='CORR' TYPE='1' TAX='1'/>",
        "<ADD ITEM='1.000' TAX='1' UNIT='0' PRICE='300.00' TOTAL='300.00' TYPE='1' MODE='4'><NAME>Коррекция</NAME></ADD>",
        "<Do CHECK='PAY' PA='0.00' PB='300.00' PC='0.00' PD='0.00' PE='0.00'/>",
        "<Do CHECK='END'/>", "<Do CHECK='CLOSE'/>", "<PRINT/>",
        "<Do SHIFT='CLOSE'/>",
    };
    for (const std::string& command : commands) {
        const std::string answer = reg.handle(command);
        ASSERT_EQ(answer.find("ERROR"), std::string::npos) << command << " → " << answer;
    }
}

inline constexpr int64_t kSmallArchiveSize = 6;

class ArchiveTest : public testsupport::LoopbackRegisterTest {
protected:
    explicit ArchiveTest(sim::RegisterOptions options = {}, int64_t timeoutMs = 2000)
        : LoopbackRegisterTest(std::move(options), timeoutMs) {}

    void SetUp() override {
        LoopbackRegisterTest::SetUp();
        makeSmallArchive(loopback.reg);
    }

    Result<ArchiveExportResult> run(const std::string& path, ArchiveFormat format, int64_t from = 1, int64_t to = 0) {
        ArchiveExportRequest request{path, from, to, format};
        return exportArchive(*dev, request, [this](const ArchiveProgress& p) { progress.push_back(p); }, cancel);
    }

    // The whole export of the archive in one go, to compare against.
    std::string reference(ArchiveFormat format) {
        const std::string path = dir.file(format == ArchiveFormat::Csv ? "reference.csv" : "reference.jsonl");
        auto result = run(path, format);
        EXPECT_TRUE(result.ok()) << result.error().message();
        return testsupport::fileText(path);
    }

    testsupport::TempDir dir;
    std::atomic<bool> cancel{false};
    std::vector<ArchiveProgress> progress;
};

}  // namespace ts::app::testing
