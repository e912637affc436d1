// Registration, shifts, receipts and the archive of the simulated register,
// through the real driver.
#include "register_fixture.h"

namespace ts::sim::test {
namespace {

using namespace ts::driver;

using RegisterFiscal = RegisterOverTcp;

// Returns true as soon as one line holds `text` anywhere in it, so a heading split from its
// surroundings still matches; an empty list gives false.
bool contains(const std::vector<std::string>& lines, const std::string& text) {
    for (const std::string& l : lines) {
        if (l.find(text) != std::string::npos) return true;
    }
    return false;
}

// A first registration is the FN's document 1 and moves it to phase 3; every field read back must
// equal what was sent, and the flags set in sampleRequest() come back as "1" attributes and mode
// bits.
TEST_F(RegisterFiscal, RegistrationIsReadBackAsSent) {
    const RegistrationRequest request = sampleRequest();
    auto response = dev->Register(request);
    ASSERT_TRUE(response.ok()) << response.error().message();
    EXPECT_EQ(response.value().FdNumber, "1");
    EXPECT_EQ(response.value().FpNumber.size(), 10u);
    EXPECT_EQ(dev->GetCurrentDocumentType().value(), 1);
    EXPECT_EQ(dev->GetFnStatus().value().Phase, "3");

    auto data = dev->GetRegistrationData();
    ASSERT_TRUE(data.ok()) << data.error().message();
    const RegData& r = data.value();
    EXPECT_EQ(r.RNM, request.RNM);
    EXPECT_EQ(r.Inn, request.Inn);
    EXPECT_EQ(r.FfdVer, "4");
    EXPECT_EQ(r.Base, "0");
    EXPECT_EQ(r.TaxSystems, "0,1");
    EXPECT_EQ(r.OrgName, request.OrgName);
    EXPECT_EQ(r.Address, request.Address);
    EXPECT_EQ(r.Place, request.Place);
    EXPECT_EQ(r.OfdName, request.OfdName);
    EXPECT_EQ(r.OfdInn, request.OfdInn);
    EXPECT_EQ(r.Site, request.FnsSite);
    EXPECT_EQ(r.EmailSender, request.SenderEmail);
    EXPECT_EQ(r.FdNumber, response.value().FdNumber);
    EXPECT_EQ(r.FpNumber, response.value().FpNumber);
    EXPECT_EQ(r.ServiceAttr, "1");
    EXPECT_EQ(r.MarkAttr, "1");
    EXPECT_EQ(r.LotteryAttr, "");
    EXPECT_EQ(r.ModeMask, 0x01u | 0x08u);     // encryption, services
    EXPECT_EQ(r.ExtModeMask, 0x10u | 0x20u);  // marking, pawnshop
    EXPECT_FALSE(r.RegDate.empty());

    auto info = dev->GetFiscalInfo();
    ASSERT_TRUE(info.ok());
    EXPECT_TRUE(info.value().AttributeMarked);
    EXPECT_FALSE(info.value().AttributeExcise);
}

// Re-registration after the first registration becomes document 2 of type 11; the INN stays the
// sample's because the driver leaves it out, and the reasons {2, 4} are stored as the text "2,4".
TEST_F(RegisterFiscal, ReregistrationKeepsInnAndNumberAndRecordsReasons) {
    ASSERT_TRUE(dev->Register(sampleRequest()).ok());
    RegistrationRequest changed = sampleRequest();
    changed.OrgName = "ООО Лютик";
    changed.Marking = false;
    changed.Inn = "9999999999";  // not sent on re-registration
    auto response = dev->Reregister(changed, {2, 4});
    ASSERT_TRUE(response.ok()) << response.error().message();
    EXPECT_EQ(response.value().FdNumber, "2");
    EXPECT_EQ(dev->GetCurrentDocumentType().value(), 11);

    const RegData r = dev->GetRegistrationData().value();
    EXPECT_EQ(r.Base, "2,4");
    EXPECT_EQ(r.OrgName, "ООО Лютик");
    EXPECT_EQ(r.Inn, "1234567890");
    EXPECT_EQ(r.RNM, sampleRequest().RNM);
    // Marking was turned off in the changed request, so its attribute comes back empty.
    EXPECT_EQ(r.MarkAttr, "");
    EXPECT_EQ(r.FdNumber, "2");
}

// Moves the last digit one step on, '9' wrapping to '0' (e.g. "...5" becomes "...6"), so the RNM
// always differs from the valid one only in its check digit. Needs a non-empty string.
std::string flipLastDigit(std::string rnm) {
    rnm.back() = rnm.back() == '9' ? '0' : static_cast<char>(rnm.back() + 1);
    return rnm;
}

TEST_F(RegisterFiscal, FiscalOperationsAreRefusedInTheWrongState) {
    // Registers the sample request with only the RNM replaced and yields the driver's error for
    // it.
    auto registerWithRnm = [&](const std::string& rnm) {
        auto r = sampleRequest();
        r.RNM = rnm;
        return dev->Register(r).error();
    };
    // Each step runs on the state the steps before it left.
    struct Step {
        const char* what;
        std::function<Error()> call;
        int code;  // 0: succeeds
    } steps[] = {
        {"re-registration before registration", [&] { return dev->Reregister(sampleRequest(), {4}).error(); }, 10},
        {"INN of 11 digits", [&] { auto r = sampleRequest(); r.Inn = "12345678901"; return dev->Register(r).error(); }, 104},
        {"RNM of another register", [&] { return registerWithRnm(driver::calculateRNM("1", "1234567890", "12345")); }, 103},
        {"RNM of another user", [&] { return registerWithRnm(driver::calculateRNM("1", "7700000000", Identity{}.serial)); }, 103},
        {"RNM with a wrong check digit", [&] { return registerWithRnm(flipLastDigit(sampleRequest().RNM)); }, 103},
        {"RNM of 15 digits", [&] { return registerWithRnm(sampleRequest().RNM.substr(1)); }, 103},
        {"registration", [&] { return dev->Register(sampleRequest()).error(); }, 0},
        {"registering a registered FN", [&] { return dev->Register(sampleRequest()).error(); }, 10},
        {"closing a closed shift", [&] { return dev->CloseShift(""); }, 21},
        {"receipt without a shift", [&] { return dev->OpenCheck(1, 0); }, 21},
        {"opening the shift", [&] { return dev->OpenShift("Иванов"); }, 0},
        {"opening an open shift", [&] { return dev->OpenShift(""); }, 20},
        {"re-registration with the shift open", [&] { return dev->Reregister(sampleRequest(), {4}).error(); }, 20},
        {"closing the archive with the shift open", [&] { return dev->CloseFiscalArchive().error(); }, 20},
        {"cancelling no receipt", [&] { return dev->CancelCheck(); }, 37},
        {"closing the shift by a Z-report", [&] { return dev->PrintZReport(); }, 0},
        {"closing the archive", [&] { return dev->CloseFiscalArchive().error(); }, 0},
        {"closing it again", [&] { return dev->CloseFiscalArchive().error(); }, 402},
        {"a shift on a closed FN", [&] { return dev->OpenShift(""); }, 402},
    };
    // A failing step must give a message that starts with deviceError(code); its trailing colon
    // keeps code 10 from matching a message for code 104.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const Error err = s.call();
        if (s.code == 0) {
            EXPECT_FALSE(err) << err.message();
        } else {
            EXPECT_EQ(err.message().rfind(deviceError(s.code), 0), 0u) << err.message();
        }
    }
    // The last successful step closed the archive, so the current document is the closing one
    // (type 6) and the FN stays in phase 7 after the refused shift.
    EXPECT_EQ(dev->GetCurrentDocumentType().value(), 6);
    EXPECT_EQ(dev->GetFnStatus().value().Phase, "7");
}

// An RNM computed for order number 0000000002, with the sample's INN and this register's serial,
// is still accepted and stored as sent.
TEST_F(RegisterFiscal, RnmOfAnotherOrderNumberFits) {
    RegistrationRequest request = sampleRequest();
    request.RNM = driver::calculateRNM("0000000002", request.Inn, Identity{}.serial);
    auto response = dev->Register(request);
    ASSERT_TRUE(response.ok()) << response.error().message();
    EXPECT_EQ(dev->GetRegistrationData().value().RNM, request.RNM);
}

// Registration, shift opening and shift closing make LastFD 3 before the FN is replaced under
// reason 1.
TEST_F(RegisterFiscal, FnReplacementPutsInANewFn) {
    ASSERT_TRUE(dev->Register(sampleRequest()).ok());
    TS_ASSERT_OK(dev->OpenShift("Иванов"));
    TS_ASSERT_OK(dev->CloseShift("Иванов"));
    const FnStatus before = dev->GetFnStatus().value();
    ASSERT_EQ(before.LastFD, 3);

    auto response = dev->Reregister(sampleRequest(), {1});
    ASSERT_TRUE(response.ok()) << response.error().message();
    const FnStatus after = dev->GetFnStatus().value();
    EXPECT_NE(after.Serial, before.Serial);
    EXPECT_EQ(after.Serial.size(), before.Serial.size());
    EXPECT_EQ(after.Phase, "3");
    // The new FN's archive starts with the re-registration.
    EXPECT_EQ(response.value().FdNumber, "1");
    EXPECT_EQ(after.LastFD, 1);
    EXPECT_EQ(dev->GetCurrentDocumentType().value(), 11);
    const RegData r = dev->GetRegistrationData().value();
    EXPECT_EQ(r.Base, "1");
    EXPECT_EQ(r.RNM, sampleRequest().RNM);
    EXPECT_EQ(r.FdNumber, "1");

    // Another replacement, after the new FN's archive was closed, puts in a third.
    ASSERT_TRUE(dev->CloseFiscalArchive().ok());
    // The reasons {1, 4} here, after the archive was closed, give a serial different from both
    // earlier FNs.
    ASSERT_TRUE(dev->Reregister(sampleRequest(), {1, 4}).ok());
    const FnStatus third = dev->GetFnStatus().value();
    EXPECT_NE(third.Serial, after.Serial);
    EXPECT_NE(third.Serial, before.Serial);
    EXPECT_EQ(third.Phase, "3");
}

// The closing document must carry the clock at closing time, not at registration; registration is
// document 1, so the closing is document 2.
TEST_F(RegisterFiscal, ClosingDocumentCarriesItsDateAndTime) {
    TS_ASSERT_OK(dev->SetDateTime({2024, 3, 15, 9, 5, 0}));
    ASSERT_TRUE(dev->Register(sampleRequest()).ok());
    TS_ASSERT_OK(dev->SetDateTime({2027, 1, 2, 23, 59, 30}));
    auto closed = dev->CloseFiscalArchive();
    ASSERT_TRUE(closed.ok()) << closed.error().message();
    EXPECT_EQ(closed.value().FD, 2);
    EXPECT_EQ(dev->GetCurrentDocumentType().value(), 6);

    auto xml = dev->GetDocumentXMLFromFN(closed.value().FD);
    ASSERT_TRUE(xml.ok()) << xml.error().message();
    auto when = ExtractDocDateTime(xml.value());
    ASSERT_TRUE(when.ok()) << when.error().message() << "\n" << xml.value();
    // The extracted time has minutes only, so the 30 seconds set above do not appear.
    EXPECT_EQ(when.value(), "02.01.2027 23:59");
    EXPECT_NE(xml.value().find(closed.value().FP), std::string::npos);
}

// Bread 10.50 × 2 = 21.00 plus milk 80.00 × 1 gives 101.00 due; 50.00 of type 0 is not enough
// (error 121), and adding 60.00 of type 1 reaches 110.00, so the receipt closes.
TEST_F(RegisterFiscal, ReceiptCountsInTheShiftAndIsPrinted) {
    ASSERT_TRUE(dev->Register(sampleRequest()).ok());
    TS_ASSERT_OK(dev->OpenShift("Иванов"));
    TS_ASSERT_OK(dev->OpenCheck(1, 0));
    TS_ASSERT_OK(dev->AddPosition({"Хлеб", 10.5, 2, 0}));
    TS_ASSERT_OK(dev->AddPosition({"Молоко", 80, 1, 2}));
    TS_ASSERT_OK(dev->Subtotal());
    TS_ASSERT_OK(dev->Payment({0, 50}));
    // 101.00 due, 50.00 paid.
    EXPECT_EQ(dev->CloseCheck().message().rfind(deviceError(121), 0), 0u);
    TS_ASSERT_OK(dev->Payment({1, 60}));
    TS_ASSERT_OK(dev->CloseCheck());

    EXPECT_EQ(dev->GetCurrentDocumentType().value(), 3);
    const ShiftStatus shift = dev->GetShiftStatus().value();
    EXPECT_EQ(shift.State, "1");
    EXPECT_EQ(shift.Count, 1);
    // Registration, shift opening and this receipt make it document 3.
    EXPECT_EQ(shift.FdNum, 3);
    const ShiftTotals totals = dev->GetShiftTotals().value();
    EXPECT_EQ(totals.Income.Count, "1");
    EXPECT_EQ(totals.Income.Total, "101.00");
    // Only the type-0 payment counts as cash; the type-1 payment does not.
    EXPECT_EQ(totals.Cash.Total, "50.00");
    const auto paper = reg.paperLines();
    EXPECT_TRUE(contains(paper, "КАССОВЫЙ ЧЕК"));
    EXPECT_TRUE(contains(paper, "Молоко"));

    // A cancelled receipt leaves the shift's receipt count unchanged.
    TS_ASSERT_OK(dev->OpenCheck(2, 0));
    TS_ASSERT_OK(dev->CancelCheck());
    EXPECT_EQ(dev->GetShiftStatus().value().Count, 1);
}

// A 300-character address pushes the registration document past 512 bytes, so reading it back must
// join more than one block and still find the whole address and the registration time.
TEST_F(RegisterFiscal, ArchiveDocumentCarriesItsDateAndTime) {
    TS_ASSERT_OK(dev->SetDateTime({2024, 3, 15, 9, 5, 0}));
    RegistrationRequest request = sampleRequest();
    request.Address = std::string(300, 'x');  // a document of more than one block
    auto response = dev->Register(request);
    ASSERT_TRUE(response.ok()) << response.error().message();

    auto xml = dev->GetDocumentXMLFromFN(std::stoll(response.value().FdNumber));
    ASSERT_TRUE(xml.ok()) << xml.error().message();
    EXPECT_GT(xml.value().size(), 512u);
    EXPECT_NE(xml.value().find(request.Address), std::string::npos);
    auto when = ExtractDocDateTime(xml.value());
    ASSERT_TRUE(when.ok()) << when.error().message();
    EXPECT_EQ(when.value(), "15.03.2024 09:05");

    // Document 99 was never made, so reading it is refused with 408.
    EXPECT_EQ(dev->GetDocumentXMLFromFN(99).error().message().rfind(deviceError(408), 0), 0u);
    // The clock cannot go back behind the last document.
    EXPECT_EQ(dev->SetDateTime({2024, 3, 14, 9, 5, 0}).message().rfind(deviceError(602), 0), 0u);
}

// paperLines() holds everything printed so far, so each check looks at the cumulative paper, not
// only the last print.
TEST_F(RegisterFiscal, ReportsAndCopiesGoToPaper) {
    ASSERT_TRUE(dev->Register(sampleRequest()).ok());
    TS_ASSERT_OK(dev->PrintLastDocument());
    EXPECT_TRUE(contains(reg.paperLines(), "ОТЧЕТ О РЕГИСТРАЦИИ"));
    TS_ASSERT_OK(dev->PrintXReport());
    EXPECT_TRUE(contains(reg.paperLines(), "ОТЧЕТ БЕЗ ГАШЕНИЯ"));
    TS_ASSERT_OK(dev->PrintLastDocument());
    // The first print of the last document is not marked as a copy, while a later reprint is.
    EXPECT_EQ(reg.paperLines().front().find("КОПИЯ") == std::string::npos, true);
    EXPECT_TRUE(contains(reg.paperLines(), "КОПИЯ"));
    const size_t before = reg.paperLines().size();
    TS_ASSERT_OK(dev->Feed(3));
    TS_ASSERT_OK(dev->Cut());
    // Three fed lines plus one line for the cut give exactly four more lines.
    EXPECT_EQ(reg.paperLines().size(), before + 4);
}

// After the MGM reset the FN is back in phase 1 with no documents, no registration data and an
// empty OFD queue, so a second registration succeeds.
TEST_F(RegisterFiscal, MgmResetReturnsTheFnToTheFactory) {
    ASSERT_TRUE(dev->Register(sampleRequest()).ok());
    TS_ASSERT_OK(dev->ResetMGM());
    const FnStatus fn = dev->GetFnStatus().value();
    EXPECT_EQ(fn.Phase, "1");
    EXPECT_EQ(fn.LastFD, 0);
    EXPECT_EQ(dev->GetRegistrationData().value().RNM, "");
    EXPECT_EQ(dev->GetOfdExchangeStatus().value().Count, 0);
    EXPECT_TRUE(dev->Register(sampleRequest()).ok());
}

// The register records the uploaded image's size, 1300 bytes, under the slot key "2".
TEST_F(RegisterFiscal, ImageUploadIsCommitted) {
    const Bytes image(1300, 0x5A);
    TS_ASSERT_OK(dev->UploadImage(2, image));
    EXPECT_EQ(reg.state().images.at("2"), 1300);
    // A FLASH command with LENGTH='0' must be refused with 135; the driver has no operation for
    // it, so errorOf sends it raw.
    EXPECT_EQ(errorOf("<FLASH MODE='3' LENGTH='0' OFFSET='0'/>").rfind(deviceError(135), 0), 0u);
}

}  // namespace
}  // namespace ts::sim::test
