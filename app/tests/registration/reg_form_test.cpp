// The registration form without a window: the tables, reading into the form,
// the request, the checks, the reasons dialog and the RNM dialog's logic.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "app/registration/html_entities.h"
#include "app/registration/reasons.h"
#include "app/registration/reg_form_checks.h"
#include "app/registration/reg_tables.h"
#include "app/registration/reg_view_model.h"
#include "app/registration/rnm_form.h"

namespace ts::app {
namespace {

// The set mode flags of a model by caption.
std::set<std::string> setModes(const RegViewModel& m) {
    // Each modeFlags row holds a member pointer into RegViewModel and a caption; the result is the
    // set of captions whose flag is true.
    std::set<std::string> out;
    for (const ModeFlag& f : modeFlags()) {
        if (m.*f.field) out.insert(f.caption);
    }
    return out;
}

TEST(RegTables, EveryModeBitMapsToItsFlag) {
    struct Case {
        ModeMaskKind mask;
        int bit;
        const char* caption;
    } cases[] = {
        {ModeMaskKind::Mode, 0, "Шифрование данных"},   {ModeMaskKind::Mode, 1, "Автономный режим"},
        {ModeMaskKind::Mode, 3, "Расчеты за услуги"},   {ModeMaskKind::Mode, 4, "Только БСО"},
        {ModeMaskKind::Mode, 5, "Расчеты в Интернет"},  {ModeMaskKind::Mode, 6, "Общепит"},
        {ModeMaskKind::Mode, 7, "Оптовая торговля"},    {ModeMaskKind::ExtMode, 0, "Подакцизные товары"},
        {ModeMaskKind::ExtMode, 1, "Проведение азартных игр"}, {ModeMaskKind::ExtMode, 2, "Проведение лотерей"},
        {ModeMaskKind::ExtMode, 3, "Принтер в автомате"}, {ModeMaskKind::ExtMode, 4, "Маркированные товары"},
        {ModeMaskKind::ExtMode, 5, "Ломбард"},          {ModeMaskKind::ExtMode, 6, "Страхование"},
        {ModeMaskKind::ExtMode, 7, "Вендинг"},
    };
    // Fifteen flags: the seven listed mode bits (bit 2 has none) plus all eight extended bits.
    ASSERT_EQ(modeFlags().size(), 15u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        RegViewModel m;
        // Each case sets one bit in one mask and zero in the other, and expects exactly that one
        // caption.
        const uint32_t bit = 1u << c.bit;
        applyModeMasks(m, c.mask == ModeMaskKind::Mode ? bit : 0, c.mask == ModeMaskKind::ExtMode ? bit : 0);
        EXPECT_EQ(setModes(m), std::set<std::string>{c.caption});
    }
}

TEST(RegTables, MasksOverwriteEveryFlagAndIgnoreUnlistedBits) {
    RegViewModel m;
    // Bit 2 (the 4) and every bit above 7 map to no flag, so nothing is set.
    applyModeMasks(m, 4 | 0xFFFFFF00u, 0xFFFFFF00u);  // bit 2 and the high bits mean nothing
    EXPECT_TRUE(setModes(m).empty());

    // 0xFF in both masks sets all fifteen flags.
    applyModeMasks(m, 0xFF, 0xFF);
    EXPECT_EQ(setModes(m).size(), 15u);
    // Extended mask 32 has only bit 5 set: the seven mode captions plus "Ломбард" remain, so every
    // earlier extended flag was overwritten, not kept.
    applyModeMasks(m, 0xFF, 32);
    std::set<std::string> expected = {"Шифрование данных", "Автономный режим", "Расчеты за услуги", "Только БСО",
                                      "Расчеты в Интернет", "Общепит", "Оптовая торговля", "Ломбард"};
    EXPECT_EQ(setModes(m), expected);
    applyModeMasks(m, 0, 0);
    EXPECT_TRUE(setModes(m).empty());
}

TEST(RegTables, TaxCodesReadAndWriteTheSameFlags) {
    struct Case {
        std::string read;     // TaxSystems as the device gives it
        std::string written;  // what the request carries back
    } cases[] = {
        {" 1 , 4,x,12", "1,4"},
        {"", ""},
        {"5,4,3,2,1,0", "0,1,2,3,4,5"},
        {"3", "3"},  // no check box, yet it goes back
        {"0,,0", "0"},
        {"01, 2 ", "2"},
    };
    // Reading trims spaces and skips empty entries, non-numbers, "01" and 12. Duplicates collapse
    // and output is ascending, so "5,4,3,2,1,0" comes back as "0,1,2,3,4,5".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        RegViewModel m;
        m.TaxPat = true;  // cleared by any reading
        applyTaxSystems(m, c.read);
        EXPECT_EQ(taxSystemCodes(m), c.written);
        // The request carries the same string as taxSystemCodes.
        EXPECT_EQ(fillRequestFromModel(m, false).TaxSystems, c.written);
    }
}

TEST(RegTables, TaxBaseChoicesSkipCodeThree) {
    // Code 3 is not among the choices, though a reading with TaxBase "3" is still kept as read, as
    // the fill test below shows.
    const std::vector<NV> rows = taxBaseChoices();
    std::vector<std::pair<std::string, std::string>> seen;
    for (const NV& r : rows) seen.emplace_back(r.Name, r.Code);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"", ""}, {"ОСН", "0"}, {"УСН доход", "1"}, {"УСН доход - расход", "2"}, {"ЕСХН", "4"}, {"Патент", "5"}};
    EXPECT_EQ(seen, expected);
}

