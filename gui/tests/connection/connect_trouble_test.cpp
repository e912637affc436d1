// Connections in trouble: a register too slow to say who it is, a profile
// that cannot be saved.
#include <cstdlib>
#include <filesystem>

#include "app/connection/connection_profiles.h"
#include "gui/tests/window_fixture.h"

namespace ts::gui {
namespace {

using namespace std::chrono_literals;

// A register answering later than the window waits (3000 ms) is no
// connection: the controls stay in "connecting" while it is asked who it is,
// then the error box of a failed connect; nothing is saved.
TEST_F(WindowTest, RegisterTooSlowToIdentifyIsAFailedConnection) {
    faults_.setDelay(3500ms);
    const size_t shownBefore = dialogs_->shown().size();
    type(target());
    actionBtn()->click();
    ASSERT_TRUE(waitFor([&] { return logHas("[SYSTEM] Подключение установлено. Чтение информации..."); }));
    EXPECT_FALSE(actionBtn()->isEnabled());
    EXPECT_FALSE(window_->context().currentDriver());
    EXPECT_NE(caption(), "Отключить");

    ASSERT_TRUE(waitFor([&] { return dialogs_->shown().size() > shownBefore; }, 60s)) << logged();
    faults_.setDelay(0ms);
    const auto box = dialogs_->last();
    EXPECT_EQ(box.title, "Ошибка");
    EXPECT_EQ(box.text.rfind("Не удалось подключиться: ККТ не сообщила заводской номер: ", 0), 0u) << box.text;
    ASSERT_TRUE(waitFor([&] { return actionBtn()->isEnabled(); }));
    EXPECT_EQ(caption(), "Подключить");
    EXPECT_FALSE(window_->context().currentDriver());
    EXPECT_TRUE(kktStatusPanel()->isHidden());
    EXPECT_TRUE(app::GetProfiles().empty());
    EXPECT_FALSE(logHas("[INFO] "));
}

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
