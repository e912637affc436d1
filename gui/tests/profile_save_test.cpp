// The connection's profile that cannot be saved: the window says so in its
// log and stays connected.
#include <cstdlib>
#include <filesystem>

#include "app/connection_profiles.h"
#include "window_fixture.h"

namespace ts::gui {
namespace {

TEST_F(WindowTest, ProfileThatCannotBeSavedIsSaidInTheLog) {
    // The store's lock file cannot be opened (even by root): every save fails.
    const char* folder = std::getenv("TALLYSCOPE_PROFILES_DIR");
    ASSERT_NE(folder, nullptr);
    const std::filesystem::path lock = std::filesystem::path(folder) / "profiles.json.lock";
    std::filesystem::remove(lock);
    ASSERT_TRUE(std::filesystem::create_directory(lock));

    connectTo(target());
    const bool said = waitFor([&] { return logHas("ОШИБКА: профиль подключения не сохранён: ошибка записи файла профилей: "); });
    std::filesystem::remove(lock);
    EXPECT_TRUE(said) << logged();
    EXPECT_EQ(caption(), "Отключить");
}

}  // namespace
}  // namespace ts::gui