driver::RegData sampleReading() {
    // Mode mask 0x09 has bits 0 and 3, giving "Шифрование данных" and "Расчеты за услуги".
    // Extended 0x10 is bit 4, "Маркированные товары". The names carry HTML references.
    driver::RegData d;
    d.RNM = "0000000001010498";
    d.Inn = "1234567890";
    d.OrgName = "ООО &quot;Ромашка&quot;";
    d.Address = "ул. &quot;Ленина&quot;";
    d.Place = "Место";
    d.EmailSender = "kkt@example.ru";
    d.Site = "www.nalog.gov.ru";
    d.OfdInn = "7704358518";
    d.OfdName = "ООО &quot;Такском&quot; &amp; &#171;Ко&#x00BB;";
    d.ModeMask = 0x09;
    d.ExtModeMask = 0x10;
    d.TaxSystems = "0,3";
    d.TaxBase = "3";
    d.FnSerial = "not copied";
    return d;
}

TEST(RegViewModelFill, ReadingFillsTheFormAndLeavesItsOwnFields) {
    RegViewModel m;
    // These fields are not in the reading and must survive the fill; ModeVending is not kept,
    // because the masks overwrite every flag.
    m.FFD = "2";
    m.AutomatNumber = "77";
    m.Reasons = "1,4";
    m.FnNumber = "7281";
    m.ModeVending = true;
    fillModelFromRegistration(m, sampleReading());

    EXPECT_EQ(m.RNM, "0000000001010498");
    EXPECT_EQ(m.INN, "1234567890");
    EXPECT_EQ(m.Email, "kkt@example.ru");
    EXPECT_EQ(m.Site, "www.nalog.gov.ru");
    EXPECT_EQ(m.OFDINN, "7704358518");
    // Only the OFD name has its references decoded.
    EXPECT_EQ(m.OFDName, "ООО \"Такском\" & «Ко»");
    EXPECT_EQ(m.OrgName, "ООО &quot;Ромашка&quot;");
    EXPECT_EQ(m.Address, "ул. &quot;Ленина&quot;");
    EXPECT_EQ(setModes(m), (std::set<std::string>{"Шифрование данных", "Расчеты за услуги", "Маркированные товары"}));
    // TaxSystems "0,3" sets these two flags.
    EXPECT_TRUE(m.TaxOSN && m.TaxENVD);
    EXPECT_EQ(m.TaxSystemBase, "3");
    EXPECT_EQ(m.FFD, "2");
    EXPECT_EQ(m.AutomatNumber, "77");
    EXPECT_EQ(m.Reasons, "1,4");
    EXPECT_EQ(m.FnNumber, "7281");
}

