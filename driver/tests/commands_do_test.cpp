/*
 * Checks the exact commands each state-changing driver operation sends to the scripted device of
 * CommandsTest, and how it formats them. Each case clears the device's record first, so sent()
 * holds only that call's commands. Further tests cover a sequence that stops at the first refused
 * step, the formatting of positions and payments, and an image upload that goes in 512-byte blocks
 * and ends with a commit.
 */
#include <functional>

#include "driver/tests/commands_fixture.h"

namespace ts::driver {
namespace {

using DoTest = CommandsTest;

// Each case pairs a driver call with the full, ordered list of commands it must send. The named
// shift variants show that a non-empty cashier is set first, with an empty INN, while an empty
// name sends only the shift command. PrintDiagnostics is expected to send the same two commands as
// PrintXReport.
TEST_F(DoTest, EachOperationSendsItsCommands) {
    struct Case {
        const char* name;
        std::function<Error(OrvekDriver&)> call;
        std::vector<std::string> commands;
    };
    const Case cases[] = {
        {"OpenShift named", [](OrvekDriver& d) { return d.OpenShift("Admin"); },
         {"<SET CASHIER='Admin' INN=''/>", "<Do SHIFT='OPEN'/>"}},
        {"OpenShift anonymous", [](OrvekDriver& d) { return d.OpenShift(""); }, {"<Do SHIFT='OPEN'/>"}},
        {"CloseShift named", [](OrvekDriver& d) { return d.CloseShift("Admin"); },
         {"<SET CASHIER='Admin' INN=''/>", "<Do SHIFT='CLOSE'/>"}},
        {"CloseShift anonymous", [](OrvekDriver& d) { return d.CloseShift(""); }, {"<Do SHIFT='CLOSE'/>"}},
        {"PrintXReport", [](OrvekDriver& d) { return d.PrintXReport(); }, {"<MAKE REPORT='X'/>", "<PRINT/>"}},
        {"PrintZReport", [](OrvekDriver& d) { return d.PrintZReport(); }, {"<MAKE REPORT='Z'/>", "<PRINT/>"}},
        {"PrintDiagnostics", [](OrvekDriver& d) { return d.PrintDiagnostics(); },
         {"<MAKE REPORT='X'/>", "<PRINT/>"}},
        {"PrintLastDocument", [](OrvekDriver& d) { return d.PrintLastDocument(); }, {"<PRINT/>"}},
        {"Feed", [](OrvekDriver& d) { return d.Feed(5); }, {"<FEED N='5'/>"}},
        {"Cut", [](OrvekDriver& d) { return d.Cut(); }, {"<CUT/>"}},
        {"DeviceJob", [](OrvekDriver& d) { return d.DeviceJob(3); }, {"<DEVICE JOB='3'/>"}},
        {"RebootDevice", [](OrvekDriver& d) { return d.RebootDevice(); }, {"<DEVICE JOB='0'/>"}},
        {"ResetMGM", [](OrvekDriver& d) { return d.ResetMGM(); }, {"<MAKE FISCAL='RESET'/>"}},
        {"OpenCheck", [](OrvekDriver& d) { return d.OpenCheck(1, 2); },
         {"<Do CHECK='OPEN' TYPE='1' TAX='2' MERGE='0'/>"}},
        {"OpenCorrectionCheck", [](OrvekDriver& d) { return d.OpenCorrectionCheck(3, 4); },
         {"<Do CHECK='CORR' TYPE='3' TAX='4'/>"}},
        {"Subtotal", [](OrvekDriver& d) { return d.Subtotal(); }, {"<Do CHECK='TOTAL'/>"}},
        {"CloseCheck", [](OrvekDriver& d) { return d.CloseCheck(); },
         {"<Do CHECK='END'/>", "<Do CHECK='CLOSE'/>", "<PRINT/>"}},
        {"CancelCheck", [](OrvekDriver& d) { return d.CancelCheck(); }, {"<Do CHECK='CANCEL'/>"}},
    };
    // The table is walked in one test body, so each expectation is tagged with the case name to
    // show which case failed.
    for (const Case& c : cases) {
        // Without this clear, sent() would still hold the previous case's commands and every
        // comparison after the first would fail.
        device_.clear();
        Error err = c.call(driver_);
        // An Error converts to true only when it holds a failure, so EXPECT_FALSE checks success
        // and prints the message otherwise.
        EXPECT_FALSE(err) << c.name << ": " << err.message();
        EXPECT_EQ(sent(), c.commands) << c.name;
    }
}

// Three sequences are refused at different steps. In each one, nothing after the refused command
// may be sent, and the error must carry the device's code and text.
TEST_F(DoTest, AFailedStepStopsTheSequence) {
    // Refusing the report step means the following PRINT must never reach the device, as the check
    // on sent() confirms.
    device_.setAnswer("<MAKE REPORT='X'/>", "<ERROR No='21'/>");
    Error err = driver_.PrintXReport();
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(), "Ошибка ККТ #21: ошибка ФН: смена закрыта");
    EXPECT_EQ(sent(), std::vector<std::string>{"<MAKE REPORT='X'/>"});

