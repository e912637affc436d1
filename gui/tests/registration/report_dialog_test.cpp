// Saving a report: the name proposed, and the question before a file that is
// already there is replaced.
#include <gtest/gtest.h>

#include <string>

#include "app/registration/reports.h"
#include "gui/registration/report_dialog.h"
#include "testsupport/temp_dir.h"
#include "gui/tests/window_fixture.h"

namespace ts::gui {
namespace {

const std::string kRnm = "0000000001047981";

app::ReportMeta registrationReport() {
    driver::RegData reg;
    reg.RNM = kRnm;
    return {app::kReportRegistration, "Отчет о регистрации", reg, ""};
}

app::ReportMeta closingReport() {
    app::ReportFnCloseData close;
    close.RNM = kRnm;
    close.FD = 7;
    return {app::kReportCloseFn, "Отчет о закрытии фискального архива", close, ""};
}

// The name offered by the save dialog, without the folder.
std::string proposedName(const RecordingDialogs& dialogs) {
    const std::string text = dialogs.shown().at(0).text;
    return text.substr(text.rfind('/') + 1);
}

// A registration report and a closing report of one register are offered
// different names, the RNM first.
TEST(ReportSave, KindsAreProposedDifferentNames) {
    std::string names[2];
    const app::ReportMeta metas[2] = {registrationReport(), closingReport()};
    for (int i = 0; i < 2; ++i) {
        RecordingDialogs dialogs;
        dialogs.saveTo(std::nullopt);  // cancelled: nothing written, nothing said
        saveReportWithDialog(dialogs, "текст", metas[i]);
        ASSERT_EQ(dialogs.shown().size(), 1u);
        names[i] = proposedName(dialogs);
    }
    EXPECT_EQ(names[0].rfind(kRnm + "_registration_", 0), 0u) << names[0];
    EXPECT_EQ(names[1].rfind(kRnm + "_close_fn_", 0), 0u) << names[1];
}

// Saving over a file that exists asks first; No keeps the old file, Yes
// replaces it. A new file is written without a question.
TEST(ReportSave, AFileAlreadyThereIsReplacedOnlyOnYes) {
    const std::string older = "отчет о регистрации, сохраненный раньше\n";
    const std::string report = app::buildFormattedReportText(closingReport()).value();
    const struct Case {
        const char* name;
        bool exists;
        bool answer;
        std::string fileAfter;
        std::vector<std::string> titles;  // of what was shown after the save dialog
    } cases[] = {
        {"existing, No", true, false, older, {"Подтверждение"}},
        {"existing, Yes", true, true, report, {"Подтверждение", "Успех"}},
        {"new file", false, false, report, {"Успех"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::TempDir dir;
        const std::string path = dir.file(kRnm + "_close_fn_20260315_090500.txt");
        if (c.exists) testsupport::writeFileText(path, older);
        RecordingDialogs dialogs;
        dialogs.saveTo(path);
        dialogs.answer(c.answer);
        saveReportWithDialog(dialogs, report, closingReport());

        const auto shown = dialogs.shown();
        ASSERT_EQ(shown.size(), c.titles.size() + 1);
        for (size_t i = 0; i < c.titles.size(); ++i) EXPECT_EQ(shown[i + 1].title, c.titles[i]) << i;
        if (c.exists) {
            EXPECT_TRUE(shown[1].question);
            EXPECT_EQ(shown[1].icon, DialogIcon::Question);
            EXPECT_EQ(shown[1].text, "Файл уже существует:\n" + path + "\nЗаменить его?");
        }
        EXPECT_EQ(testsupport::fileText(path), c.fileAfter);
    }
}

}  // namespace
}  // namespace ts::gui
