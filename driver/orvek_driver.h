// The driver of an Orvek register: every device operation over one DeviceLink.
// The commands live in one source file per family (cmd_*.cpp).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/config.h"
#include "driver/device_link.h"
#include "driver/driver.h"

namespace ts::driver {

class OrvekDriver final : public Driver {
public:
    explicit OrvekDriver(Config config) : link_(std::move(config)) {}

    const Config& config() const { return link_.config(); }
    Result<Bytes> sendCommand(const std::string& command) { return link_.sendCommand(command); }
    Result<Bytes> sendCommandSilent(const std::string& command) {
        return link_.sendCommandSilent(command);
    }

    // Connection
    Error Connect() override { return link_.Connect(); }
    Error Disconnect() override { return link_.Disconnect(); }
    std::chrono::milliseconds answerTimeout() const override { return std::chrono::milliseconds(config().Timeout); }

    // Identity and state
    Result<std::string> GetModel() override;
    Result<VersionInfo> GetVersion() override;
    Result<FiscalInfo> GetFiscalInfo() override;
    Result<RegData> GetRegistrationData() override;
    Result<FnStatus> GetFnStatus() override;
    Result<ShiftStatus> GetShiftStatus() override;
    Result<ShiftTotals> GetShiftTotals() override;
    Result<OfdExchangeStatus> GetOfdExchangeStatus() override;
    Result<MarkingStatus> GetMarkingStatus() override;
    Result<TaxRates> GetTaxRates() override;
    Result<DateTime> GetDateTime() override;
    Result<int64_t> GetPowerStatus() override;
    Result<bool> GetPowerFlag() override;

    // Settings, read
    Result<CashierInfo> GetCashier() override;
    Result<int32_t> GetComSettings() override;
    Result<std::vector<ClicheLineData>> GetHeader(int64_t header) override;
    Result<LanSettings> GetLanSettings() override;
    Result<DrawerSettings> GetMoneyDrawerSettings() override;
    Result<OfdSettings> GetOfdSettings() override;
    Result<OismSettings> GetOismSettings() override;
    Result<ServerSettings> GetOkpSettings() override;
    Result<DeviceOptions> GetOptions() override;
    Result<PrinterSettings> GetPrinterSettings() override;
    Result<int64_t> GetTimezone() override;

    // Settings, written
    Error SetCashier(const std::string& name, const std::string& inn) override;
    Error SetComSettings(int32_t speed) override;
    Error SetDateTime(const DateTime& value) override;
    Error SetHeader(int64_t header, const std::vector<ClicheLineData>& lines) override;
    Error SetHeaderLine(int64_t header, int64_t line, const std::string& text, const std::string& format) override;
    Error SetLanSettings(const LanSettings& settings) override;
    Error SetMoneyDrawerSettings(const DrawerSettings& settings) override;
    Error SetOfdSettings(const OfdSettings& settings) override;
    Error SetOismSettings(const ServerSettings& settings) override;
    Error SetOkpSettings(const ServerSettings& settings) override;
    Error SetOption(int64_t option, int64_t value) override;
    Error SetPowerFlag(int64_t value) override;
    Error SetPrinterSettings(const PrinterSettings& settings) override;
    Error SetTimezone(int64_t zone) override;

    // Service operations
    Error TechReset() override;
    Error DeviceJob(int64_t job) override;
    Error RebootDevice() override;
    Error ResetMGM() override;

    // Shifts, reports and paper
    Error OpenShift(const std::string& cashierName) override;
    Error CloseShift(const std::string& cashierName) override;
    Error PrintXReport() override;
    Error PrintZReport() override;
    Error PrintDiagnostics() override;
    Error PrintLastDocument() override;
    Error Feed(int64_t lines) override;
    Error Cut() override;

    // Receipts
    Error OpenCheck(int64_t receiptType, int64_t taxSystem) override;
    Error OpenCorrectionCheck(int64_t receiptType, int64_t taxSystem) override;
    Error AddPosition(const ItemPosition& item) override;
    Error Subtotal() override;
    Error Payment(const PaymentInfo& payment) override;
    Error CloseCheck() override;
    Error CancelCheck() override;

    // Registration and the fiscal archive
    Result<RegResponse> Register(const RegistrationRequest& request) override;
    Result<RegResponse> Reregister(const RegistrationRequest& request, const std::vector<int64_t>& reasons) override;
    Result<CloseFnResult> CloseFiscalArchive() override;

    // The fiscal storage's documents and the OFD exchange
    Result<int64_t> OfdBeginRead() override;
    Result<OfdBlock> OfdReadBlock(int64_t offset, int64_t length) override;
    Error OfdEndRead() override;
    Error OfdCancelRead() override;
    Result<Bytes> OfdReadFullDocument() override;
    Error OfdLoadReceipt(const Bytes& receipt) override;
    Result<int64_t> GetCurrentDocumentType() override;
    Result<std::string> GetDocumentXMLFromFN(int64_t documentNumber) override;

    // Flash memory
    Error UploadImage(int64_t image, const Bytes& data) override;

private:
    void log(const std::string& line) const;

    DeviceLink link_;
};

// The command Register sends for a request (BASE='0'), exactly as the register gets it.
std::string registrationCommand(const RegistrationRequest& request);
// The command Reregister sends for a request and its reason codes; no reasons is an error.
Result<std::string> reregistrationCommand(const RegistrationRequest& request, const std::vector<int64_t>& reasons);
// The command CloseFiscalArchive sends before it prints the closing report.
inline constexpr const char* kCloseArchiveCommand = "<MAKE FISCAL='CLOSE'></MAKE>";
// The command SetCashier sends.
std::string cashierCommand(const std::string& name, const std::string& inn);
// The commands OpenShift and CloseShift send, in order: SetCashier's with an
// empty INN when a name is given, then the shift's own.
std::vector<std::string> shiftOpeningCommands(const std::string& cashierName);
std::vector<std::string> shiftClosingCommands(const std::string& cashierName);

// The date and time of an archive document (its T1012), as DD.MM.YYYY HH:MM.
Result<std::string> ExtractDocDateTime(const std::string& xmlText);
// The text of a T1012 element in any of the forms storages write
// (15-03-24T09:05, 2024-03-15T09:05:30, ...); nothing when it is none of them.
std::optional<DateTime> parseDocDateTime(std::string_view text);

}  // namespace ts::driver
