// The FN's documents from the service page, through the real driver against
// the simulated register on loopback: the archive out to a file with its
// progress, "Отмена" and the summary, and one document in readable words
// with its copy printed.
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "app/archive/readable_document.h"
#include "app/registration/reports.h"
#include "common/json.h"
#include "gui/service/archive_export_dialog.h"
#include "gui/service/document_dialog.h"
#include "gui/tests/service/service_window_test.h"
#include "testsupport/temp_dir.h"

namespace ts::gui {
namespace {

constexpr const char* kUtf8Bom = "\xEF\xBB\xBF";

std::string docCommand(int64_t number) { return "<GET DOC='X:" + std::to_string(number) + "'/>"; }

// The numbers of a JSON lines file's rows, in order; -1 for a row that does
// not read as one (a cut line among them).
std::vector<int64_t> rowNumbers(const std::string& text) {
    std::vector<int64_t> numbers;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            numbers.push_back(-1);  // a row without its end
            break;
        }
        auto row = parseJson(std::string_view(text).substr(start, end - start));
        numbers.push_back(row.ok() && row.value().contains("number") ? row.value()["number"].get<int64_t>() : -1);
        start = end + 1;
    }
    return numbers;
}

std::vector<int64_t> upTo(int64_t last) {
    std::vector<int64_t> numbers;
    for (int64_t n = 1; n <= last; ++n) numbers.push_back(n);
    return numbers;
}

class FnDocumentsTest : public ServiceWindowTest {
protected:
    static constexpr int64_t kDocuments = 24;

    void SetUp() override {
        WindowTest::SetUp();
        register_.generateArchive(kDocuments);
    }

    // Connected, on the service page, its first read over.
    void connectAndOpen() {
        connectTo(target());
        tabs()->setCurrentIndex(2);
        settle();
    }

    ArchiveExportDialog* exportDialog() const { return window_->findChild<ArchiveExportDialog*>(); }
    DocumentDialog* documentDialog() const { return window_->findChild<DocumentDialog*>(); }

    bool summaryShown() const { return dialogs_->last().title == kArchiveExportTitle; }
    // "Выгрузить архив ФН…" into `path`, until its summary.
    void exportTo(const std::string& path) {
        const size_t before = dialogs_->shown().size();
        dialogs_->saveTo(path);
        c().archiveExportBtn->click();
        ASSERT_TRUE(waitFor([&] { return idle() && dialogs_->shown().size() > before + 1 && summaryShown(); }))
            << logged();
        ASSERT_TRUE(waitFor([&] { return exportDialog() == nullptr; }));
    }

    // "Документ №…" answered with `number` (nothing: cancelled), until the
    // question was asked and what follows it has settled.
    void showDocument(std::optional<int64_t> number) {
        const size_t before = dialogs_->shown().size();
        dialogs_->enterInteger(number);
        c().documentBtn->click();
        ASSERT_TRUE(waitFor([&] { return idle() && dialogs_->shown().size() > before; })) << logged();
        EXPECT_EQ(dialogs_->shown()[before].title, kDocumentAskTitle);
        if (number) {
            ASSERT_TRUE(waitFor([&] { return idle() && (documentDialog() != nullptr || !dialogs_->last().question); }));
        }
    }
    void closeDocument() {
        if (DocumentDialog* d = documentDialog()) d->close();
        ASSERT_TRUE(waitFor([&] { return documentDialog() == nullptr; }));
    }

    testsupport::TempDir dir_;
};

