// The archive of a register in service, made in one go: what it holds, that
// it is the same every time, and reading it over the link document by
// document, a damaged one failing alone.
#include <pugixml.hpp>

#include <map>
#include <set>

#include "register_fixture.h"
#include "driver/text_encoding.h"
#include "sim/archive_generator.h"
#include "sim/fiscal_documents.h"
#include "testsupport/temp_dir.h"

namespace ts::sim::test {
namespace {

// One document's tags by number ("1020" → "12990") and its type.
struct Tags {
    int64_t type = 0;
    std::map<std::string, std::string> values;
    bool has(const std::string& tag) const { return values.count(tag) != 0; }
    // An absent tag reads as 0. A present tag that is not a number makes std::stoll throw.
    int64_t number(const std::string& tag) const { return has(tag) ? std::stoll(values.at(tag)) : 0; }
};

Tags tagsOf(const ArchiveDocument& doc) {
    pugi::xml_document xml;
    Tags tags;
    // A document whose XML fails to parse gives empty Tags with type 0, which the type check below
    // then reports.
    if (!xml.load_string(doc.xml.c_str())) return tags;
    const pugi::xml_node root = xml.child("DOC");
    tags.type = root.attribute("TYPE").as_llong();
    // Drops the first character of each element name, keeping the digits after it as the key.
    for (const pugi::xml_node& child : root.children()) tags.values[child.name() + 1] = child.text().get();
    return tags;
}

// A clockOffset only shifts the register's clock, which lets one test compare archives made at
// different times.
Device generated(int64_t count, int64_t clockOffset = 0) {
    Device d;
    d.state.settings = factorySettings("127.0.0.1", 7777);
    d.state.headers = emptyHeaders();
    d.state.clockOffset = clockOffset;
    generateArchive(d, count);
    return d;
}

// Joins the stored bytes in archive order, so byte equality also checks document order.
std::vector<uint8_t> wholeArchive(const RegisterState& s) {
    std::vector<uint8_t> all;
    for (const ArchiveDocument& doc : s.archive) all.insert(all.end(), doc.stored.begin(), doc.stored.end());
    return all;
}

TEST(ArchiveGenerator, HoldsExactlyTheCountRegistrationFirstTheLastFewUnsent) {
    struct Case {
        int64_t count;
        std::vector<int64_t> unsent;
    };
    // The unsent documents are the last three, or all of them when there are fewer. For example,
    // count 7 gives 5, 6, 7.
    const Case cases[] = {{1, {1}}, {2, {1, 2}}, {3, {1, 2, 3}}, {7, {5, 6, 7}}, {2000, {1998, 1999, 2000}}};
    for (const Case& c : cases) {
        const Device d = generated(c.count);
        const RegisterState& s = d.state;
        ASSERT_EQ(static_cast<int64_t>(s.archive.size()), c.count) << c.count;
        EXPECT_EQ(s.fn.lastFd, c.count);
        EXPECT_EQ(s.fn.phase, kPhaseFiscal);
        EXPECT_EQ(s.archive.front().type, kDocRegistration);
        EXPECT_EQ(s.registration.attributes.at("FD"), "1");
        EXPECT_EQ(s.unsent, c.unsent) << c.count;
        for (int64_t n = 1; n <= c.count; ++n) {
            const ArchiveDocument* doc = findDocument(s, n);
            ASSERT_NE(doc, nullptr) << n;
            EXPECT_EQ(doc->number, n);
        }
        // Numbers outside 1..count, including 0, are not found.
        EXPECT_EQ(findDocument(s, c.count + 1), nullptr);
        EXPECT_EQ(findDocument(s, 0), nullptr);
        EXPECT_TRUE(d.session.pendingPrint.empty());
        EXPECT_FALSE(s.archive.back().paper.empty()) << "a copy of the last document can be printed";
    }
}

TEST(ArchiveGenerator, DocumentsOfAShopsDaysWithConsistentSums) {
    const Device d = generated(600);
    std::set<int64_t> types, signs, paymentTags;
    std::set<std::string> cashiers;
    int64_t lastTime = 0, openShift = 0, shiftsClosed = 0;
    // Each document must start where the previous one's stored bytes end, beginning at the first
    // document's offset.
    uint64_t nextOffset = d.state.archive.front().offset;
    for (const ArchiveDocument& doc : d.state.archive) {
        const Tags t = tagsOf(doc);
        SCOPED_TRACE(doc.xml);
        ASSERT_EQ(t.type, doc.type);
        types.insert(t.type);
        for (const char* tag : {"1012", "1040", "1041", "1077", "1038", "1021"}) ASSERT_TRUE(t.has(tag)) << tag;
        EXPECT_FALSE(t.values.at("1021").empty()) << "every document names its cashier";
        cashiers.insert(t.values.at("1021"));
        EXPECT_EQ(t.number("1040"), doc.number);
        EXPECT_EQ(t.values.at("1041"), d.state.fn.serial);
        EXPECT_EQ(t.values.at("1077"), doc.fiscalSign);
        EXPECT_GE(doc.wallTime, lastTime) << "time goes forward";
        lastTime = doc.wallTime;
        EXPECT_EQ(doc.offset, nextOffset) << "documents lie one after another";
        nextOffset = doc.offset + doc.stored.size();

        // openShift follows the latest opening. Every document after registration, shift closings
        // included, must carry that shift's number.
        if (doc.type == kDocShiftOpen) openShift = t.number("1038");
        if (doc.type == kDocShiftClose) ++shiftsClosed;
        if (doc.type != kDocRegistration) {
            EXPECT_EQ(t.number("1038"), openShift);
        }
        // Only receipts and corrections carry a sign and payments.
        if (doc.type != kDocReceipt && doc.type != kDocCorrection) continue;
        signs.insert(t.number("1054"));
        int64_t paid = 0;
        for (const char* tag : {"1031", "1081", "1215", "1216", "1217"}) {
            if (!t.has(tag)) continue;
            // Whole kopecks, never roubles with a point.
            EXPECT_EQ(t.values.at(tag).find_first_not_of("0123456789"), std::string::npos) << tag;
            paid += t.number(tag);
            if (t.number(tag) > 0) paymentTags.insert(std::stoll(tag));
        }
        EXPECT_GT(t.number("1020"), 0);
        // The five payment tags must add up exactly to 1020.
        EXPECT_EQ(paid, t.number("1020")) << "the payments make the total";
    }
    // With 600 documents, every one of the five types appears at least once.
    EXPECT_EQ(types, (std::set<int64_t>{kDocRegistration, kDocShiftOpen, kDocReceipt, kDocShiftClose, kDocCorrection}));
    EXPECT_EQ(signs, (std::set<int64_t>{1, 2}));
    EXPECT_EQ(paymentTags, (std::set<int64_t>{1031, 1081, 1215, 1216, 1217}));
    EXPECT_GT(shiftsClosed, 10);
    EXPECT_GT(cashiers.size(), 1u);
    EXPECT_EQ(d.state.shift.number, openShift);
}

TEST(ArchiveGenerator, SameCountSameBytesWhateverTheClock) {
    const Device first = generated(300);
    // The second archive is made with the clock 400 days ahead.
    const Device again = generated(300, 86400 * 400);
    EXPECT_EQ(wholeArchive(first.state), wholeArchive(again.state));
    EXPECT_EQ(first.state.registration.attributes, again.state.registration.attributes);
    // All but the clock itself and the FN's validity, counted from today.
    RegisterState other = again.state;
    // These two fields are copied from the first state, so the JSON comparison ignores only them.
    other.clockOffset = first.state.clockOffset;
    other.fn.valid = first.state.fn.valid;
    EXPECT_TRUE(stateToJson(first.state) == stateToJson(other)) << "the state differs";
    // A longer archive is another shop's history, not this one cut short.
    EXPECT_NE(wholeArchive(generated(301).state).size(), wholeArchive(first.state).size());
}

TEST(ArchiveGenerator, AnArchiveReplacesTheFnsOwnAndTheRegisterWorksOnFromIt) {
    SimRegister reg;
    TS_ASSERT_OK(reg.fiscalize());
    // The five unsent documents are replaced by the archive, so the last number is 40, not 45.
    reg.addUnsentDocuments(5);
    reg.generateArchive(40);
    EXPECT_EQ(reg.state().fn.lastFd, 40);
    // The register goes on numbering after the archive.
    const std::string shift = reg.state().shift.open ? "<Do SHIFT='CLOSE'/>" : "<Do SHIFT='OPEN'/>";
    EXPECT_EQ(reg.handle(shift), kOkAnswer);
    EXPECT_EQ(reg.state().fn.lastFd, 41);
    // rfind(prefix, 0) == 0 is a starts-with test.
    EXPECT_EQ(reg.handle("<GET DOC='X:41'/>").rfind("<ANS OFFSET=", 0), 0u);
}

TEST(ArchiveGenerator, StoredBytesComeBackWithAStateFile) {
    testsupport::TempDir dir;
    RegisterOptions options;
    options.statePath = dir.file("state.json");
    std::string location;
    {
        SimRegister reg(options);
        reg.generateArchive(30);
        // The block ends the first register before a second one is built from the same state file.
        location = reg.handle("<GET DOC='X:30'/>");
    }
    SimRegister restored(options);
    TS_ASSERT_OK(restored.restore());
    EXPECT_EQ(restored.handle("<GET DOC='X:30'/>"), location);
    const RegisterState s = restored.state();
    const ArchiveDocument& last = s.archive.back();
    // The stored bytes are the Windows-1251 encoding of the document's XML.
    EXPECT_EQ(last.stored, driver::encodeCP1251(last.xml).value());
}

// A state file written by hand may number its archive with gaps: a number
// is still found where it lies, and a missing one is not taken for its neighbour.
TEST(ArchiveLookup, NumbersWithGapsAreFoundInOrder) {
    RegisterState s;
    for (int64_t n : {3, 5, 9}) {
        ArchiveDocument doc;
        doc.number = n;
        s.archive.push_back(doc);
    }
    const struct {
        int64_t number;
        bool found;
    } cases[] = {{2, false}, {3, true}, {4, false}, {5, true}, {6, false}, {9, true}, {10, false}, {-1, false}};
    for (const auto& c : cases) {
        const ArchiveDocument* doc = findDocument(s, c.number);
        EXPECT_EQ(doc != nullptr, c.found) << c.number;
        if (doc) {
            EXPECT_EQ(doc->number, c.number);
        }
    }
}

class ArchiveOverTcp : public RegisterOverTcp {};

TEST_F(ArchiveOverTcp, TheDriverReadsTheFirstAndTheLastDocument) {
    constexpr int64_t kCount = 1500;
    reg.generateArchive(kCount);
    EXPECT_EQ(dev->GetFnStatus().value().LastFD, kCount);
    const RegisterState s = reg.state();
    for (int64_t n : {int64_t{1}, kCount}) {
        auto xml = dev->GetDocumentXMLFromFN(n);
        ASSERT_TRUE(xml.ok()) << n << ": " << xml.error().message();
        std::string expected = findDocument(s, n)->xml;
        // The driver returns the XML declaring UTF-8 where the stored document declares
        // windows-1251, a 12-character name.
        expected.replace(expected.find("windows-1251"), 12, "UTF-8");
        EXPECT_EQ(xml.value(), expected);
    }
    // With the last three documents unsent, the first unsent one is 1500 - 2 = 1498.
    EXPECT_EQ(dev->GetOfdExchangeStatus().value().FirstDoc, kCount - 2);
}

TEST_F(ArchiveOverTcp, ADamagedDocumentFailsAloneUntilTheFaultIsCleared) {
    reg.generateArchive(60);
    // The first document and one among receipts; their neighbours lie next to them in the archive.
    reg.damageDocument(1);
    reg.damageDocument(31);
    for (int64_t n = 1; n <= 60; ++n) {
        auto xml = dev->GetDocumentXMLFromFN(n);
        if (n == 1 || n == 31) {
            ASSERT_FALSE(xml.ok()) << n;
            // This checks that the message starts with the archive block's hex-decoding error.
            EXPECT_EQ(xml.error().message().rfind("ошибка декодирования шестнадцатеричных данных блока архива", 0), 0u)
                << xml.error().message();
        } else {
            EXPECT_TRUE(xml.ok()) << n << ": " << xml.error().message();
        }
    }
    // After the damage is cleared, document 31 reads again over the same connection setup.
    reg.clearFaults();
    EXPECT_TRUE(dev->GetDocumentXMLFromFN(31).ok());
}

}  // namespace
}  // namespace ts::sim::test