    device_.clear();
    // Here the second of CloseCheck's three steps is refused: END has already gone out, CLOSE
    // fails, and PRINT is not sent.
    device_.setAnswer("<Do CHECK='CLOSE'/>", "<ERROR No='42'/>");
    EXPECT_TRUE(driver_.CloseCheck());
    EXPECT_EQ(sent(), (std::vector<std::string>{"<Do CHECK='END'/>", "<Do CHECK='CLOSE'/>"}));

    device_.clear();
    // A refused cashier step is wrapped with its own prefix ahead of the device text, and the
    // shift command is never sent, so exactly one command is recorded.
    device_.setAnswer("<SET CASHIER='Admin' INN=''/>", "<ERROR No='207'/>");
    err = driver_.OpenShift("Admin");
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(), "ошибка установки кассира: Ошибка ККТ #207: длина строки слишком большая");
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(DoTest, PositionFormatsAmountsAndMapsTheTax) {
    struct Case {
        ItemPosition item;
        std::string command;
    };
    // ItemPosition fields are name, price, quantity and tax. Tax 1 stays 1, while 0, 6, 7 and -1
    // all become TAX='6' in these cases.
    const Case cases[] = {
        {{"Хлеб", 10.5, 2, 0},
         "<ADD ITEM='2.000' TAX='6' UNIT='0' PRICE='10.50' TOTAL='21.00' TYPE='1' MODE='4'>"
         "<NAME>Хлеб</NAME></ADD>"},
        {{"A&B 'x'", 0.1, 3, 7},
         "<ADD ITEM='3.000' TAX='6' UNIT='0' PRICE='0.10' TOTAL='0.30' TYPE='1' MODE='4'>"
         "<NAME>A&amp;B &#39;x&#39;</NAME></ADD>"},
        {{"Сыр", 199.99, 0.3337, 1},
         "<ADD ITEM='0.334' TAX='1' UNIT='0' PRICE='199.99' TOTAL='66.74' TYPE='1' MODE='4'>"
         "<NAME>Сыр</NAME></ADD>"},
        {{"x", 1, 1, 6},
         "<ADD ITEM='1.000' TAX='6' UNIT='0' PRICE='1.00' TOTAL='1.00' TYPE='1' MODE='4'>"
         "<NAME>x</NAME></ADD>"},
        {{"x", 1, 1, -1},
         "<ADD ITEM='1.000' TAX='6' UNIT='0' PRICE='1.00' TOTAL='1.00' TYPE='1' MODE='4'>"
         "<NAME>x</NAME></ADD>"},
    };
    for (const Case& c : cases) {
        device_.clear();
        // ASSERT stops at the first position that fails, because later cases would only compare
        // against a broken state.
        ASSERT_FALSE(driver_.AddPosition(c.item));
        EXPECT_EQ(sent(), std::vector<std::string>{c.command});
    }
}

// The payment kind selects which one of five attributes carries the sum, and the other four stay
// at 0.00. Kinds 0 to 4 map to PA through PE, and both 9 and -1 fall into PB.
TEST_F(DoTest, PaymentGoesIntoOneAttribute) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "PA='100.00' PB='0.00' PC='0.00' PD='0.00' PE='0.00'"},
        {1, "PA='0.00' PB='100.00' PC='0.00' PD='0.00' PE='0.00'"},
        {2, "PA='0.00' PB='0.00' PC='100.00' PD='0.00' PE='0.00'"},
        {3, "PA='0.00' PB='0.00' PC='0.00' PD='100.00' PE='0.00'"},
        {4, "PA='0.00' PB='0.00' PC='0.00' PD='0.00' PE='100.00'"},
        {9, "PA='0.00' PB='100.00' PC='0.00' PD='0.00' PE='0.00'"},
        {-1, "PA='0.00' PB='100.00' PC='0.00' PD='0.00' PE='0.00'"},
    };
    for (const auto& [kind, attrs] : cases) {
        device_.clear();
        ASSERT_FALSE(driver_.Payment({kind, 100}));
        EXPECT_EQ(sent(), std::vector<std::string>{std::string("<Do CHECK='PAY' ") + attrs + "/>"})
            << kind;
    }
}