// The whole archive into a new file of the format the name asks for, with the
// file proposed after the FN in the reports folder and a summary at the end.
TEST_F(FnDocumentsTest, ExportWritesEveryDocumentInTheFormatOfTheName) {
    connectAndOpen();
    const std::string fnSerial = side().GetFnStatus().value().Serial;
    const struct {
        const char* name;
        std::string fileStart;
    } cases[] = {
        {"archive.jsonl", "{\"number\":1,"},
        {"archive.CSV", kUtf8Bom},
        {"archive", "{\"number\":1,"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        const std::string path = dir_.file(k.name);
        const size_t before = dialogs_->shown().size();
        const size_t reads = count(docCommand(kDocuments));
        exportTo(path);
        const auto shown = dialogs_->shown();
        ASSERT_EQ(shown.size(), before + 2);
        EXPECT_EQ(shown[before].title, kArchiveSaveTitle);
        EXPECT_EQ(shown[before].text, std::string(kArchiveFileFilter) + "\n" + app::reportInitialFolder() + "/" +
                                          fnSerial + "_archive.jsonl");
        EXPECT_EQ(shown[before + 1].icon, DialogIcon::Information);
        EXPECT_EQ(shown[before + 1].text.rfind("Файл: " + path + "\n", 0), 0u) << shown[before + 1].text;
        EXPECT_NE(shown[before + 1].text.find("Записано: 24 документа"), std::string::npos) << shown[before + 1].text;
        const std::string text = testsupport::fileText(path);
        EXPECT_EQ(text.substr(0, k.fileStart.size()), k.fileStart);
        if (k.fileStart != kUtf8Bom) {
            EXPECT_EQ(rowNumbers(text), upTo(kDocuments));
        }
        EXPECT_EQ(count(docCommand(kDocuments)), reads + 1);
        EXPECT_TRUE(logHas("Выгружены документы по №24")) << logged();
    }
    EXPECT_FALSE(window_->context().exclusiveRunning());
}

// "Отмена" stops the export after the document being read; the file holds
// whole rows only, and the next export into it continues where it stopped,
// to the same bytes as one export without a stop.
TEST_F(FnDocumentsTest, CancelLeavesAValidFileThatTheNextExportContinues) {
    connectAndOpen();
    Gate gate;
    loopback_.setTwist([&gate](const std::string& command, const auto& execute) {
        if (command == docCommand(10)) gate.pass();
        return execute();
    });
    const std::string path = dir_.file("stopped.jsonl");
    dialogs_->saveTo(path);
    c().archiveExportBtn->click();
    ASSERT_TRUE(waitFor([&] { return gate.reached() && exportDialog() != nullptr; })) << logged();
    ArchiveExportDialog& dialog = *exportDialog();
    EXPECT_TRUE(dialog.isVisible());
    ASSERT_TRUE(waitFor([&] { return dialog.progressLabel()->text().contains(" из 24"); }))
        << dialog.progressLabel()->text().toStdString();
    EXPECT_EQ(dialog.progressBar()->maximum(), 24);

    // The link is the export's until it ends: another operation is refused.
    c().techResetBtn->click();
    EXPECT_TRUE(waitFor([&] {
        return logHas("Операция «Выгрузка архива ФН» ещё выполняется: «Тех. сброс» не начата.");
    })) << logged();

    dialog.cancelButton()->click();
    EXPECT_FALSE(dialog.cancelButton()->isEnabled());
    gate.open();
    ASSERT_TRUE(waitFor([&] { return idle() && summaryShown(); })) << logged();
    ASSERT_TRUE(waitFor([&] { return exportDialog() == nullptr; }));
    loopback_.setTwist({});
    EXPECT_EQ(dialogs_->last().icon, DialogIcon::Warning);
    EXPECT_NE(dialogs_->last().text.find("Выгрузка отменена перед документом №11 из 24; файл цел."), std::string::npos)
        << dialogs_->last().text;
    EXPECT_EQ(rowNumbers(testsupport::fileText(path)), upTo(10));
    EXPECT_EQ(count(docCommand(11)), 0u);

    exportTo(path);
    EXPECT_EQ(dialogs_->last().icon, DialogIcon::Information);
    EXPECT_NE(dialogs_->last().text.find("Файл продолжен после документа №10."), std::string::npos)
        << dialogs_->last().text;
    EXPECT_EQ(count(docCommand(10)), 1u) << "the documents in the file are not read again";
    const std::string whole = dir_.file("whole.jsonl");
    exportTo(whole);
    EXPECT_EQ(testsupport::fileText(path), testsupport::fileText(whole));
}

// Closing the progress dialog asks the same as "Отмена": it stays until the
// export has stopped.
TEST_F(FnDocumentsTest, ClosingTheProgressCancelsTheExport) {
    connectAndOpen();
    Gate gate;
    loopback_.setTwist([&gate](const std::string& command, const auto& execute) {
        if (command == docCommand(3)) gate.pass();
        return execute();
    });
    dialogs_->saveTo(dir_.file("closed.jsonl"));
    c().archiveExportBtn->click();
    ASSERT_TRUE(waitFor([&] { return gate.reached() && exportDialog() != nullptr; })) << logged();
    exportDialog()->close();
    QApplication::processEvents();
    ASSERT_NE(exportDialog(), nullptr);
    EXPECT_TRUE(exportDialog()->isVisible());
    gate.open();
    ASSERT_TRUE(waitFor([&] { return idle() && summaryShown() && exportDialog() == nullptr; })) << logged();
    loopback_.setTwist({});
    EXPECT_NE(dialogs_->last().text.find("Выгрузка отменена перед документом №4 из 24"), std::string::npos)
        << dialogs_->last().text;
}

// A register no longer connected takes its export's dialog with it: the
// export stops after the document being read, no box speaks of it, and the
// log keeps how far it got.
TEST_F(FnDocumentsTest, DisconnectEndsTheExportWithItsOutcomeInTheLog) {
    connectAndOpen();
    Gate gate;
    loopback_.setTwist([&gate](const std::string& command, const auto& execute) {
        if (command == docCommand(5)) gate.pass();
        return execute();
    });
    const std::string path = dir_.file("dropped.jsonl");
    dialogs_->saveTo(path);
    c().archiveExportBtn->click();
    ASSERT_TRUE(waitFor([&] { return gate.reached() && exportDialog() != nullptr; })) << logged();
    window_->context().setCurrentDriver(nullptr);
    // Closed at once; deleted when the window's event loop next runs, which
    // a change made from the test's own code does not start.
    ASSERT_TRUE(waitFor([&] { return exportDialog() == nullptr || exportDialog()->isHidden(); }));
    gate.open();
    ASSERT_TRUE(waitFor([&] { return idle() && logHas("Выгрузка отменена перед документом №6 из 24"); })) << logged();
    loopback_.setTwist({});
    EXPECT_EQ(dialogs_->last().title, kArchiveSaveTitle) << dialogs_->last().text;
    EXPECT_EQ(rowNumbers(testsupport::fileText(path)), upTo(5));
    EXPECT_FALSE(window_->context().exclusiveRunning());
}

// A document the register cannot give is a row with its error, the export
// goes on, and the summary warns; a file that cannot be written is refused
// before anything is read.
TEST_F(FnDocumentsTest, ADamagedDocumentIsCountedAndAnUnwritableFileRefused) {
    connectAndOpen();
    register_.damageDocument(7);
    const std::string path = dir_.file("damaged.jsonl");
    exportTo(path);
    EXPECT_EQ(dialogs_->last().icon, DialogIcon::Warning);
    EXPECT_NE(dialogs_->last().text.find("не прочитано: 1 документ"), std::string::npos) << dialogs_->last().text;
    EXPECT_EQ(rowNumbers(testsupport::fileText(path)), upTo(kDocuments));

    const size_t before = commands().size();
    dialogs_->saveTo(dir_.path());  // a folder
    c().archiveExportBtn->click();
    ASSERT_TRUE(waitFor([&] { return idle() && dialogs_->last().title == "Ошибка"; })) << logged();
    EXPECT_EQ(dialogs_->last().text.rfind("Выгрузка архива ФН не выполнена:\n", 0), 0u) << dialogs_->last().text;
    for (const std::string& command : loopback_.commandsSince(before)) {
        EXPECT_EQ(command.rfind("<GET DOC", 0), std::string::npos) << command;
    }
    EXPECT_TRUE(waitFor([&] { return exportDialog() == nullptr; }));
    EXPECT_FALSE(window_->context().exclusiveRunning());
}

// Cancelling the file dialog reads nothing more and frees the window.
TEST_F(FnDocumentsTest, NoFileChosenNoExport) {
    connectAndOpen();
    const size_t before = commands().size();
    dialogs_->saveTo(std::nullopt);
    c().archiveExportBtn->click();
    settle();
    QApplication::processEvents();
    settle();
    EXPECT_EQ(dialogs_->last().title, kArchiveSaveTitle);
    for (const std::string& command : loopback_.commandsSince(before)) {
        EXPECT_EQ(command.rfind("<GET DOC", 0), std::string::npos) << command;
    }
    EXPECT_FALSE(window_->context().exclusiveRunning());
}

// The viewer shows the document's readable text; the number proposed is the
// FN's last, and a copy is printed of that one only: the register prints its
// last document.
TEST_F(FnDocumentsTest, ViewerShowsTheDocumentAndPrintsACopyOfTheLastOnly) {
    connectAndOpen();
    const struct {
        int64_t number;
        bool printable;
    } cases[] = {{kDocuments, true}, {5, false}, {1, false}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.number);
        const size_t shownBefore = dialogs_->shown().size();
        showDocument(k.number);
        ASSERT_EQ(dialogs_->shown().size(), shownBefore + 1);
        EXPECT_EQ(dialogs_->last().title, kDocumentAskTitle);
        EXPECT_EQ(dialogs_->last().text, std::string(kDocumentNumberLabel) + "\n24 (1..24)");
        DocumentDialog* dialog = documentDialog();
        ASSERT_NE(dialog, nullptr) << dialogs_->last().text;
        EXPECT_EQ(dialog->windowTitle().toStdString(), "Документ №" + std::to_string(k.number));

        auto doc = app::readDocument(side().GetDocumentXMLFromFN(k.number).value());
        ASSERT_TRUE(doc.ok()) << doc.error().message();
        EXPECT_EQ(dialog->textView()->toPlainText().toStdString(), app::readableText(doc.value()));
        EXPECT_TRUE(dialog->textView()->isReadOnly());
        EXPECT_EQ(dialog->printButton()->isEnabled(), k.printable);
        EXPECT_EQ(dialog->printButton()->toolTip().toStdString(), k.printable ? kPrintCopyTip : kPrintOnlyLastTip);

        if (k.printable) {
            const size_t printed = count("<PRINT/>");
            dialog->printButton()->click();
            ASSERT_TRUE(waitFor([&] { return idle() && logHas("Копия документа №24 напечатана"); })) << logged();
            EXPECT_EQ(count("<PRINT/>"), printed + 1);
            EXPECT_TRUE(dialog->printButton()->isEnabled());
        }
        closeDocument();
    }
}

