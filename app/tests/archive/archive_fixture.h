// A register on loopback with the small archive of testsupport/sample_archive.h,
// and files to export it into.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "app/archive/archive_export.h"
#include "testsupport/loopback_register.h"
#include "testsupport/sample_archive.h"
#include "testsupport/temp_dir.h"

namespace ts::app::testing {

using testsupport::kSmallArchiveSize;

class ArchiveTest : public testsupport::LoopbackRegisterTest {
protected:
    explicit ArchiveTest(sim::RegisterOptions options = {}, int64_t timeoutMs = 2000)
        : LoopbackRegisterTest(std::move(options), timeoutMs) {}

    void SetUp() override {
        LoopbackRegisterTest::SetUp();
        ASSERT_FALSE(testsupport::makeSmallArchive(loopback.reg));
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
