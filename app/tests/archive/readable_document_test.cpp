/*
 * Tests turning tagged XML documents into readable fields and text, and the tag table and value
 * formatting beneath that. kopecksOf parses a sum into a whole number of kopecks. readableValue
 * formats a value by the kind of its tag, which documentTagByTag finds in the table. readDocument
 * parses a whole document, and readableText prints it one field per line in the table's order.
 * Each test runs a table of cases or checks one sample document.
 */
#include "app/archive/readable_document.h"

#include <gtest/gtest.h>

#include "app/archive/document_tags.h"
#include "app/archive/tag_values.h"

namespace ts::app {
namespace {

// A plain whole number is already in kopecks. A point or comma needs one or two fraction digits,
// so "1234,5" gives 123450 and "0.05" gives 5, while "100." and "1.234" are refused. Surrounding
// spaces are trimmed, and a value beyond int64 range is refused.
TEST(TagValuesTest, SumsReadAsTheFnWritesThem) {
    struct Case {
        const char* text;
        std::optional<int64_t> kopecks;
    };
    const Case cases[] = {
        {"123450", 123450}, {"1234.50", 123450}, {"1234,5", 123450}, {"0.05", 5},   {"-12.30", -1230},
        {" 7 ", 7},         {"100.", std::nullopt}, {"1.234", std::nullopt}, {"", std::nullopt},
        {"12a", std::nullopt}, {"1.-5", std::nullopt}, {"99999999999999999999", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(kopecksOf(c.text), c.kopecks) << c.text;
}

// Sums print with a comma and two decimals even when the text is a bare kopeck count ("-5" gives
// "-0,05"). Dates accept a two-digit year or an ISO form and drop the seconds. Codes print as
// names only when known. Text that cannot be read as its kind comes back unchanged.
TEST(TagValuesTest, ReadableValuesByKind) {
    struct Case {
        const char* tag;
        const char* text;
        const char* readable;
    };
    const Case cases[] = {
        {"T1020", "123450", "1234,50"},
        {"T1031", "100.00", "100,00"},
        {"T1081", "-5", "-0,05"},
        {"T1081", "много", "много"},
        {"T1012", "15-03-24T09:05", "15.03.2024 09:05"},
        {"T1012", "2024-03-15T09:05:30", "15.03.2024 09:05"},
        {"T1012", "вчера", "вчера"},
        {"T1054", "2", "возврат прихода"},
        {"T1054", "9", "9"},
        {"T1055", "1", "ОСН"},
        {"T1038", "12", "12"},
        {"T1021", "Иванова", "Иванова"},
    };
    for (const Case& c : cases) {
        // The kind comes from the tag table, so a tag missing from the table stops this case
        // instead of comparing against nothing.
        const DocumentTag* tag = documentTagByTag(c.tag);
        ASSERT_NE(tag, nullptr) << c.tag;
        EXPECT_EQ(readableValue(*tag, c.text), c.readable) << c.tag << " " << c.text;
    }
}

// Each lookup by key and by tag must return that very entry, which fails if two entries share a
// key or a tag. An unknown type number gets the generic name, and the text form appends the
// number.
TEST(DocumentTagsTest, KeysAndTagsAreUnique) {
    const auto tags = documentTags();
    for (size_t i = 0; i < tags.size(); ++i) {
        EXPECT_EQ(documentTagByKey(tags[i].key), &tags[i]) << tags[i].key;
        EXPECT_EQ(documentTagByTag(tags[i].tag), &tags[i]) << tags[i].tag;
    }
    EXPECT_EQ(documentTypeName(3), "Кассовый чек");
    EXPECT_EQ(documentTypeName(99), "Документ");
    EXPECT_EQ(documentTypeText(99), "Документ 99");
}

TEST(ReadableDocumentTest, ReceiptReadsInRoublesAndDayFirstDates) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<DOC TYPE='3'><T1012>05-01-25T18:07</T1012>"
        "<T1040>17</T1040><T1041>9999078900012345</T1041><T1077>0123456789</T1077><T1054>1</T1054>"
        "<T1020>150075</T1020><T1031>50000</T1031><T1081>100075</T1081><T1021>Петрова А.</T1021>"
        "<T1999>неизвестный</T1999><T1038>4</T1038></DOC>";
    // The number comes from T1040, the date from T1012 and the sign from T1077. The whole input,
    // including its XML header, is kept byte for byte.
    auto doc = readDocument(xml);
    ASSERT_TRUE(doc.ok()) << doc.error().message();
    EXPECT_EQ(doc.value().number, 17);
    EXPECT_EQ(doc.value().type, 3);
    EXPECT_EQ(doc.value().typeName, "Кассовый чек");
    EXPECT_EQ(doc.value().dateTime, "05.01.2025 18:07");
    EXPECT_EQ(doc.value().fiscalSign, "0123456789");
    EXPECT_EQ(doc.value().xml, xml);
    // The table's order, whatever the XML's; the unknown tag stays in the XML only.
    EXPECT_EQ(readableText(doc.value()),
              "Документ №17 — Кассовый чек\n"
              "Дата и время: 05.01.2025 18:07\n"
              "Номер ФД: 17\n"
              "ФН: 9999078900012345\n"
              "ФП: 0123456789\n"
              "Смена: 4\n"
              "Признак расчёта: приход\n"
              "Итог: 1500,75\n"
              "Наличными: 500,00\n"
              "Безналичными: 1000,75\n"
              "Кассир: Петрова А.\n");
}

// Empty input, an unclosed element, a TYPE that is not a number and plain text all fail with the
// same message prefix. An unknown but numeric type still parses and prints only the fields it has.
TEST(ReadableDocumentTest, WhatIsNoDocumentIsRefused) {
    const char* cases[] = {"", "<DOC TYPE='3'><T1012>", "<DOC TYPE='чек'/>", "просто текст"};
    for (const char* xml : cases) {
        auto doc = readDocument(xml);
        ASSERT_FALSE(doc.ok()) << xml;
        EXPECT_EQ(doc.error().message().rfind("документ не разобран: ", 0), 0u) << doc.error().message();
    }
    auto unknown = readDocument("<DOC TYPE='77'><T1040>3</T1040></DOC>");
    ASSERT_TRUE(unknown.ok());
    EXPECT_EQ(readableText(unknown.value()), "Документ №3 — Документ 77\nНомер ФД: 3\n");
}

}  // namespace
}  // namespace ts::app
