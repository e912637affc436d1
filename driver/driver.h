// The device operations. Every operation returns an error value (empty on
// success); results come in a Result. Implementations serialise commands
// from any thread, but a sequence of operations is not atomic.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/error.h"
#include "driver/records.h"

namespace ts::driver {

class Driver {
public:
    virtual ~Driver() = default;

    virtual Error AddPosition(const ItemPosition& item) = 0;
    virtual Error CancelCheck() = 0;
    virtual Error CloseCheck() = 0;
    virtual Result<CloseFnResult> CloseFiscalArchive() = 0;
    virtual Error CloseShift(const std::string& cashierName) = 0;
    virtual Error Connect() = 0;
    virtual Error Cut() = 0;
    virtual Error DeviceJob(int64_t job) = 0;
    virtual Error Disconnect() = 0;
    virtual Error Feed(int64_t lines) = 0;
    virtual Result<CashierInfo> GetCashier() = 0;
    virtual Result<int32_t> GetComSettings() = 0;
    virtual Result<int64_t> GetCurrentDocumentType() = 0;
    virtual Result<DateTime> GetDateTime() = 0;
    virtual Result<std::string> GetDocumentXMLFromFN(int64_t documentNumber) = 0;
    virtual Result<FiscalInfo> GetFiscalInfo() = 0;
    virtual Result<FnStatus> GetFnStatus() = 0;
    virtual Result<std::vector<ClicheLineData>> GetHeader(int64_t header) = 0;
    virtual Result<LanSettings> GetLanSettings() = 0;
    virtual Result<MarkingStatus> GetMarkingStatus() = 0;
    virtual Result<std::string> GetModel() = 0;
    virtual Result<DrawerSettings> GetMoneyDrawerSettings() = 0;
    virtual Result<OfdExchangeStatus> GetOfdExchangeStatus() = 0;
    virtual Result<OfdSettings> GetOfdSettings() = 0;
    virtual Result<OismSettings> GetOismSettings() = 0;
    virtual Result<ServerSettings> GetOkpSettings() = 0;
    virtual Result<DeviceOptions> GetOptions() = 0;
    virtual Result<bool> GetPowerFlag() = 0;
    virtual Result<int64_t> GetPowerStatus() = 0;
    virtual Result<PrinterSettings> GetPrinterSettings() = 0;
    virtual Result<RegData> GetRegistrationData() = 0;
    virtual Result<ShiftStatus> GetShiftStatus() = 0;
    virtual Result<ShiftTotals> GetShiftTotals() = 0;
    virtual Result<TaxRates> GetTaxRates() = 0;
    virtual Result<int64_t> GetTimezone() = 0;
    virtual Result<VersionInfo> GetVersion() = 0;
    virtual Result<int64_t> OfdBeginRead() = 0;
    virtual Error OfdCancelRead() = 0;
    virtual Error OfdEndRead() = 0;
    virtual Error OfdLoadReceipt(const Bytes& receipt) = 0;
    virtual Result<OfdBlock> OfdReadBlock(int64_t offset, int64_t length) = 0;
    virtual Result<Bytes> OfdReadFullDocument() = 0;
    virtual Error OpenCheck(int64_t receiptType, int64_t taxSystem) = 0;
    virtual Error OpenCorrectionCheck(int64_t receiptType, int64_t taxSystem) = 0;
    virtual Error OpenShift(const std::string& cashierName) = 0;
    virtual Error Payment(const PaymentInfo& payment) = 0;
    virtual Error PrintDiagnostics() = 0;
    virtual Error PrintLastDocument() = 0;
    virtual Error PrintXReport() = 0;
    virtual Error PrintZReport() = 0;
    virtual Error RebootDevice() = 0;
    virtual Result<RegResponse> Register(const RegistrationRequest& request) = 0;
    virtual Result<RegResponse> Reregister(const RegistrationRequest& request,
                                           const std::vector<int64_t>& reasons) = 0;
    virtual Error ResetMGM() = 0;
    virtual Error SetCashier(const std::string& name, const std::string& inn) = 0;
    virtual Error SetComSettings(int32_t speed) = 0;
    virtual Error SetDateTime(const DateTime& value) = 0;
    virtual Error SetHeader(int64_t header, const std::vector<ClicheLineData>& lines) = 0;
    virtual Error SetHeaderLine(int64_t header, int64_t line, const std::string& text,
                                const std::string& format) = 0;
    virtual Error SetLanSettings(const LanSettings& settings) = 0;
    virtual Error SetMoneyDrawerSettings(const DrawerSettings& settings) = 0;
    virtual Error SetOfdSettings(const OfdSettings& settings) = 0;
    virtual Error SetOismSettings(const ServerSettings& settings) = 0;
    virtual Error SetOkpSettings(const ServerSettings& settings) = 0;
    virtual Error SetOption(int64_t option, int64_t value) = 0;
    virtual Error SetPowerFlag(int64_t value) = 0;
    virtual Error SetPrinterSettings(const PrinterSettings& settings) = 0;
    virtual Error SetTimezone(int64_t zone) = 0;
    virtual Error Subtotal() = 0;
    virtual Error TechReset() = 0;
    virtual Error UploadImage(int64_t image, const Bytes& data) = 0;
};

}  // namespace ts::driver
