// The profiles store's file lock on each system's form (flock, LockFileEx):
// holders that each open the lock file themselves, as separate programs
// would, take turns; a counter in a file that every holder reads and writes
// back loses no step.
#include "app/connection/store_lock.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/files.h"
#include "common/utf8_path.h"

namespace ts::app {
namespace {

namespace fs = std::filesystem;

class StoreLockTest : public testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("tallyscope-lock-" + std::to_string(std::random_device{}()));
        fs::create_directories(folder_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(folder_, ec);
    }
    std::string store() const { return utf8FromPath(folder_ / "profiles.json"); }

    fs::path folder_;
};

TEST_F(StoreLockTest, HoldersTakeTurnsAndLoseNoUpdate) {
    constexpr int kHolders = 4, kEach = 25;
    const std::string counter = store() + ".count";
    ASSERT_FALSE(replaceFile(counter, "0"));
    std::vector<std::thread> holders;
    for (int h = 0; h < kHolders; ++h) {
        holders.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                const StoreLock lock(store());
                ASSERT_FALSE(lock.error()) << lock.error().message();
                auto text = readFile(counter, 64);
                ASSERT_TRUE(text.ok()) << text.error().message();
                ASSERT_FALSE(replaceFile(counter, std::to_string(std::stoi(text.value()) + 1)));
            }
        });
    }
    for (auto& t : holders) t.join();
    EXPECT_EQ(readFile(counter, 64).value(), std::to_string(kHolders * kEach));
}

TEST_F(StoreLockTest, ReleasedWhenTheHolderEnds) {
    { const StoreLock first(store()); ASSERT_FALSE(first.error()); }
    const StoreLock second(store());
    EXPECT_FALSE(second.error()) << second.error().message();
}

}  // namespace
}  // namespace ts::app
