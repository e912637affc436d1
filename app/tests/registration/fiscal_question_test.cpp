// The question before a fiscal operation names the register it goes to and
// what will be written; the request checks run before anything is sent.
#include "app/registration/fiscal_question.h"

#include <gtest/gtest.h>

#include "app/registration/ffd_versions.h"
#include "app/registration/inn.h"
#include "app/registration/reg_form_checks.h"
#include "app/registration/reg_view_model.h"
#include "testsupport/loopback_register.h"
#include "testsupport/sample_registration.h"

namespace ts::app {
namespace {

// The sample request's INN 1234567890 fails the control-digit check, which is why the registration
// question below carries a warning.
driver::RegistrationRequest request() { return testsupport::sampleRegistration(); }

class FiscalQuestion : public testsupport::LoopbackRegisterTest {
protected:
    // A reference to the simulated register, used to fiscalize it or make chosen commands fail.
    sim::SimRegister& reg = loopback.reg;
};

TEST_F(FiscalQuestion, RegistrationNamesTheRegisterAndWhatWillBeWritten) {
    // An unfiscalized register: the registration question names its serial and the request fields,
    // and Preflight stays empty.
    const FiscalPreview preview = readFiscalPreview(*dev, FiscalOperation::Registration, request());
    EXPECT_EQ(preview.RegisterSerial, sim::Identity{}.serial);
    EXPECT_FALSE(preview.Preflight);
    EXPECT_EQ(fiscalQuestion(preview),
              "Выполнить регистрацию ККТ?\n"
              "Заводской номер ККТ: " +
                  sim::Identity{}.serial +
                  "\n"
                  "ИНН: 1234567890\n"
                  "Организация: ООО Ромашка\n"
                  "РНМ: " +
                  request().RNM +
                  "\n"
                  "\n"
                  "Предупреждение: ИНН 1234567890: контрольные цифры не сходятся, проверьте номер\n"
                  "\n"
                  "Это необратимая операция!");
}

// A new FN: the old one's documents must reach the OFD first, so the question
// tells how many have not, and of an open shift, as the closing does.
TEST_F(FiscalQuestion, FnReplacementTellsOfUnsentDocumentsOfTheOldFn) {
    // A fiscalized register with an open shift has at least one unsent document, so the
    // replacement question has both notes to give.
    ASSERT_FALSE(reg.fiscalize());
    ASSERT_FALSE(dev->OpenShift("Иванов"));
    const int64_t unsent = dev->GetOfdExchangeStatus().value().Count;
    ASSERT_GE(unsent, 1);
    const std::string notes =
        "Смена открыта: ККТ не выполнит перерегистрацию, пока смена не закрыта.\n"
        "Не отправлено в ОФД документов: " +
        std::to_string(unsent) + ". Документы старого ФН должны быть переданы в ОФД до его замены.";

    const FiscalPreview replacement = readFiscalPreview(*dev, FiscalOperation::FnReplacement, request());
    // An FN replacement is a re-registration with reason 1 alone.
    EXPECT_EQ(replacement.Reasons, std::vector<int64_t>{1});
    const std::string question = fiscalQuestion(replacement);
    EXPECT_EQ(question.rfind("Вы действительно хотите заменить ФН?\nККТ будет перерегистрирована с причиной "
                             "\"1 - Замена ФН\".\nЗаводской номер ККТ: " +
                                 sim::Identity{}.serial + "\n",
                             0),
              0u)
        << question;
    EXPECT_NE(question.find("\n\n" + notes + "\n"), std::string::npos) << question;

    // A re-registration with reason 1 is a replacement too; other reasons read nothing more.
    const FiscalPreview withNewFn = readFiscalPreview(*dev, FiscalOperation::Reregistration, request(), {4, 1});
    EXPECT_NE(fiscalQuestion(withNewFn).find("Причины: 4 - Изменение адреса/места установки; 1 - Замена ФН\n"),
              std::string::npos)
        << fiscalQuestion(withNewFn);
    EXPECT_NE(fiscalQuestion(withNewFn).find(notes), std::string::npos);
    EXPECT_FALSE(readFiscalPreview(*dev, FiscalOperation::Reregistration, request(), {4}).Preflight);

    // Unread, the count is not guessed: the engineer is told to send first.
    reg.failCommands("<GET INFO='O'", 9);
    EXPECT_NE(fiscalQuestion(readFiscalPreview(*dev, FiscalOperation::FnReplacement, request()))
                  .find("Число неотправленных в ОФД документов прочитать не удалось. Документы старого ФН должны "
                        "быть переданы в ОФД до его замены."),
              std::string::npos);
}

TEST_F(FiscalQuestion, SerialNumberIsTheRegistersOwn) {
    // With GET VER failing, the serial line shows the driver's error text in parentheses, and the
    // question is still built.
    reg.failCommands("<GET VER", 9);
    const FiscalPreview preview = readFiscalPreview(*dev, FiscalOperation::FnClosing);
    EXPECT_EQ(fiscalQuestion(preview),
              "Вы действительно хотите закрыть фискальный архив?\n"
              "Заводской номер ККТ: прочитать не удалось (Ошибка ККТ #9: неизвестная ошибка)\n"
              "\n"
              "Это необратимая операция!");
}

// Both the 10- and 12-digit forms are checked; a wrong length, a non-digit or an empty string
// never fits.
TEST(InnControlDigits, TenAndTwelveDigitForms) {
    struct Case {
        const char* inn;
        bool fits;
    } cases[] = {
        {"7704358518", true},   {"7704358519", false},   {"1234567890", false},
        {"500100732259", true}, {"500100732250", false}, {"500100732209", false},
        {"770435851", false},   {"77043585x8", false},   {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(innControlDigitsFit(c.inn), c.fits) << c.inn;

    driver::RegistrationRequest r = request();
    r.Inn = "500100732259";
    // A fitting INN gives no warnings; the OFD INN is checked on its own, and its warning names
    // that field.
    EXPECT_TRUE(requestWarnings(r).empty());
    r.OfdInn = "7704358519";
    EXPECT_EQ(requestWarnings(r),
              std::vector<std::string>{"ИНН ОФД 7704358519: контрольные цифры не сходятся, проверьте номер"});
}

// The request file of the command line meets the form's checks: an empty
// request never reaches the register, a free-text FFD version neither.
TEST(RequestChecks, TheFormsChecksAndTheFfdCode) {
    // An empty request fails on the INN first. FFD "1.2" as text is refused while code "4" is
    // accepted. An INN whose control digits do not fit passes here and only causes a warning.
    struct Case {
        const char* name;
        std::function<void(driver::RegistrationRequest&)> change;
        std::string error;  // empty: accepted
    } cases[] = {
        {"as filled", [](driver::RegistrationRequest&) {}, ""},
        {"empty", [](driver::RegistrationRequest& r) { r = {}; },
         "ИНН должен состоять только из цифр и иметь длину 10 или 12 символов."},
        {"blank place", [](driver::RegistrationRequest& r) { r.Place = "  "; },
         "Поле 'Место расчетов' обязательно для заполнения."},
        {"FFD 1.2 as text", [](driver::RegistrationRequest& r) { r.FfdVer = "1.2"; },
         "Версия ФФД \"1.2\" не поддерживается: укажите код 2 (ФФД 1.05), 3 (ФФД 1.1) или 4 (ФФД 1.2), либо "
         "оставьте поле пустым (версия ФН)"},
        {"FFD code 4", [](driver::RegistrationRequest& r) { r.FfdVer = "4"; }, ""},
        {"INN control digits off", [](driver::RegistrationRequest& r) { r.Inn = "7704358519"; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        driver::RegistrationRequest r = request();
        c.change(r);
        const Error err = checkRegistrationRequest(r);
        EXPECT_EQ(err ? err.message() : "", c.error);
    }
    // Exactly three FFD codes are offered, matching the 2, 3 and 4 named in the error text.
    EXPECT_EQ(ffdVersions().size(), 3u);
}

}  // namespace
}  // namespace ts::app