TEST(RegViewModelFill, FnFieldsFromTheStatusOrItsFailure) {
    RegViewModel m;
    driver::FnStatus fn;
    fn.Serial = "7281440500123456";
    fn.Phase = "0x03";
    fn.Valid = "2027-03-15";
    // A status read fills all FN fields and returns true; phase 0x03 gets its text and green.
    EXPECT_TRUE(fillModelFnStatus(m, fn));
    EXPECT_EQ(m.FnNumber, "7281440500123456");
    EXPECT_EQ(m.FnPhase, "0x03");
    EXPECT_EQ(m.FnPhaseText, "Боевой режим");
    EXPECT_EQ(m.FnPhaseColor, (Rgb{0, 128, 0}));
    EXPECT_EQ(m.FnValidDate, "2027-03-15");

    // On an error, the function returns false, shows "Ошибка чтения" and dashes, and keeps the
    // previous phase code and colour.
    EXPECT_FALSE(fillModelFnStatus(m, Error("нет ответа")));
    EXPECT_EQ(m.FnNumber, "Ошибка чтения");
    EXPECT_EQ(m.FnPhaseText, "—");
    EXPECT_EQ(m.FnValidDate, "—");
    EXPECT_EQ(m.FnPhase, "0x03");
    EXPECT_EQ(m.FnPhaseColor, (Rgb{0, 128, 0}));
}

TEST(RegViewModelFill, RequestCarriesTheFormAsTyped) {
    RegViewModel m;
    fillModelFromRegistration(m, sampleReading());
    m.OrgName = "  ООО Лютик ";
    m.FFD = "";
    m.AutomatNumber = "77";
    m.Reasons = "4";
    m.ModeAutomat = m.ModeVending = true;
    // The flag marks a re-registration. The test expects AutomatNumber empty, untrimmed OrgName,
    // and empty FfdVer for an empty FFD.
    const driver::RegistrationRequest r = fillRequestFromModel(m, true);
    EXPECT_TRUE(r.IsReregistration);
    EXPECT_FALSE(fillRequestFromModel(m, false).IsReregistration);
    EXPECT_EQ(r.Base, "");
    EXPECT_EQ(r.RNM, m.RNM);
    EXPECT_EQ(r.Inn, m.INN);
    EXPECT_EQ(r.FfdVer, "");
    EXPECT_EQ(r.TaxSystems, "0,3");
    EXPECT_EQ(r.TaxSystemBase, "3");
    EXPECT_EQ(r.AutomatNumber, "");
    EXPECT_EQ(r.OrgName, "  ООО Лютик ");
    EXPECT_EQ(r.Address, m.Address);
    EXPECT_EQ(r.Place, m.Place);
    EXPECT_EQ(r.OfdName, m.OFDName);
    EXPECT_EQ(r.OfdInn, m.OFDINN);
    EXPECT_EQ(r.FnsSite, m.Site);
    EXPECT_EQ(r.SenderEmail, m.Email);

    // Every mode flag reaches its own request field and no other.
    for (const ModeFlag& f : modeFlags()) {
        SCOPED_TRACE(f.caption);
        RegViewModel one;
        // Member pointers tie each model flag to its request field; exactly one request flag may
        // be set, and AutomatMode stays false for every single flag.
        one.*f.field = true;
        const driver::RegistrationRequest req = fillRequestFromModel(one, false);
        EXPECT_TRUE(req.*f.requestField);
        int set = 0;
        for (const ModeFlag& g : modeFlags()) set += req.*g.requestField;
        EXPECT_EQ(set, 1);
        EXPECT_FALSE(req.AutomatMode);
    }
}

// One row of the texts' table serves the line edit, the reading and the
// request: a row that names another row's field, either way, shows here.
TEST(RegViewModelFill, EveryTextHasItsOwnFieldBothWays) {
    const auto texts = formTextFields();
    // Each row gets a marker with its own index, so a row wired to another row's field shows up as
    // a wrong number.
    const auto marker = [](size_t i) { return "text " + std::to_string(i); };
    driver::RegData data;
    RegViewModel typed;
    for (size_t i = 0; i < texts.size(); ++i) {
        // reading is null for fields the device reading does not supply; those are only checked on
        // the request side.
        if (texts[i].reading != nullptr) data.*texts[i].reading = marker(i);
        typed.*texts[i].field = marker(i);
    }
    RegViewModel read;
    fillModelFromRegistration(read, data);
    const driver::RegistrationRequest request = fillRequestFromModel(typed, false);
    for (size_t i = 0; i < texts.size(); ++i) {
        SCOPED_TRACE(texts[i].caption != nullptr ? texts[i].caption : marker(i));
        if (texts[i].reading != nullptr) {
            EXPECT_EQ(read.*texts[i].field, marker(i));
        }
        if (texts[i].request != nullptr) {
            EXPECT_EQ(request.*texts[i].request, marker(i));
        }
    }
}

