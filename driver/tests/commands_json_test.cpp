/*
 * Checks how driver records convert to and from nlohmann::json. FiscalInfo, RegistrationRequest,
 * ItemPosition and PaymentInfo use fixed published key names, while the other records use their
 * field names and nest inner records as objects. DateTime becomes one date-time string and byte
 * data upper-case hex. recordFromJson rejects a wrongly typed or out-of-range value with the
 * quoted, dotted path of the field, absent keys leave zero, and the plain from_json hook zeroes
 * the record instead of throwing.
 */
#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "driver/record_json.h"

namespace ts::driver {
namespace {

using nlohmann::json;

// FiscalInfo keys follow the published names rather than the field names. For example,
// SoftwareDate is written under bootVersion, and all 17 keys are written even when left unset.
TEST(RecordJsonTest, PublishedNamesAreUsed) {
    FiscalInfo info;
    info.ModelName = "Orvek";
    info.Inn = "7700";
    info.RegistrationDate = "2024-01-10";
    info.SoftwareDate = "2.4";
    info.AttributeMarked = true;
    const json j = info;
    EXPECT_EQ(j.at("modelName"), "Orvek");
    EXPECT_EQ(j.at("INN"), "7700");
    EXPECT_EQ(j.at("datetime_reg"), "2024-01-10");
    EXPECT_EQ(j.at("bootVersion"), "2.4");
    EXPECT_EQ(j.at("attribute_marked"), true);
    EXPECT_EQ(j.at("attribute_excise"), false);
    EXPECT_EQ(j.size(), 17u);

    RegistrationRequest r;
    r.IsReregistration = true;
    r.Base = "1,4";
    r.PawnShop = true;
    r.SenderEmail = "a@b";
    const json rj = r;
    EXPECT_EQ(rj.at("pawn_shop"), true);
    EXPECT_EQ(rj.at("sender_email"), "a@b");
    // RegistrationRequest writes 29 keys, and Base and IsReregistration are not among them, even
    // though both were set.
    EXPECT_EQ(rj.size(), 29u);  // the operation's two fields are never written
    EXPECT_FALSE(rj.contains("Base"));
    EXPECT_FALSE(rj.contains("IsReregistration"));

    EXPECT_EQ(json(ItemPosition{"Хлеб", 10.5, 2, 1}),
              (json{{"name", "Хлеб"}, {"price", 10.5}, {"quantity", 2.0}, {"tax", 1}}));
    EXPECT_EQ(json(PaymentInfo{2, 99.5}), (json{{"type", 2}, {"sum", 99.5}}));
}

// Nested records become nested objects under the field name, as in Ofd.Count. A DateTime becomes a
// single string with a T between date and time, and OfdBlock data becomes upper-case hex, so 0x0A,
// 0xFF gives 0AFF.
TEST(RecordJsonTest, OtherRecordsUseFieldNamesAndNest) {
    ShiftStatus s;
    s.ShiftNum = 12;
    s.State = "1";
    s.Ofd.Count = 3;
    s.Ofd.Date = "2024-03-15";
    const json j = s;
    EXPECT_EQ(j.at("ShiftNum"), 12);
    EXPECT_EQ(j.at("Ofd").at("Count"), 3);
    EXPECT_EQ(j.at("Ofd").at("Date"), "2024-03-15");
    EXPECT_EQ(json(OismSettings{"oism", 9000}), (json{{"Addr", "oism"}, {"Port", 9000}}));
    EXPECT_EQ(json(DateTime{2024, 3, 15, 9, 5, 0}), "2024-03-15T09:05:00");
    EXPECT_EQ(json(OfdBlock{{0x0A, 0xFF}, 2}), (json{{"Data", "0AFF"}, {"Length", 2}}));
}

// The largest 32-bit ModeMask must survive a round trip unchanged, and a DateTime must parse back
// from its own string form.
TEST(RecordJsonTest, RoundTrips) {
    RegData reg;
    reg.RNM = "1";
    reg.ModeMask = 4294967295u;
    reg.AutoNumTag = "77";
    auto back = recordFromJson<RegData>(json(reg));
    ASSERT_TRUE(back.ok()) << back.error().message();
    EXPECT_EQ(back.value().ModeMask, 4294967295u);
    EXPECT_EQ(back.value().AutoNumTag, "77");

    const PrinterSettings printer{"RP", 9600, 80, 1, 48, 0};
    EXPECT_EQ(json(printer).get<PrinterSettings>(), printer);

    auto when = recordFromJson<DateTime>(json("2024-03-15T09:05:00"));
    ASSERT_TRUE(when.ok());
    EXPECT_EQ(when.value(), (DateTime{2024, 3, 15, 9, 5, 0}));
}

// Each wrong kind must be reported with the field name in quotes: a string for a number, a
// fraction for an integer, a boolean for a number and a number for a string.
TEST(RecordJsonTest, WrongKindsNameTheField) {
    struct Case {
        json input;
        std::string fieldName;
    };
    const Case cases[] = {
        {json{{"name", "x"}, {"price", "10"}}, "\"price\""},
        {json{{"tax", 1.5}}, "\"tax\""},
        {json{{"quantity", true}}, "\"quantity\""},
        {json{{"name", 5}}, "\"name\""},
    };
    for (const Case& c : cases) {
        auto item = recordFromJson<ItemPosition>(c.input);
        ASSERT_FALSE(item.ok()) << c.input.dump();
        EXPECT_NE(item.error().message().find(c.fieldName), std::string::npos) << item.error().message();
    }

    // A nested field is named by its dotted path.
    auto shift = recordFromJson<ShiftStatus>(json{{"Ofd", {{"Count", "3"}}}});
    ASSERT_FALSE(shift.ok());
    EXPECT_NE(shift.error().message().find("\"Ofd.Count\""), std::string::npos);

    // 4294967296 is one past the 32-bit maximum and is refused with the field named. A negative
    // value is refused too.
    auto reg = recordFromJson<RegData>(json{{"ModeMask", 4294967296LL}});
    ASSERT_FALSE(reg.ok());
    EXPECT_NE(reg.error().message().find("\"ModeMask\""), std::string::npos);
    EXPECT_FALSE(recordFromJson<RegData>(json{{"ModeMask", -1}}).ok());

    EXPECT_FALSE(recordFromJson<PaymentInfo>(json::array()).ok());
    EXPECT_FALSE(recordFromJson<DateTime>(json("2024-13-01T00:00:00")).ok());
    EXPECT_FALSE(recordFromJson<OfdBlock>(json{{"Data", "0G"}}).ok());

    // The nlohmann hook never throws; it gives the zero record instead.
    PaymentInfo p{3, 1};
    // Given a string where a number belongs, the hook does not throw. It resets the whole record,
    // so Type drops from 3 to 0.
    EXPECT_NO_THROW(from_json(json{{"sum", "lots"}}, p));
    EXPECT_EQ(p.Type, 0);
}

// Keys that are absent are not errors; the matching fields keep their zero values. An integer JSON
// value is accepted for a floating-point field.
TEST(RecordJsonTest, AbsentKeysLeaveZero) {
    auto item = recordFromJson<ItemPosition>(json{{"name", "x"}});
    ASSERT_TRUE(item.ok());
    EXPECT_EQ(item.value().Name, "x");
    EXPECT_EQ(item.value().Price, 0);
    EXPECT_EQ(item.value().Tax, 0);
    auto pay = recordFromJson<PaymentInfo>(json{{"sum", 5}});
    ASSERT_TRUE(pay.ok());
    EXPECT_EQ(pay.value().Sum, 5.0);  // an integer is a number too
}

}  // namespace
}  // namespace ts::driver