// A document made after the viewer opened is the register's last now: the
// copy is refused with the reason, and nothing is printed.
TEST_F(FnDocumentsTest, CopyIsRefusedOnceAnotherDocumentIsTheLast) {
    connectAndOpen();
    showDocument(std::nullopt);
    EXPECT_EQ(documentDialog(), nullptr);
    EXPECT_EQ(count(docCommand(kDocuments)), 0u) << "a cancelled number reads nothing";

    showDocument(kDocuments);
    ASSERT_NE(documentDialog(), nullptr);
    register_.addUnsentDocuments(1);
    const size_t printed = count("<PRINT/>");
    documentDialog()->printButton()->click();
    ASSERT_TRUE(waitFor([&] { return idle() && dialogs_->last().title == "Ошибка"; })) << logged();
    EXPECT_EQ(dialogs_->last().text,
              "Копия документа №24 не напечатана: последний документ ФН теперь №25, а ККТ печатает копию только "
              "последнего");
    EXPECT_EQ(count("<PRINT/>"), printed);
    closeDocument();

    // A document the register cannot give says so, and no viewer opens.
    register_.damageDocument(3);
    showDocument(3);
    EXPECT_EQ(documentDialog(), nullptr);
    EXPECT_EQ(dialogs_->last().title, "Ошибка");
    EXPECT_EQ(dialogs_->last().text.rfind("Документ №3 не прочитан: ", 0), 0u) << dialogs_->last().text;

    // The viewer shows the register it was read from only.
    showDocument(2);
    ASSERT_NE(documentDialog(), nullptr);
    window_->context().setCurrentDriver(nullptr);
    EXPECT_TRUE(waitFor([&] { return documentDialog() == nullptr || documentDialog()->isHidden(); }));
}

}  // namespace
}  // namespace ts::gui