// Checks run in order: INN, name, address, place. Whitespace-only counts as empty, and full-width
// digits are not digits.
TEST(RegFormChecks, FirstFailingCheckIsReported) {
    const std::string innText = "ИНН должен состоять только из цифр и иметь длину 10 или 12 символов.";
    const std::string nameText = "Поле 'Наименование' обязательно для заполнения.";
    struct Case {
        const char* name;
        std::function<void(RegViewModel&)> change;
        std::string error;
    } cases[] = {
        {"complete", [](RegViewModel&) {}, ""},
        {"INN of 12 digits", [](RegViewModel& m) { m.INN = "123456789012"; }, ""},
        {"INN of 11 digits", [](RegViewModel& m) { m.INN = "12345678901"; }, innText},
        {"INN with a trailing space", [](RegViewModel& m) { m.INN = "1234567890 "; }, innText},
        {"INN with a letter", [](RegViewModel& m) { m.INN = "12345678A0"; }, innText},
        {"INN of full-width digits", [](RegViewModel& m) { m.INN = "１２３４５"; }, innText},
        {"INN before the name", [](RegViewModel& m) { m.INN = ""; m.OrgName = ""; }, innText},
        {"name of spaces", [](RegViewModel& m) { m.OrgName = " \t "; }, nameText},
        {"name before the address", [](RegViewModel& m) { m.OrgName = ""; m.Address = ""; }, nameText},
        {"address", [](RegViewModel& m) { m.Address = " "; }, "Поле 'Адрес расчетов' обязательно для заполнения."},
        {"place", [](RegViewModel& m) { m.Place = ""; }, "Поле 'Место расчетов' обязательно для заполнения."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RegViewModel m;
        m.INN = "1234567890";
        m.OrgName = "ООО Ромашка";
        m.Address = "г. Москва";
        m.Place = "Магазин";
        c.change(m);
        EXPECT_EQ(checkRegistrationForm(m).message(), c.error);
    }
}

TEST(RegFormChecks, ReasonsAreCheckedBeforeTheForm) {
    struct Case {
        std::string reasons;
        std::vector<int64_t> codes;
        std::string error;
    } cases[] = {
        {"1,4", {1, 4}, ""},
        {" 22 ,1 ", {22, 1}, ""},
        {"+4,-3,99", {4, -3, 99}, ""},
        {"", {}, "Не выбраны причины перерегистрации"},
        {"1,,4", {}, "Некорректный формат причин"},
        {"1,", {}, "Некорректный формат причин"},
        {"1;4", {}, "Некорректный формат причин"},
        {"0x4", {}, "Некорректный формат причин"},
        {"99999999999999999999", {}, "Некорректный формат причин"},
        {"+", {}, "Некорректный формат причин"},
    };
    // Reasons are comma-separated and trimmed, with an optional sign and no range check. Empty
    // entries, other separators, hex, overflow and a lone sign are rejected.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reasons);
        auto codes = parseReasons(c.reasons);
        if (c.error.empty()) {
            ASSERT_TRUE(codes.ok()) << codes.error().message();
            EXPECT_EQ(codes.value(), c.codes);
        } else {
            EXPECT_EQ(codes.error().message(), c.error);
        }
    }

    // checkReregistrationForm checks the reasons before the form, so the reasons error wins over
    // the INN error.
    RegViewModel m;  // INN empty: the form check would fail too
    EXPECT_EQ(checkReregistrationForm(m).error().message(), "Не выбраны причины перерегистрации");
    m.Reasons = "1,x";
    EXPECT_EQ(checkReregistrationForm(m).error().message(), "Некорректный формат причин");
    m.Reasons = "1, 4";
    EXPECT_EQ(checkReregistrationForm(m).error().message(),
              "ИНН должен состоять только из цифр и иметь длину 10 или 12 символов.");
    m.INN = "1234567890";
    m.OrgName = m.Address = m.Place = "x";
    EXPECT_EQ(checkReregistrationForm(m).value(), (std::vector<int64_t>{1, 4}));
}

