// The registration tab's fiscal operations through the real driver against
// the simulated register on a loopback port.
#include "app/fiscal/fiscal_operations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <regex>

#include "app/registration/reg_view_model.h"
#include "driver/rnm.h"
#include "driver/orvek_driver.h"
#include "testsupport/loopback_register.h"
#include "testsupport/sample_registration.h"

namespace ts::app {
namespace {

// "Ошибка ККТ #20: ..." starts with this for code 20.
std::string deviceError(int code) { return "Ошибка ККТ #" + std::to_string(code) + ":"; }

// The form as an engineer fills it for the simulator.
RegViewModel filledForm() {
    // Every field the registration needs, filled so the simulator accepts it and the report's
    // lines can be checked against it.
    RegViewModel m;
    m.INN = testsupport::kSampleInn;
    // The RNM comes from the sample registration so it agrees with the INN; an RNM computed from
    // other arguments is refused with code 103, as the last part of
    // FailuresAreShownInTheOperationsOwnBox shows.
    m.RNM = testsupport::sampleRegistration().RNM;
    m.OrgName = "ООО \"Ромашка\"";
    m.Address = "г. Москва, ул. Ленина, д. 1";
    m.Place = "Магазин";
    m.Email = "kkt@example.ru";
    m.Site = "www.nalog.gov.ru";
    m.OFDName = "ОФД-Я";
    m.OFDINN = "7704358518";
    // Both flags on give the report's "ОСН, УСН доход" line; the base system "1" gives "Базовая
    // система налогообложения: 1".
    m.TaxOSN = m.TaxUSN = true;
    m.TaxSystemBase = "1";
    // Each mode on shows as 1 in the report's "Услуги" and "Маркировка товаров" lines.
    m.ModeService = m.ModeMarking = true;
    return m;
}

// Runs the real driver against the loopback register; reg and rewriteAnswers reach the simulator
// behind it.
class RegOperations : public testsupport::LoopbackRegisterTest {
public:
    // A refusal is final only after the link's answer time-out: kept short.
    RegOperations() : LoopbackRegisterTest({}, 2000) {}
    using LoopbackRegisterTest::dev;  // the cases' table reaches it

    // Goes through the same form-to-request conversion the tab uses, so the tests also cover
    // fillRequestFromModel.
    driver::RegistrationRequest request(bool reregistration = false) {
        return fillRequestFromModel(filledForm(), reregistration);
    }
    // Counts the print commands the loopback saw, so a test can tell whether the program printed
    // anything.
    int printCommands() const { return static_cast<int>(loopback.count("<PRINT/>")); }
    // An ASSERT here returns only from this helper; gtest still marks the test as failed.
    void registerDevice() {
        const RegistrationOutcome done = runRegistration(*dev, request());
        ASSERT_FALSE(done.Failure) << done.Failure->Err.message();
    }

    // Rewrites the register's answer to each command, until given nullptr.
    using Rewrite = std::function<std::string(const std::string& command, std::string answer)>;
    // The command is always executed first and only its answer is replaced, so the register's
    // state changes as usual even when the driver reads a made-up answer.
    void rewriteAnswers(Rewrite rewrite) {
        // A null rewrite clears the twist, so later commands get the register's own answers again.
        if (!rewrite) return loopback.setTwist(nullptr);
        loopback.setTwist([rewrite = std::move(rewrite)](const std::string& command,
                                                         const testsupport::LoopbackRegister::Execute& execute) {
            return rewrite(command, execute());
        });
    }