// Builds the lower-case hex text the driver is expected to put inside a FLASH element. Each byte
// becomes its high nibble then its low nibble, so 0xAB gives "ab". The caller must keep from +
// count within data, because the loop indexes without a bound.
std::string lowerHex(const Bytes& data, size_t from, size_t count) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (size_t i = from; i < from + count; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 15]);
    }
    return out;
}

// A 1300-byte image splits into 512 + 512 + 276 bytes. Every block carries the same OFFSET, which
// is 102 for slot 2 in the expected commands, and the upload ends with a MODE 3 command that has
// no payload.
TEST_F(DoTest, ImageGoesInBlocksOf512ThenCommits) {
    Bytes image(1300);
    // The pattern 255 − i mod 256 makes neighbouring blocks differ, so a block sent out of order
    // or misplaced would not match its expected hex.
    for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(255 - i % 256);
    ASSERT_FALSE(driver_.UploadImage(2, image));
    EXPECT_EQ(sent(), (std::vector<std::string>{
                          "<FLASH MODE='1' LENGTH='512' OFFSET='102'>" + lowerHex(image, 0, 512) + "</FLASH>",
                          "<FLASH MODE='1' LENGTH='512' OFFSET='102'>" + lowerHex(image, 512, 512) + "</FLASH>",
                          "<FLASH MODE='1' LENGTH='276' OFFSET='102'>" + lowerHex(image, 1024, 276) + "</FLASH>",
                          "<FLASH MODE='3' LENGTH='0' OFFSET='0'/>"}));
    // Progress is reported after each block with the running byte count: 512, 1024 and finally
    // 1300 out of 1300.
    std::vector<std::string> progress;
    for (const std::string& line : logLines()) {
        // rfind with position 0 only looks for a match at the start, so this keeps the lines that
        // begin with the progress prefix.
        if (line.rfind("Загрузка пакета", 0) == 0) progress.push_back(line);
    }
    EXPECT_EQ(progress, (std::vector<std::string>{"Загрузка пакета: 512/1300 байт...",
                                                  "Загрузка пакета: 1024/1300 байт...",
                                                  "Загрузка пакета: 1300/1300 байт..."}));
}

// An empty image is refused before anything is sent.
TEST_F(DoTest, ImageFailures) {
    Error err = driver_.UploadImage(1, {});
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(), "файл изображения пуст");
    EXPECT_TRUE(sent().empty());

    // A 600-byte image goes as 512 + 88 bytes, and slot 1 is expected with OFFSET 101. Refusing
    // the second block gives an error naming offset 512, after two commands and with no commit.
    Bytes image(600, 0xAB);
    device_.setAnswer("<FLASH MODE='1' LENGTH='88' OFFSET='101'>" + lowerHex(image, 512, 88) + "</FLASH>",
                      "<ERROR No='134'/>");
    err = driver_.UploadImage(1, image);
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message(), "ошибка записи блока (смещение 512): Ошибка ККТ #134: неудача при записи на флэш-память");
    EXPECT_EQ(sent().size(), 2u);

    device_.clear();
    // With the commit refused, a 3-byte image that fits in one block still fails. Only the prefix
    // is compared, so the device text after the code is left unchecked.
    device_.setAnswer("<FLASH MODE='3' LENGTH='0' OFFSET='0'/>", "<ERROR No='134'/>");
    err = driver_.UploadImage(1, {1, 2, 3});
    ASSERT_TRUE(err);
    EXPECT_EQ(err.message().rfind("ошибка фиксации изображения: Ошибка ККТ #134", 0), 0u);
}

}  // namespace
}  // namespace ts::driver
