// "Сохранить для поддержки…" offscreen, against the simulated register: the
// save dialog answered by the test, the archive unpacked again with tar.
#include "gui/window/support_saving.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>

#include <filesystem>
#include <set>

#include "gui/tests/window_fixture.h"
#include "testsupport/temp_dir.h"
#include "testsupport/unpacked_archive.h"

namespace ts::gui {
namespace {

namespace fs = std::filesystem;

class SupportSaving : public WindowTest {
protected:
    QAction* saveSupport() const { return named<QAction>(*window_, "saveSupportAction"); }

    // Clicks the button and waits for its box.
    RecordingDialogs::Shown save() {
        const size_t before = dialogs_->shown().size();
        saveSupport()->trigger();
        EXPECT_TRUE(waitFor([&] { return idle() && dialogs_->shown().size() > before && !dialogs_->last().question; }))
            << logged();
        return dialogs_->last();
    }

    std::set<std::string> unpack(const std::string& archive) { return unpacked.unpack(archive); }
    std::string part(const std::string& name) const { return unpacked.part(name); }

    testsupport::TempDir files;
    testsupport::UnpackedArchive unpacked;
};

TEST_F(SupportSaving, WritesTheArchiveOfTheConnectedRegister) {
    connectTo(target());
    const std::string path = files.file("support.tar.gz");
    dialogs_->saveTo(path);
    const RecordingDialogs::Shown box = save();
    EXPECT_EQ(box.title, "Успех");
    EXPECT_EQ(box.icon, DialogIcon::Information);
    EXPECT_NE(box.text.find("Сохранено для поддержки: " + path), std::string::npos) << box.text;

    // The dialog proposed the register's serial number and the time.
    bool asked = false;
    for (const auto& shown : dialogs_->shown()) {
        if (shown.title != "Сохранить для поддержки") continue;
        asked = true;
        const QRegularExpression name(R"((^|/)0493001234_support_\d{8}_\d{6}\.tar\.gz$)");
        EXPECT_TRUE(name.match(QString::fromStdString(shown.text.substr(shown.text.find('\n') + 1))).hasMatch())
            << shown.text;
    }
    EXPECT_TRUE(asked);
    EXPECT_TRUE(logHas("Сохранено для поддержки: " + path));

    const std::set<std::string> names = unpack(path);
    EXPECT_EQ(names.size(), 9u);
    EXPECT_NE(part("version.txt").find("tallyscope "), std::string::npos);
    EXPECT_NE(part("info.txt").find("0493001234"), std::string::npos);
    // The log panel's lines and the window's trace of the connection.
    EXPECT_NE(part("log.txt").find(">> TX: <GET VER='?'/>"), std::string::npos) << part("log.txt");
    EXPECT_NE(part("trace.jsonl").find("\"program\":\"tallyscope\""), std::string::npos) << part("trace.jsonl");
    EXPECT_NE(part("trace.jsonl").find("\"event\":\"connect\""), std::string::npos);
    EXPECT_NE(part("trace.jsonl").find("<GET INFO='O'/>"), std::string::npos);
}

// The log panel's "Сохранить" lies inside the window, its caption whole, and
// its menu offers both ways of saving.
TEST_F(SupportSaving, TheButtonSitsInTheLogPanelWhole) {
    QPushButton* button = named<QPushButton>(*window_, "saveLogBtn");
    const QRect r(button->mapTo(window_.get(), QPoint(0, 0)), button->size());
    EXPECT_TRUE(QRect(QPoint(0, 0), window_->size()).contains(r))
        << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
    EXPECT_GE(button->width(), button->sizeHint().width());
    ASSERT_NE(button->menu(), nullptr);
    std::vector<std::string> items;
    for (QAction* a : button->menu()->actions()) items.push_back(a->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"Сохранить журнал обмена…", "Сохранить для поддержки…"}));
}

TEST_F(SupportSaving, ACancelledDialogAsksTheRegisterNothing) {
    connectTo(target());
    settle();  // the tabs' reading after the connection
    // The background power poll may come meanwhile; it is not the save's.
    const auto asked = [&] {
        size_t n = 0;
        for (const std::string& c : commands()) n += c.rfind("<GET POWER", 0) != 0;
        return n;
    };
    dialogs_->saveTo(std::nullopt);
    const size_t sent = asked();
    saveSupport()->trigger();
    settle();
    EXPECT_EQ(dialogs_->last().title, "Сохранить для поддержки");
    EXPECT_EQ(asked(), sent);
    EXPECT_TRUE(fs::is_empty(files.path()));
}

TEST_F(SupportSaving, AFileThatCannotBeWrittenIsAnErrorBox) {
    connectTo(target());
    const std::string notAFolder = files.write("plain", "x");
    dialogs_->saveTo(notAFolder + "/support.tar.gz");
    const RecordingDialogs::Shown box = save();
    EXPECT_EQ(box.title, "Ошибка");
    EXPECT_EQ(box.icon, DialogIcon::Error);
    EXPECT_EQ(box.text.rfind("Не удалось сохранить данные для поддержки:\n", 0), 0u) << box.text;
}

TEST_F(SupportSaving, WithoutARegisterSaysSo) {
    dialogs_->saveTo(files.file("support.tar.gz"));
    saveSupport()->trigger();
    EXPECT_EQ(dialogs_->last().title, "Ошибка");
    EXPECT_EQ(dialogs_->last().text, kNoDeviceText);
    EXPECT_FALSE(fs::exists(files.file("support.tar.gz")));
}

}  // namespace
}  // namespace ts::gui