    // The loopback's register itself, so each test can reset it, inject faults into it and read
    // its archive.
    sim::SimRegister& reg = loopback.reg;
};

TEST_F(RegOperations, RegistrationEndsInItsReport) {
    const RegistrationOutcome done = runRegistration(*dev, request());
    ASSERT_FALSE(done.Failure) << done.Failure->Err.message();
    ASSERT_TRUE(done.Response);
    // A freshly reset FN holds no document yet, so the registration is number 1.
    EXPECT_EQ(done.Response->FdNumber, "1");
    EXPECT_EQ(dev->GetCashier().value().Name, kRegistrationCashier);
    // Phase "3" is the FN after registration; the form test shows it as "Боевой режим".
    EXPECT_EQ(dev->GetFnStatus().value().Phase, "3");
    // The program had the registration report printed.
    EXPECT_EQ(printCommands(), 1);
    ASSERT_TRUE(done.Report);
    EXPECT_EQ(done.Report->Kind, kReportRegistration);
    EXPECT_EQ(done.Report->Title, "Отчет о регистрации");
    EXPECT_EQ(done.Report->Text, "");
    const auto& data = std::get<driver::RegData>(done.Report->Data);
    // The report takes the printer serial from the register, which here is the default identity's
    // serial.
    EXPECT_EQ(data.PrinterSerial, sim::Identity{}.serial);
    EXPECT_EQ(data.FnSerial, reg.state().fn.serial);
    EXPECT_EQ(data.FnEdition, reg.state().fn.edition);
    EXPECT_EQ(data.FpNumber, done.Response->FpNumber);

    auto text = buildFormattedReportText(*done.Report);
    ASSERT_TRUE(text.ok()) << text.error().message();
    const std::string rnm = filledForm().RNM;
    // The report prints the RNM in groups of four digits: characters 0–3, 4–7, 8–11 and the rest,
    // joined by spaces.
    const std::string grouped = rnm.substr(0, 4) + " " + rnm.substr(4, 4) + " " + rnm.substr(8, 4) + " " + rnm.substr(12);
    for (const std::string& line : std::vector<std::string>{
             "ЗН ФР                          : " + sim::Identity{}.serial,
             "Номер ФД                       : 1",
             "РНМ                            : " + grouped,
             "Наименование организации       : ООО \"Ромашка\"",
             "Версия ФФД                     : 1.2",
             "Системы налогообложения (СНО)  : ОСН, УСН доход",
             "Базовая система налогообложения: 1",
             "Коды причин регистрации        : 0",
             "Услуги                         : 1",
             "Маркировка товаров             : 1",
         }) {
        // Each line must be followed by a newline, so a line that is only the start of a longer
        // one does not match.
        EXPECT_NE(text.value().find(line + "\n"), std::string::npos) << line << "\n" << text.value();
    }
    // The date comes from the register's clock, so only its shape is checked: dd.mm.yyyy hh:mm.
    EXPECT_TRUE(std::regex_search(text.value(), std::regex("Дата и время регистрации       : \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d\n")))
        << text.value();
}

TEST_F(RegOperations, ReregistrationReportsTheReadBackDocument) {
    registerDevice();
    RegViewModel form = filledForm();
    form.OrgName = "ООО Лютик";
    // The reason codes {3, 4} come back in the read-back data as Base "3,4".
    const RegistrationOutcome done = runReregistration(*dev, fillRequestFromModel(form, true), {3, 4});
    ASSERT_FALSE(done.Failure) << done.Failure->Err.message();
    ASSERT_TRUE(done.Report);
    EXPECT_EQ(done.Report->Title, "Отчет о перерегистрации");
    const auto& data = std::get<driver::RegData>(done.Report->Data);
    // Document 2, since registerDevice made document 1 on the same FN.
    EXPECT_EQ(data.FdNumber, "2");
    EXPECT_EQ(data.Base, "3,4");
    EXPECT_EQ(data.OrgName, "ООО Лютик");
}

// The FN's document is the proof: the report shows its number and sign
// whatever the answer named, and an answer naming another is told.
TEST_F(RegOperations, TheFnsNumbersOverrideTheAnswerAndTheReadBack) {
    // Each case makes the REG answer lie in a different way, while the FN still makes document 1
    // with its own fiscal sign.
    struct Case {
        const char* name;
        std::string answer;  // the register's answer to the REG command
        bool warned;         // the answer named another document
    } cases[] = {
        {"empty fiscal sign", "<ANS FD='1' T1077=''/>", false},
        {"other numbers", "<ANS FD='77' T1077='1234'/>", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset for each case, so the registration is always document 1 on a new FN.
        reg.handle("<MAKE FISCAL='RESET'/>");
        rewriteAnswers([&](const std::string& command, std::string answer) {
            // Only the REG answer is swapped; every other command, including the document reads,
            // gets the register's true answer.
            return command.rfind("<REG", 0) == 0 ? c.answer : answer;
        });
        const RegistrationOutcome done = runRegistration(*dev, request());
        rewriteAnswers(nullptr);
        ASSERT_TRUE(done.Report);
        // The last archive entry is the document the registration actually made, the source of
        // truth for the expected sign.
        const sim::ArchiveDocument doc = reg.state().archive.back();
        const auto& data = std::get<driver::RegData>(done.Report->Data);
        EXPECT_EQ(data.FdNumber, "1");
        EXPECT_EQ(data.FpNumber, doc.fiscalSign);
        // An answer naming FD 77 and FP 1234 draws this warning; an answer with the right number
        // and an empty sign draws none.
        const std::vector<std::string> warned = {"ККТ ответила ФД 77, ФП 1234, а в ФН документ № 1 с ФП " +
                                                 doc.fiscalSign + "; показан документ ФН"};
        EXPECT_EQ(done.Warnings, c.warned ? warned : std::vector<std::string>{});
    }
}

// The report is the registration's whatever the last document says; a type
// of another kind, or one that cannot be read, is a warning beside it.
TEST_F(RegOperations, LastDocumentTypeChoosesTheReportsTitle) {
    // Each case gives the last document's type read back after the registration, and the title and
    // warnings it must lead to.
    struct Case {
        const char* typeAnswer;  // the answer to GET DOC='0'; empty: an error
        const char* title;
        std::vector<std::string> warnings;
    } cases[] = {
        {"<ANS TYPE='11'/>", "Отчет о перерегистрации", {}},
        {"<ANS TYPE='6'/>", "Отчет о регистрации",
         {"последний документ ФН имеет тип 6 вместо 1; отчёт построен по данным ККТ"}},
        {"<ANS TYPE='3'/>", "Отчет о регистрации",
         {"последний документ ФН имеет тип 3 вместо 1; отчёт построен по данным ККТ"}},
        {"", "Отчет о регистрации",
         {"тип последнего документа ФН прочитать не удалось: Ошибка ККТ #1: неизвестная операция"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typeAnswer);
        reg.handle("<MAKE FISCAL='RESET'/>");
        // Only GET DOC='0' is rewritten; the registration itself runs and is made on the register.
        rewriteAnswers([&](const std::string& command, std::string answer) {
            if (command != "<GET DOC='0'/>") return answer;
            // An empty typeAnswer becomes error 1, which the warning shows as "Ошибка ККТ #1:
            // неизвестная операция".
            return std::string(*c.typeAnswer ? c.typeAnswer : "<ERROR No='1'/>");
        });
        const RegistrationOutcome done = runRegistration(*dev, request());
        rewriteAnswers(nullptr);
        // A wrong or unreadable type only warns: the registration still counts as made and still
        // has its report.
        EXPECT_FALSE(done.Failure);
        EXPECT_TRUE(done.Response);
        ASSERT_TRUE(done.Report);
        EXPECT_EQ(done.Report->Kind, kReportRegistration);
        EXPECT_EQ(done.Report->Title, c.title);
        EXPECT_EQ(done.Warnings, c.warnings);
    }
    // Type 1 maps to the registration report, 6 to the FN closing report, and 0 to an unknown
    // report with an empty kind.
    EXPECT_EQ(reportChoiceForDocument(1).Title, "Отчет о регистрации");
    EXPECT_EQ(reportChoiceForDocument(6).Kind, kReportCloseFn);
    EXPECT_EQ(reportChoiceForDocument(6).Title, "Отчет о закрытии фискального архива");
    EXPECT_EQ(reportChoiceForDocument(0).Kind, "");
    EXPECT_EQ(reportChoiceForDocument(0).Title, "Неизвестный отчет");
}

TEST_F(RegOperations, FnReplacementPutsInANewFnWithoutAReport) {
    registerDevice();
    // The serial read before the replacement, so the test can tell that a new FN came in.
    const std::string oldFn = dev->GetFnStatus().value().Serial;
    const int printed = printCommands();
    const RegistrationOutcome done = runFnReplacement(*dev, request());
    ASSERT_FALSE(done.Failure) << done.Failure->Err.message();
    ASSERT_TRUE(done.Response);
    EXPECT_FALSE(done.Report);
    EXPECT_NE(dev->GetFnStatus().value().Serial, oldFn);
    // Base "1" is what the replacement's request gives, with no re-registration codes.
    EXPECT_EQ(dev->GetRegistrationData().value().Base, "1");
    // The new FN starts its own numbering, so the replacement is FD 1 again.
    EXPECT_EQ(fnReplacedText(*done.Response), "ФН заменен!\nФД: 1\nФП: " + done.Response->FpNumber);
    // An empty response still gives all three lines, with blank values.
    EXPECT_EQ(fnReplacedText({}), "ФН заменен!\nФД: \nФП: ");
    // Nothing is printed by the program.
    EXPECT_EQ(printCommands(), printed);
}

TEST_F(RegOperations, FailuresAreShownInTheOperationsOwnBox) {
    using Run = std::function<RegistrationOutcome(RegOperations&)>;
    // Each run takes the fixture so it reaches the driver and builds its request the same way the
    // tab does.
    const Run registration = [](RegOperations& t) { return runRegistration(*t.dev, t.request()); };
    const Run reregistration = [](RegOperations& t) { return runReregistration(*t.dev, t.request(true), {4}); };
    const Run replacement = [](RegOperations& t) { return runFnReplacement(*t.dev, t.request()); };
    struct Case {
        const char* name;
        bool registered;      // registered before the operation
        // A command prefix: every command starting with it is refused.
        const char* refused;  // commands the register refuses with code 9
        Run run;
        const char* title;
        int code;
        bool documentMade;
    } cases[] = {
        {"cashier before registration", false, "<SET CASHIER", registration, "Ошибка регистрации", 9, false},
        {"cashier before re-registration", true, "<SET CASHIER", reregistration, "Ошибка перерегистрации", 9, false},
        {"cashier before replacement", true, "<SET CASHIER", replacement, "Ошибка замены ФН", 9, false},
        {"registration refused", false, "<REG", registration, "Ошибка регистрации", 9, false},
        {"re-registration refused", true, "<REG", reregistration, "Ошибка перерегистрации", 9, false},
        {"replacement refused", true, "<REG", replacement, "Ошибка замены ФН", 9, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Faults are cleared before the reset, so the last case's refusal cannot hit this case's
        // reset or registerDevice.
        reg.clearFaults();
        reg.handle("<MAKE FISCAL='RESET'/>");
        if (c.registered) registerDevice();
        // The FN's last document number before the attempt; the check after it proves whether a
        // document was made.
        const int64_t before = dev->GetFnStatus().value().LastFD;
        reg.failCommands(c.refused, c.code);
        const RegistrationOutcome done = c.run(*this);
        ASSERT_TRUE(done.Failure);
        EXPECT_EQ(done.Failure->Title, c.title);
        // The message must start with "Ошибка ККТ #9:", the driver's wording of the register's
        // code.
        EXPECT_EQ(done.Failure->Err.message().rfind(deviceError(c.code), 0), 0u) << done.Failure->Err.message();
        EXPECT_FALSE(done.Report);
        EXPECT_EQ(done.Response.has_value(), c.documentMade);
        // Every case here is refused, so the FN's last number must stay the same.
        EXPECT_EQ(dev->GetFnStatus().value().LastFD, before + (c.documentMade ? 1 : 0));
    }
    reg.clearFaults();

    // A number the register did not make refuses the registration itself.
    reg.handle("<MAKE FISCAL='RESET'/>");
    RegViewModel form = filledForm();
    // An RNM computed from arguments that do not match the register: the register refuses the REG
    // command with 103.
    form.RNM = driver::calculateRNM("1", form.INN, "12345");
    const RegistrationOutcome refused = runRegistration(*dev, fillRequestFromModel(form, false));
    ASSERT_TRUE(refused.Failure);
    EXPECT_EQ(refused.Failure->Title, "Ошибка регистрации");
    EXPECT_EQ(refused.Failure->Err.message().rfind(deviceError(103), 0), 0u) << refused.Failure->Err.message();
}

TEST_F(RegOperations, ClosingEndsInItsReport) {
    // The clock is set before registering and moved before closing, so the report's date
    // "31.12.2026 18:30" can only come from the closing document.
    ASSERT_FALSE(dev->SetDateTime({2024, 3, 15, 9, 5, 0}));
    registerDevice();
    ASSERT_FALSE(dev->SetDateTime({2026, 12, 31, 18, 30, 0}));
    const CloseFnOutcome done = runFnClosing(*dev);
    ASSERT_FALSE(done.Failure) << done.Failure->Err.message();
    ASSERT_TRUE(done.Closed);
    ASSERT_TRUE(done.Report);
    EXPECT_EQ(done.Report->Kind, kReportCloseFn);
    EXPECT_EQ(done.Report->Title, "Отчет о закрытии фискального архива");
    // Phase "7" is the FN once its archive is closed.
    EXPECT_EQ(dev->GetFnStatus().value().Phase, "7");

    const std::string rnm = filledForm().RNM;
    const std::string expected = formatKeyValueText(buildCloseFnLines(
        "31.12.2026 18:30", done.Closed->FP, done.Closed->FD, rnm, reg.state().fn.serial, sim::Identity{}.serial,
        filledForm().Address, filledForm().Place));
    EXPECT_EQ(buildFormattedReportText(*done.Report).value(), expected);
    // Document 2, after the registration's document 1.
    EXPECT_NE(expected.find("Номер ФД             : 2\n"), std::string::npos) << expected;
}

TEST_F(RegOperations, ClosingWithoutItsDocumentOrItsReport) {
    registerDevice();
    // The FN's archive unreadable: the closing cannot be proved either way.
    reg.failCommands("<GET DOC='X:", 9);
    const CloseFnOutcome unproved = runFnClosing(*dev);
    reg.clearFaults();
    ASSERT_TRUE(unproved.Failure);
    EXPECT_TRUE(unproved.Failure->Uncertain) << unproved.Failure->Err.message();
    EXPECT_FALSE(unproved.Report);

    // Proved, then the document's date unreadable for the report: "—".
    reg.handle("<MAKE FISCAL='RESET'/>");
    registerDevice();
    int documentReads = 0;
    // The first document read passes and proves the closing; every later one fails, so only the
    // report's date is lost.
    rewriteAnswers([&documentReads](const std::string& command, std::string answer) {
        const bool later = command.rfind("<GET DOC='X:", 0) == 0 && ++documentReads > 1;
        return later ? std::string("<ERROR No='9'/>") : answer;
    });
    const CloseFnOutcome unreadable = runFnClosing(*dev);
    rewriteAnswers(nullptr);
    ASSERT_TRUE(unreadable.Report);
    EXPECT_EQ(std::get<ReportFnCloseData>(unreadable.Report->Data).DateTime, "—");

    // Refused while a shift is open: an "Ошибка" box, nothing else.
    reg.handle("<MAKE FISCAL='RESET'/>");
    registerDevice();
    // An open shift makes the register refuse the closing with code 20.
    ASSERT_FALSE(dev->OpenShift("Иванов"));
    const CloseFnOutcome refused = runFnClosing(*dev);
    ASSERT_TRUE(refused.Failure);
    EXPECT_EQ(refused.Failure->Title, "Ошибка");
    EXPECT_EQ(refused.Failure->Err.message().rfind(deviceError(20), 0), 0u) << refused.Failure->Err.message();
    EXPECT_FALSE(refused.Closed);
    EXPECT_FALSE(refused.Report);

    // Another last document type still gives the closing report (never an
    // "неизвестный вид отчёта"), with a warning.
    ASSERT_FALSE(dev->CloseShift("Иванов"));
    rewriteAnswers([](const std::string& command, std::string answer) {
        return command == "<GET DOC='0'/>" ? std::string("<ANS TYPE='11'/>") : answer;
    });
    const CloseFnOutcome mistyped = runFnClosing(*dev);
    rewriteAnswers(nullptr);
    EXPECT_FALSE(mistyped.Failure);
    ASSERT_TRUE(mistyped.Report);
    EXPECT_EQ(mistyped.Report->Title, "Отчет о закрытии фискального архива");
    EXPECT_TRUE(buildFormattedReportText(*mistyped.Report).ok());
    EXPECT_EQ(mistyped.Warnings,
              std::vector<std::string>{"последний документ ФН имеет тип 11 вместо 6; отчёт построен по данным ККТ"});
}

TEST_F(RegOperations, ClosingQuestionTellsOfAnOpenShiftAndUnsentDocuments) {
    const std::string question = "Вы действительно хотите закрыть фискальный архив?\nЭто необратимая операция!";
    registerDevice();
    // At least one document is still unsent after registering; opening the shift adds one more,
    // hence unsent + 1 below.
    const int64_t unsent = dev->GetOfdExchangeStatus().value().Count;
    ASSERT_GE(unsent, 1);
    ASSERT_FALSE(dev->OpenShift("Иванов"));
    const ClosingPreflight found = readClosingPreflight(*dev);
    EXPECT_EQ(found.ShiftOpen, std::optional<bool>(true));
    EXPECT_EQ(found.UnsentDocuments, std::optional<int64_t>(unsent + 1));
    EXPECT_EQ(closeFnQuestion(found),
              question + "\n\nСмена открыта: ККТ не закроет фискальный архив, пока смена не закрыта.\n"
                         "Не отправлено в ОФД документов: " + std::to_string(unsent + 1) +
                         ". Их следует отправить до закрытия ФН.");

    // Each preflight, known or not, and the extra text it adds to the question: an unknown value
    // adds nothing, as does a closed shift with zero unsent.
    struct Case {
        ClosingPreflight preflight;
        std::string extra;
    } cases[] = {
        {{false, 0}, ""},
        {{std::nullopt, std::nullopt}, ""},
        {{true, std::nullopt}, "\n\nСмена открыта: ККТ не закроет фискальный архив, пока смена не закрыта."},
        {{std::nullopt, 3}, "\n\nНе отправлено в ОФД документов: 3. Их следует отправить до закрытия ФН."},
    };
    for (const Case& c : cases) EXPECT_EQ(closeFnQuestion(c.preflight), question + c.extra);

    // Both preflight reads are refused, so both values stay unknown and the question gets no extra
    // text.
    reg.failCommands("<GET INFO='0'", 9);
    reg.failCommands("<GET INFO='O'", 9);
    const ClosingPreflight failed = readClosingPreflight(*dev);
    EXPECT_FALSE(failed.ShiftOpen);
    EXPECT_FALSE(failed.UnsentDocuments);
    EXPECT_EQ(closeFnQuestion(failed), question);
}

TEST_F(RegOperations, ReadingForTheForm) {
    registerDevice();
    auto reading = readRegistrationForForm(*dev);
    ASSERT_TRUE(reading.ok()) << reading.error().message();
    RegViewModel m;
    // The read registration and FN status are filled back into an empty form, which must then
    // equal the filled form.
    fillModelFromRegistration(m, reading.value().Data);
    EXPECT_TRUE(fillModelFnStatus(m, reading.value().Fn));
    RegViewModel expected = filledForm();
    expected.FnNumber = reg.state().fn.serial;
    expected.FnPhase = "3";
    expected.FnPhaseText = "Боевой режим";
    // Green, the colour the form uses for phase 3.
    expected.FnPhaseColor = Rgb{0, 128, 0};
    expected.FnValidDate = reg.state().fn.valid;
    EXPECT_EQ(m, expected);

    // A failing FN status read does not fail the whole reading: Fn holds the error and the
    // registration data still comes back.
    reg.failCommands("<GET INFO='F'", 9);
    reading = readRegistrationForForm(*dev);
    ASSERT_TRUE(reading.ok());
    EXPECT_FALSE(reading.value().Fn.ok());
    EXPECT_EQ(readFnInfo(*dev).error().message().rfind("ошибка чтения статуса ФН: " + deviceError(9), 0), 0u);
    // A failing registration data read fails the whole reading, with the device error at the start
    // of its message.
    reg.failCommands("<GET REG", 9);
    EXPECT_EQ(readRegistrationForForm(*dev).error().message().rfind(deviceError(9), 0), 0u);
}

}  // namespace
}  // namespace ts::app