TEST(ReasonsDialog, ListCodesAreTheNumbersOfTheCaptions) {
    std::vector<int64_t> codes;
    for (const ReasonRow& r : reasonRows()) codes.push_back(r.code);
    // The codes skip 16, 17 and 23 to 31; the last of the 21 rows is 32.
    const std::vector<int64_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 18, 19, 20, 21, 22, 32};
    EXPECT_EQ(codes, expected);
    EXPECT_EQ(reasonRows()[0].text, "1 - Замена ФН");
    EXPECT_EQ(reasonRows()[20].text, "32 - Иные причины");
}

TEST(ReasonsDialog, PreselectionAndResult) {
    struct Case {
        std::string current;
        std::vector<int64_t> checked;  // codes of the pre-checked rows
        std::string afterOk;           // the result of "OK" without changes
    } cases[] = {
        {" 22 , 1 ", {1, 22}, "1,22"},
        {"99,x,4", {4}, "4"},
        {"-1,+3", {3}, "3"},
        {"16,17,23", {}, ""},
        {"", {}, ""},
        {"32,32", {32}, "32"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        // Codes not in the list, signed or malformed entries, and duplicates select nothing extra;
        // the OK result lists checked codes in list order.
        const std::vector<bool> checks = preselectReasons(c.current);
        ASSERT_EQ(checks.size(), reasonRows().size());
        std::vector<int64_t> checked;
        for (size_t i = 0; i < checks.size(); ++i) {
            if (checks[i]) checked.push_back(reasonRows()[i].code);
        }
        EXPECT_EQ(checked, c.checked);
        EXPECT_EQ(reasonsFromChecks(checks), c.afterOk);
    }
    std::vector<bool> all(reasonRows().size(), true);
    EXPECT_EQ(reasonsFromChecks(all), "1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,18,19,20,21,22,32");
}

TEST(RnmDialog, InnCheckAndGeneration) {
    // innForRnm trims the input and checks only the length, so letters pass.
    const std::string innError = "Для расчета РНМ заполните корректный ИНН пользователя (10 или 12 цифр).";
    struct InnCase {
        std::string form, inn, error;
    } inns[] = {
        {" 1234567890 ", "1234567890", ""},
        {"12345678AB", "12345678AB", ""},  // only the length counts here
        {"123456789012", "123456789012", ""},
        {"123456789", "", innError},
        {"", "", innError},
    };
    for (const InnCase& c : inns) {
        SCOPED_TRACE(c.form);
        auto inn = innForRnm(c.form);
        EXPECT_EQ(inn.ok() ? inn.value() : inn.error().message(), c.error.empty() ? c.inn : c.error);
    }

    struct GenCase {
        std::string serial, order, inn, result;
    } gens[] = {
        {"12345", "1", "1234567890", "0000000001047981"},
        {"00000000000000000001", "1", "123456789012", "0000000001045587"},
        {"0493001234", "1", "1234567890", "0000000001010498"},
        {"", "1", "1234567890", "Введите заводской номер"},
    };
    // The expected RNMs are fixed values; serial "0493001234" gives the RNM of sampleReading, and
    // an empty serial is refused.
    for (const GenCase& c : gens) {
        auto rnm = generateRnm(c.serial, c.order, c.inn);
        EXPECT_EQ(rnm.ok() ? rnm.value() : rnm.error().message(), c.result) << c.serial;
    }
}

TEST(HtmlEntities, NamedAndNumericReferences) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"ООО &quot;Такском&quot;", "ООО \"Такском\""},
        {"A &amp; B &lt;&gt; &apos;", "A & B <> '"},
        {"&#34;&#x22;&#X22;&#171;&raquo;", "\"\"\"«»"},
        {"&#1058;&#x43a;", "Тк"},
        {"&unknown; & &amp &#; &#x; &#12a;", "&unknown; & &amp &#; &#x; &#12a;"},
        {"&#0;&#xD800;&#x110000;", "\uFFFD\uFFFD\uFFFD"},
        {"&&amp;;", "&&;"},
        {"", ""},
    };
    // Named, decimal and hex references decode. Unknown or malformed ones stay literal. Code point
    // 0, surrogates and values above 0x10FFFF become U+FFFD. In "&&amp;;", the scan moves past the
    // lone first "&".
    for (const Case& c : cases) EXPECT_EQ(decodeHtmlEntities(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace ts::app
