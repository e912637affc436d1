// The real dialogs behind Dialogs, answered as a user would: the save dialog
// gives a name typed without an extension the chosen filter's, the number
// dialog gives the number or nothing.
#include <QComboBox>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/tests/window_fixture.h"
#include "gui/window/dialogs.h"
#include "testsupport/temp_dir.h"

namespace ts::gui {
namespace {

constexpr const char* kFilter = "JSON Lines (*.jsonl)|*.jsonl|CSV (*.csv)|*.csv|All Files (*.*)|*.*";

TEST(MessageBoxDialogsTest, SaveDialogGivesATypedNameTheChosenFiltersExtension) {
    const testsupport::TempDir dir;
    const struct {
        int filter;  // the filter chosen, in the order given
        const char* typed;
        std::string expected;
    } cases[] = {
        {0, "archive", "archive.jsonl"},
        {1, "archive", "archive.csv"},
        {1, "archive.jsonl", "archive.jsonl"},  // the name says its format itself
        {2, "archive", "archive"},              // "*.*" gives no extension
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.typed + std::string(" / ") + std::to_string(k.filter));
        MessageBoxDialogs dialogs;
        whenDialog("Выгрузить", [&](QDialog& d) {
            auto* types = d.findChild<QComboBox*>("fileTypeCombo");
            auto* name = d.findChild<QLineEdit*>("fileNameEdit");
            ASSERT_NE(types, nullptr);
            ASSERT_NE(name, nullptr);
            types->setCurrentIndex(k.filter);
            name->setText(QString::fromUtf8(k.typed));
            d.accept();
        });
        const std::optional<std::string> path = dialogs.askSaveFile("Выгрузить", kFilter, dir.file("proposed.jsonl"));
        ASSERT_TRUE(path.has_value());
        EXPECT_EQ(*path, dir.file(k.expected));
    }
}

TEST(MessageBoxDialogsTest, NumberDialogGivesTheNumberWithinItsRangeOrNothing) {
    MessageBoxDialogs dialogs;
    int shown = 0;
    whenDialog("Документ ФН", [&](QDialog& d) {
        auto* input = qobject_cast<QInputDialog*>(&d);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->labelText().toStdString(), "Номер документа:");
        EXPECT_EQ(input->intValue(), 24) << "the proposed number, within the range";
        EXPECT_EQ(input->intMaximum(), 24);
        input->setIntValue(7);
        ++shown;
        d.accept();
    });
    EXPECT_EQ(dialogs.askInteger("Документ ФН", "Номер документа:", 30, 1, 24), std::optional<int64_t>(7));

    whenDialog("Документ ФН", [&](QDialog& d) {
        ++shown;
        d.reject();
    });
    EXPECT_EQ(dialogs.askInteger("Документ ФН", "Номер документа:", 5, 1, 24), std::nullopt);
    EXPECT_EQ(shown, 2);
}

}  // namespace
}  // namespace ts::gui
