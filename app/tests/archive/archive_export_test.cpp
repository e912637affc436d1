/*
 * Tests the archive export against a loopback register through the ArchiveTest fixture. The cases
 * cover CSV and JSON-lines rows for each kind of document, ranges and progress, resuming after a
 * dropped link or a cancel, error rows for unreadable documents, refusing foreign files, an
 * unanswering register, and the progress and summary texts. The helpers split an exported file
 * into lines and CSV cells, so each column can be compared with kSmallArchive, the expected view
 * of all six documents.
 */
#include "app/archive/archive_export.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>

#include <nlohmann/json.hpp>

#include "app/tests/archive/archive_fixture.h"
#include "common/error_kinds.h"

namespace ts::app {
namespace {

using testing::ArchiveTest;
using testing::kSmallArchiveSize;
using testsupport::fileText;
using testsupport::writeFileText;

// Every CSV export must begin with these bytes; rows are split only after skipping them.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// The pieces between the line ends; the last is what follows the last line end.
std::vector<std::string> linesOf(const std::string& text, const std::string& end) {
    // Example: linesOf("a\nb\n", "\n") gives {"a", "b", ""}. A file that ends with a line end has
    // an empty last piece, which the tests check for.
    std::vector<std::string> lines;
    for (size_t at = 0;;) {
        const size_t next = text.find(end, at);
        if (next == std::string::npos) {
            lines.push_back(text.substr(at));
            return lines;
        }
        lines.push_back(text.substr(at, next - at));
        at = next + end.size();
    }
}

// CSV fields of one row (no line breaks inside the fields of these rows).
std::vector<std::string> cellsOf(const std::string& row) {
    // Starts with one empty cell, so an empty row gives one cell. Example: a;"b;""c""" gives {"a",
    // "b;\"c\""}: the ";" inside quotes stays in the cell and a doubled quote becomes one.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        const char c = row[i];
        // A doubled quote inside a quoted cell is one literal quote, not the cell's end.
        if (quoted && c == '"' && i + 1 < row.size() && row[i + 1] == '"') {
            cells.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ';' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// What each kind of document shows in the summary columns.
struct Expected {
    // The document number; CSV row number and the JSON-lines line number − 1 are found from it.
    int64_t number;
    int64_t type;
    const char* typeName;
    // The same texts give the JSON numbers through roubles.
    const char* total;  // CSV's text; "" where the document has none
    const char* cash;
    const char* electronic;
    const char* calculationSign;
    const char* shift;
};

// One entry per document 1 to 6, in number order; documents without sums leave their amount
// columns and calculation sign empty.
const Expected kSmallArchive[] = {
    {1, 1, "Отчёт о регистрации", "", "", "", "", "0"},
    {2, 2, "Отчёт об открытии смены", "", "", "", "", "1"},
    {3, 3, "Кассовый чек", "1500,50", "500,00", "1000,50", "приход", "1"},
    {4, 3, "Кассовый чек", "200,00", "200,00", "0,00", "возврат прихода", "1"},
    {5, 31, "Кассовый чек коррекции", "300,00", "0,00", "300,00", "приход", "1"},
    {6, 5, "Отчёт о закрытии смены", "", "", "", "", "1"},
};

std::optional<double> roubles(const char* csvText) {
    // An empty text means the JSON row must not have the key at all.
    if (*csvText == '\0') return std::nullopt;
    std::string text = csvText;
    // The decimal comma becomes a point before stod: "1500,50" gives 1500.5. Every non-empty entry
    // in kSmallArchive has a comma.
    text[text.find(',')] = '.';
    return std::stod(text);
}

TEST_F(ArchiveTest, CsvRowsShowEachKindOfDocument) {
    const std::string path = dir.file("archive.csv");
    auto result = run(path, ArchiveFormat::Csv);
    ASSERT_TRUE(result.ok()) << result.error().message();
    // An export with no range writes every document, with no failures and no stop.
    EXPECT_EQ(result.value().written, kSmallArchiveSize);
    EXPECT_EQ(result.value().failed, 0);
    EXPECT_FALSE(result.value().stoppedBy);

    const std::string text = fileText(path);
    ASSERT_EQ(text.rfind(kBom, 0), 0u);
    const std::vector<std::string> rows = linesOf(text.substr(kBom.size()), "\r\n");
    ASSERT_EQ(rows.size(), kSmallArchiveSize + 2);  // the header, the documents, nothing after the last CR LF
    EXPECT_EQ(rows[0],
              "№;Тип;Дата и время;ФП;ФН;Итог;Наличными;Безналичными;Предоплатой (аванс);Постоплатой (кредит);"
              "Встречным предоставлением;Признак расчёта;Смена;Кассир;Ошибка");
    EXPECT_EQ(rows.back(), "");
    for (const Expected& e : kSmallArchive) {
        // The row index equals the document number because row 0 is the header.
        const std::vector<std::string> cells = cellsOf(rows[static_cast<size_t>(e.number)]);
        ASSERT_EQ(cells.size(), 15u) << rows[static_cast<size_t>(e.number)];
        EXPECT_EQ(cells[0], std::to_string(e.number));
        EXPECT_EQ(cells[1], e.typeName) << e.number;
        // Date and time as DD.MM.YYYY HH:MM, with no seconds.
        EXPECT_TRUE(std::regex_match(cells[2], std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d)"))) << cells[2];
        // The FP column is compared only by length: ten characters.
        EXPECT_EQ(cells[3].size(), 10u);
        EXPECT_EQ(cells[4], "7281440500123456");
        EXPECT_EQ(cells[5], e.total) << e.number;
        EXPECT_EQ(cells[6], e.cash) << e.number;
        EXPECT_EQ(cells[7], e.electronic) << e.number;
        EXPECT_EQ(cells[11], e.calculationSign) << e.number;
        EXPECT_EQ(cells[12], e.shift) << e.number;
        // The error column stays empty for a document that was read.
        EXPECT_EQ(cells[14], "");
    }
    // The cashier's name holds ";" and '"': quoted, the quote doubled.
    EXPECT_NE(rows[2].find(";\"Иванова; \"\"старший\"\"\";"), std::string::npos) << rows[2];
}

TEST_F(ArchiveTest, JsonLinesCarryTheSameInNumbersAndTheWholeXml) {
    const std::string path = dir.file("archive.jsonl");
    auto result = run(path, ArchiveFormat::JsonLines);
    ASSERT_TRUE(result.ok()) << result.error().message();
    const std::vector<std::string> lines = linesOf(fileText(path), "\n");
    // One line per document plus the empty piece after the last line end.
    ASSERT_EQ(lines.size(), kSmallArchiveSize + 1);
    EXPECT_EQ(lines.back(), "");
    for (const Expected& e : kSmallArchive) {
        // ordered_json keeps keys in file order, so the key sequence can be checked.
        const auto row = nlohmann::ordered_json::parse(lines[static_cast<size_t>(e.number - 1)]);
        std::vector<std::string> keys;
        for (const auto& item : row.items()) keys.push_back(item.key());
        // At least the six leading keys plus xml at the end.
        ASSERT_GE(keys.size(), 7u);
        EXPECT_EQ(std::vector<std::string>(keys.begin(), keys.begin() + 6),
                  (std::vector<std::string>{"number", "type", "typeName", "dateTime", "fiscalSign", "fn"}));
        EXPECT_EQ(keys.back(), "xml");
        EXPECT_EQ(row["number"], e.number);
        EXPECT_EQ(row["type"], e.type);
        EXPECT_EQ(row["typeName"], e.typeName);
        EXPECT_TRUE(std::regex_match(row["dateTime"].get<std::string>(),
                                     std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d)")));
        EXPECT_EQ(row["fn"], "7281440500123456");
        const std::pair<const char*, const char*> sums[] = {{"total", e.total}, {"cash", e.cash}, {"electronic", e.electronic}};
        for (const auto& [key, csv] : sums) {
            // An amount is a JSON number exactly where the CSV shows one, and the key is absent
            // where the CSV cell is empty.
            if (auto value = roubles(csv)) {
                ASSERT_TRUE(row.contains(key)) << e.number << " " << key;
                EXPECT_TRUE(row[key].is_number()) << key;
                EXPECT_DOUBLE_EQ(row[key].get<double>(), *value) << e.number << " " << key;
            } else {
                EXPECT_FALSE(row.contains(key)) << e.number << " " << key;
            }
        }
        // calculationSign is present exactly when the CSV shows one.
        EXPECT_EQ(row.contains("calculationSign"), *e.calculationSign != '\0') << e.number;
        EXPECT_EQ(row["xml"].get<std::string>().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    }
    // Document 3's CSV "1500,50" is written as the number 1500.5.
    EXPECT_NE(lines[2].find("\"total\":1500.5,"), std::string::npos) << lines[2];
    // Document 2's operator, with ";" and quotes, is escaped as JSON text rather than CSV-quoted.
    EXPECT_NE(lines[1].find("\"operator\":\"Иванова; \\\"старший\\\"\""), std::string::npos) << lines[1];
}

TEST_F(ArchiveTest, RangeAndProgress) {
    const std::string path = dir.file("part.jsonl");
    // Range 2 to 4 gives three documents written, nextNumber 5 and lastNumber 4.
    auto result = run(path, ArchiveFormat::JsonLines, 2, 4);
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(result.value().written, 3);
    EXPECT_EQ(result.value().nextNumber, 5);
    EXPECT_EQ(result.value().lastNumber, 4);
    const std::vector<std::string> lines = linesOf(fileText(path), "\n");
    // Three rows plus the empty piece after the last line end.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["number"], 2);
    EXPECT_EQ(nlohmann::json::parse(lines[2])["number"], 4);
    ASSERT_FALSE(progress.empty());
    // Progress starts at 0 done and ends at 3 of 3, with nothing left.
    EXPECT_EQ(progress.front().done, 0);
    EXPECT_EQ(progress.back().done, 3);
    EXPECT_EQ(progress.back().total, 3);
    EXPECT_GT(progress.back().perSecond, 0);
    EXPECT_EQ(progress.back().secondsLeft, 0);

    // The file already holds more than asked for: nothing to read, all of it done.
    progress.clear();
    // Asking for 2 to 3 when the file already ends at 4: resumedAfter is 4, nothing is written,
    // and progress shows both asked documents done.
    auto again = run(path, ArchiveFormat::JsonLines, 2, 3);
    ASSERT_TRUE(again.ok()) << again.error().message();
    EXPECT_EQ(again.value().written, 0);
    EXPECT_EQ(again.value().resumedAfter, 4);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().done, 2);
    EXPECT_EQ(progress.back().total, 2);
    // The file keeps its four pieces, so nothing was cut or added.
    EXPECT_EQ(linesOf(fileText(path), "\n").size(), 4u);

    struct Refusal {
        int64_t from, to;
        const char* message;
    };
    // Refused: a range starting at 0, a start after the end, and an end past document 6.
    const Refusal refusals[] = {
        {0, 3, "неверный диапазон документов: с №0 по №3"},
        {5, 4, "неверный диапазон документов: с №5 по №4"},
        {1, 7, "в ФН нет документа №7: последний документ — №6"},
    };
    for (const Refusal& r : refusals) {
        auto refused = run(dir.file("refused.jsonl"), ArchiveFormat::JsonLines, r.from, r.to);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message(), r.message);
    }
}

// A link that fails half-way leaves a valid file; the same export again,
// after whatever a crash left of a row, gives the file an uninterrupted export
// gives.
TEST_F(ArchiveTest, ResumedAfterADroppedLinkTheFileIsTheSame) {
    struct Fault {
        const char* name;
        std::function<void(sim::LinkFaults&)> apply;
        int kind;
    };
    // Each fault makes the loopback lose answers to the commands given by its text; both must end
    // the export with kErrorAnswerLost.
    const Fault faults[] = {
        {"answer lost", [](sim::LinkFaults& f) { f.loseAnswers("<GET DOC='X:4'/>"); }, kErrorAnswerLost},
        {"block answer cut", [](sim::LinkFaults& f) { f.loseAnswers("<READ OFFSET="); }, kErrorAnswerLost},
    };
    struct Format {
        ArchiveFormat format;
        const char* name;
        const char* cutRow;  // what a crash may leave of the next row
    };
    const Format formats[] = {
        {ArchiveFormat::JsonLines, "a.jsonl", "{\"number\":4,\"fn\":\"72814"},
        {ArchiveFormat::Csv, "a.csv", "4;\"Кассовый\r\nчек\";05.0"},
    };
    for (const Format& f : formats) {
        // The whole archive exported without interruption, compared byte for byte with the resumed
        // file.
        const std::string whole = reference(f.format);
        for (const Fault& fault : faults) {
            SCOPED_TRACE(std::string(f.name) + ", " + fault.name);
            const std::string path = dir.file(std::string(fault.name) + f.name);
            // Three documents, then the link fails.
            ASSERT_TRUE(run(path, f.format, 1, 3).ok());
            fault.apply(loopback.faults);
            // With no range, the export goes on after document 3 and stops at 4: nothing written,
            // resumedAfter 3, nextNumber 4.
            auto stopped = run(path, f.format);
            // Faults are cleared, so the next run in this loop sees a working link.
            loopback.faults.clear();
            ASSERT_TRUE(stopped.ok()) << stopped.error().message();
            ASSERT_TRUE(stopped.value().stoppedBy);
            EXPECT_TRUE(stopped.value().stoppedBy->is(fault.kind)) << stopped.value().stoppedBy->message();
            EXPECT_EQ(stopped.value().resumedAfter, 3);
            EXPECT_EQ(stopped.value().nextNumber, 4);
            EXPECT_EQ(stopped.value().written, 0);
            const std::string before = fileText(path);
            // rfind at 0 succeeding means the stopped file is a prefix of the whole export.
            EXPECT_EQ(whole.rfind(before, 0), 0u) << "the file holds whole rows only";

            // A partial row is appended, as a crash could leave it. The resume must drop it and
            // write documents 4 to 6, giving written 3 and exactly the reference text.
            writeFileText(path, before + f.cutRow);
            auto resumed = run(path, f.format);
            ASSERT_TRUE(resumed.ok()) << resumed.error().message();
            EXPECT_EQ(resumed.value().resumedAfter, 3);
            EXPECT_EQ(resumed.value().written, 3);
            EXPECT_EQ(fileText(path), whole);
        }
    }
}

TEST_F(ArchiveTest, CancelStopsAfterTheDocumentBeingRead) {
    const std::string whole = reference(ArchiveFormat::Csv);
    // cancel is set when the command for document 3 goes out. That command still runs, so document
    // 3 is written and the export stops before 4.
    loopback.setTwist([this](const std::string& command, const testsupport::LoopbackRegister::Execute& execute) {
        if (command == "<GET DOC='X:3'/>") cancel = true;
        return execute();
    });
    const std::string path = dir.file("cancelled.csv");
    auto cancelled = run(path, ArchiveFormat::Csv);
    ASSERT_TRUE(cancelled.ok()) << cancelled.error().message();
    EXPECT_TRUE(cancelled.value().cancelled);
    EXPECT_EQ(cancelled.value().written, 3);
    EXPECT_EQ(cancelled.value().nextNumber, 4);
    EXPECT_EQ(summaryText(cancelled.value()),
              "Записано: 3 документа; не прочитано: 0 документов.\n"
              "Выгрузка отменена перед документом №4 из 6; файл цел.\n");

    // Cleared, so the next run reads to the end and completes the file to the reference.
    cancel = false;
    auto resumed = run(path, ArchiveFormat::Csv);
    ASSERT_TRUE(resumed.ok());
    EXPECT_EQ(fileText(path), whole);
    EXPECT_EQ(summaryText(resumed.value()),
              "Файл продолжен после документа №3.\n"
              "Записано: 3 документа; не прочитано: 0 документов.\n"
              "Выгружены документы по №6.\n");
}

// A document that cannot be read is a row with its error; the documents after
// it are read all the same.
TEST_F(ArchiveTest, AnUnreadableDocumentIsAnErrorRow) {
    struct Damage {
        const char* name;
        std::function<void(testsupport::LoopbackRegister&)> apply;
        const char* error;
    };
    // Document 3 fails, once through an error answer and once through a damaged archive block.
    const Damage damages[] = {
        {"error answer",
         [](testsupport::LoopbackRegister& r) {
             r.setTwist([](const std::string& command, const testsupport::LoopbackRegister::Execute& execute) {
                 return command == "<GET DOC='X:3'/>" ? std::string("<ERROR No='64'/>") : execute();
             });
         },
         "Ошибка ККТ #64: ошибка ФН: отсутствуют необходимые данные документа в архиве"},
        {"damaged block", [](testsupport::LoopbackRegister& r) { r.reg.damageDocument(3); },
         "ошибка декодирования шестнадцатеричных данных блока архива: "},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // The previous case's twist and faults are removed, so each damage acts alone.
        loopback.setTwist({});
        loopback.reg.clearFaults();
        d.apply(loopback);
        const std::string jsonPath = dir.file(std::string(d.name) + ".jsonl");
        auto result = run(jsonPath, ArchiveFormat::JsonLines);
        ASSERT_TRUE(result.ok()) << result.error().message();
        // Five documents written and one failed, and the export does not count as stopped.
        EXPECT_EQ(result.value().written, kSmallArchiveSize - 1);
        EXPECT_EQ(result.value().failed, 1);
        EXPECT_FALSE(result.value().stoppedBy);
        const std::vector<std::string> lines = linesOf(fileText(jsonPath), "\n");
        ASSERT_EQ(lines.size(), kSmallArchiveSize + 1);
        const auto row = nlohmann::ordered_json::parse(lines[2]);
        // An error row has exactly number, fn and error.
        EXPECT_EQ(row.size(), 3u);
        EXPECT_EQ(row["number"], 3);
        EXPECT_EQ(row["fn"], "7281440500123456");
        // Compared as a prefix, since the damaged-block message goes on with details.
        EXPECT_EQ(row["error"].get<std::string>().rfind(d.error, 0), 0u) << row["error"];
        EXPECT_EQ(nlohmann::json::parse(lines[3])["number"], 4);
        EXPECT_NE(summaryText(result.value()).find("не прочитано: 1 документ (в файле — строки с ошибкой)"),
                  std::string::npos);

        const std::string csvPath = dir.file(std::string(d.name) + ".csv");
        ASSERT_TRUE(run(csvPath, ArchiveFormat::Csv).ok());
        // CSV row 3 is document 3, because row 0 is the header.
        const std::vector<std::string> cells = cellsOf(linesOf(fileText(csvPath), "\r\n")[3]);
        ASSERT_EQ(cells.size(), 15u);
        EXPECT_EQ(cells[0], "3");
        // The type column is empty for an unread document.
        EXPECT_EQ(cells[1], "");
        EXPECT_EQ(cells[4], "7281440500123456");
        EXPECT_EQ(cells[14].rfind(d.error, 0), 0u) << cells[14];
    }
}

TEST_F(ArchiveTest, AFileOfAnotherFnOrFormatIsRefusedUntouched) {
    const std::string jsonl = dir.file("other.jsonl");
    const std::string csv = dir.file("other.csv");
    const std::string foreignRow = "{\"number\":12,\"fn\":\"9999078900000001\",\"error\":\"x\"}\n";
    // The reference CSV header with its leading BOM dropped by substr(3), then re-prefixed with
    // kBom, followed by one row from another FN.
    const std::string foreignCsv = std::string(kBom) + linesOf(reference(ArchiveFormat::Csv), "\r\n")[0].substr(3) +
                                   "\r\n12;;;;9999078900000001;;;;;;;;;;x\r\n";
    writeFileText(jsonl, foreignRow);
    writeFileText(csv, foreignCsv);
    struct Case {
        std::string path;
        ArchiveFormat format;
        std::string message;
    };
    // A different FN in each format, then each file opened with the other format.
    const Case cases[] = {
        {jsonl, ArchiveFormat::JsonLines,
         "файл " + jsonl + " содержит документы ФН 9999078900000001, а подключён ФН 7281440500123456: выберите другой файл"},
        {csv, ArchiveFormat::Csv,
         "файл " + csv + " содержит документы ФН 9999078900000001, а подключён ФН 7281440500123456: выберите другой файл"},
        {jsonl, ArchiveFormat::Csv,
         "файл " + jsonl + " — выгрузка в формате JSON lines, а выбран формат CSV: выберите тот же формат или другой файл"},
        {csv, ArchiveFormat::JsonLines,
         "файл " + csv + " — выгрузка в формате CSV, а выбран формат JSON lines: выберите тот же формат или другой файл"},
    };
    for (const Case& c : cases) {
        auto refused = run(c.path, c.format);
        ASSERT_FALSE(refused.ok());
        EXPECT_EQ(refused.error().message(), c.message);
    }
    // A refusal leaves both files byte for byte as they were.
    EXPECT_EQ(fileText(jsonl), foreignRow);
    EXPECT_EQ(fileText(csv), foreignCsv);

    // A text file that is no export is refused and left unchanged.
    const std::string notes = dir.write("notes.txt", "список покупок\n");
    auto notAnExport = run(notes, ArchiveFormat::JsonLines);
    ASSERT_FALSE(notAnExport.ok());
    EXPECT_EQ(notAnExport.error().message(), "файл " + notes + " не является выгрузкой архива ФН");
    EXPECT_EQ(fileText(notes), "список покупок\n");
}

TEST_F(ArchiveTest, ARegisterThatDoesNotAnswerIsAnErrorBeforeAnyFile) {
    // With the loopback stopped, the first FN status query fails as not sent, and the export file
    // is never created.
    loopback.stop();
    const std::string path = dir.file("never.jsonl");
    auto result = run(path, ArchiveFormat::JsonLines);
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error().message().rfind("не удалось прочитать состояние ФН: ", 0), 0u);
    EXPECT_TRUE(result.error().is(kErrorNotSent)) << result.error().message();
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ArchiveTextsTest, ProgressAndSummary) {
    struct ProgressCase {
        ArchiveProgress progress;
        const char* text;
    };
    // Fields are done, total, perSecond and secondsLeft. A secondsLeft of -1 shows only the count.
    // Examples: 84.6 becomes 85 and 117 s becomes ~2 мин; 2.54 becomes 2,5; 0.25 becomes 0,3; 3900
    // s becomes ~1 ч 5 мин.
    const ProgressCase progressCases[] = {
        {{0, 10000, 0, -1}, "прочитано 0 из 10000"},
        {{120, 10000, 84.6, 117}, "прочитано 120 из 10000, 85 док./с, осталось ~2 мин"},
        {{5, 1000, 2.54, 45}, "прочитано 5 из 1000, 2,5 док./с, осталось ~45 с"},
        {{5, 100000, 0.25, 3900}, "прочитано 5 из 100000, 0,3 док./с, осталось ~1 ч 5 мин"},
        {{10, 10, 40, 0}, "прочитано 10 из 10, 40 док./с, осталось ~0 с"},
    };
    for (const ProgressCase& c : progressCases) EXPECT_EQ(progressText(c.progress), c.text);

    ArchiveExportResult stopped;
    stopped.written = 21;
    stopped.failed = 2;
    stopped.nextNumber = 24;
    stopped.lastNumber = 100;
    stopped.stoppedBy = Error("документ №24 не прочитан: нет ответа");
    // A stopped export names the next document and the last one and quotes the stopping error
    // after the counts.
    EXPECT_EQ(summaryText(stopped),
              "Записано: 21 документ; не прочитано: 2 документа (в файле — строки с ошибкой).\n"
              "Связь с ККТ прервалась, выгрузка остановлена перед документом №24 из 100: документ №24 не "
              "прочитан: нет ответа.\n");
}

}  // namespace
}  // namespace ts::app
