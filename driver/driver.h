// The device operations, by family. Every operation is one command or a short
// fixed sequence on the connected register, and returns an error value (empty
// on success); results come in a Result. A device error comes back with its
// table text. Implementations serialise commands from any thread, but a
// sequence of operations is not atomic.
//
// Beside each operation: what it does, and the command text it sends (an
// argument shown by its name or an example value). A command that makes or
// changes a fiscal document is sent once only (see device_link.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "common/error.h"
#include "driver/records.h"

namespace ts::driver {

class Driver {
public:
    virtual ~Driver() = default;

    // --- Connection. Neither sends a command.

    // Opens the serial port of the configuration, or checks that its TCP target accepts a connection.
    virtual Error Connect() = 0;
    // Closes the serial port (over TCP each command has its own connection); always succeeds.
    virtual Error Disconnect() = 0;
    // How long the link waits for an answer: a register given this long since a command went out has
    // finished it.
    virtual std::chrono::milliseconds answerTimeout() const = 0;

    // --- Identity and state: queries that change nothing.

    // The model name: <GET DEV='?'/>.
    virtual Result<std::string> GetModel() = 0;
    // Firmware version, serial number and MAC address: <GET VER='?'/>.
    virtual Result<VersionInfo> GetVersion() = 0;
    // The summary of model, serial, registration and storage the information tab shows: <GET DEV='?'/>,
    // <GET VER='?'/>, <GET REG='?'/>, <GET INFO='F'/>; an unreadable model or version is left empty.
    virtual Result<FiscalInfo> GetFiscalInfo() = 0;
    // The registration parameters stored in the device: <GET REG='?'/>.
    virtual Result<RegData> GetRegistrationData() = 0;
    // The fiscal storage's state (serial, phase, validity, last document): <GET INFO='F'/>.
    virtual Result<FnStatus> GetFnStatus() = 0;
    // Shift number and state, documents in it, unsent documents: <GET INFO='0'/>.
    virtual Result<ShiftStatus> GetShiftStatus() = 0;
    // The shift's income, payout and cash totals: <GET INFO='1'/>.
    virtual Result<ShiftTotals> GetShiftTotals() = 0;
    // How many documents wait for the OFD, and the first of them: <GET INFO='O'/>.
    virtual Result<OfdExchangeStatus> GetOfdExchangeStatus() = 0;
    // The state of marked-goods checking: <GET INFO='M'/>.
    virtual Result<MarkingStatus> GetMarkingStatus() = 0;
    // The tax rates: <GET TAX='?'/>.
    virtual Result<TaxRates> GetTaxRates() = 0;
    // The device clock: <GET DATE='?' TIME='?'/>.
    virtual Result<DateTime> GetDateTime() = 0;
    // The raw power flag value: <GET POWER='?'/>, off the traffic log (the monitor polls it).
    virtual Result<int64_t> GetPowerStatus() = 0;
    // Whether the power flag still reads 1 (no restart since it was set): GetPowerStatus, off the traffic log.
    virtual Result<bool> GetPowerFlag() = 0;

    // --- Settings, read.

    // The cashier's name and INN: <GET CASHIER='?'/>.
    virtual Result<CashierInfo> GetCashier() = 0;
    // The serial port speed: <GET COM='?'/>.
    virtual Result<int32_t> GetComSettings() = 0;
    // The lines of one of the four receipt headers (cliche): <GET HEADER='n'/>; a line without a format gets
    // "000000".
    virtual Result<std::vector<ClicheLineData>> GetHeader(int64_t header) = 0;
    // The device's network address, mask, port, DNS and gateway: <GET LAN='?'/>.
    virtual Result<LanSettings> GetLanSettings() = 0;
    // The cash drawer's pulse settings: <GET CD='?'/>.
    virtual Result<DrawerSettings> GetMoneyDrawerSettings() = 0;
    // The OFD server address, port and timers: <GET OFD='?'/>.
    virtual Result<OfdSettings> GetOfdSettings() = 0;
    // The marking server (OISM) address and port: <GET OISM='?'/>.
    virtual Result<OismSettings> GetOismSettings() = 0;
    // The key server (OKP) address and port: <GET OKP='?'/>; the address from OKP when ADDR is empty.
    virtual Result<ServerSettings> GetOkpSettings() = 0;
    // The device's option bits: <OPTION/>.
    virtual Result<DeviceOptions> GetOptions() = 0;
    // The printer model, speed, paper width and font: <GET PRINTER='?'/>.
    virtual Result<PrinterSettings> GetPrinterSettings() = 0;
    // The device's time zone number: <GET TIMEZONE='?'/>.
    virtual Result<int64_t> GetTimezone() = 0;

    // --- Settings, written: one command each, whose answer only has to be a success. Texts are escaped.

    // Sets the cashier's name and INN: <SET CASHIER='name' INN='inn'/>.
    virtual Error SetCashier(const std::string& name, const std::string& inn) = 0;
    // Sets the serial port speed: <SET COM='speed'/>.
    virtual Error SetComSettings(int32_t speed) = 0;
    // Sets the device clock: <SET DATE='YYYY-MM-DD' TIME='hh:mm:ss' />.
    virtual Error SetDateTime(const DateTime& value) = 0;
    // Writes all lines of one receipt header, at most ten:
    // <SET HEADER='n'><L0 FORM='format'>text</L0>...</SET> (an empty format is "000000").
    virtual Error SetHeader(int64_t header, const std::vector<ClicheLineData>& lines) = 0;
    // Writes one line of a receipt header with its format: <SET HEADER='n'><Li FORM='format'>text</Li></SET>.
    virtual Error SetHeaderLine(int64_t header, int64_t line, const std::string& text,
                                const std::string& format) = 0;
    // Sets the device's network settings: <SET LAN='addr' MASK='mask' PORT='port' DNS='dns' GW='gateway'/>.
    virtual Error SetLanSettings(const LanSettings& settings) = 0;
    // Sets the cash drawer's pulse settings: <SET CD='pin' RISE='rise' FALL='fall'/>.
    virtual Error SetMoneyDrawerSettings(const DrawerSettings& settings) = 0;
    // Sets the OFD server address, port and timers:
    // <SET OFD='addr' PORT='port' CLIENT='client' TimerFN='fn' TimerOFD='ofd'/>.
    virtual Error SetOfdSettings(const OfdSettings& settings) = 0;
    // Sets the marking server address and port: <SET OISM='addr' PORT='port'/>.
    virtual Error SetOismSettings(const ServerSettings& settings) = 0;
    // Sets the key server address and port: <SET OKP='addr' PORT='port'/> (OKP's text when ADDR is empty).
    virtual Error SetOkpSettings(const ServerSettings& settings) = 0;
    // Sets one option bit, numbered 0 to 9: <OPTION bN='value'/>.
    virtual Error SetOption(int64_t option, int64_t value) = 0;
    // Sets the power flag (1 after the user has seen a restart): <SET POWER='value'/>.
    virtual Error SetPowerFlag(int64_t value) = 0;
    // Sets the printer model, speed, paper width and font:
    // <SET PRINTER='model' BAUDRATE='speed' PAPER='width' FONT='font'/>.
    virtual Error SetPrinterSettings(const PrinterSettings& settings) = 0;
    // Sets the time zone number: <SET TIMEZONE='zone'/>.
    virtual Error SetTimezone(int64_t zone) = 0;

    // --- Service operations.

    // Resets the device's settings to the factory state: <SET FACTORY=''/>.
    virtual Error TechReset() = 0;
    // Runs a numbered device job (0 restarts the device): <DEVICE JOB='n'/>.
    virtual Error DeviceJob(int64_t job) = 0;
    // Restarts the device: <DEVICE JOB='0'/>.
    virtual Error RebootDevice() = 0;
    // Resets the fiscal module (MGM): <MAKE FISCAL='RESET'/>, sent once.
    virtual Error ResetMGM() = 0;

    // --- Shifts, reports and paper. The shift commands and the Z report are sent once.

    // Sets the cashier (SetCashier with an empty INN, skipped without a name), then opens a shift:
    // <Do SHIFT='OPEN'/>.
    virtual Error OpenShift(const std::string& cashierName) = 0;
    // Sets the cashier as OpenShift does, then closes the shift (the Z report): <Do SHIFT='CLOSE'/>.
    virtual Error CloseShift(const std::string& cashierName) = 0;
    // Makes and prints the X report: <MAKE REPORT='X'/>, then <PRINT/>.
    virtual Error PrintXReport() = 0;
    // Makes and prints the Z report: <MAKE REPORT='Z'/>, then <PRINT/>.
    virtual Error PrintZReport() = 0;
    // Prints the diagnostic (X) report: PrintXReport's commands.
    virtual Error PrintDiagnostics() = 0;
    // Prints the last document again: <PRINT/>.
    virtual Error PrintLastDocument() = 0;
    // Feeds the paper by N lines: <FEED N='lines'/>.
    virtual Error Feed(int64_t lines) = 0;
    // Cuts the paper: <CUT/>.
    virtual Error Cut() = 0;

    // --- Receipts: every command is sent once.

    // Opens a receipt of a type under a tax system: <Do CHECK='OPEN' TYPE='type' TAX='system' MERGE='0'/>.
    virtual Error OpenCheck(int64_t receiptType, int64_t taxSystem) = 0;
    // Opens a correction receipt: <Do CHECK='CORR' TYPE='type' TAX='system'/>.
    virtual Error OpenCorrectionCheck(int64_t receiptType, int64_t taxSystem) = 0;
    // Adds one item line to the open receipt (quantity, price, tax, name; a tax code outside 1-6 becomes 6):
    // <ADD ITEM='1.000' TAX='6' UNIT='0' PRICE='0.00' TOTAL='0.00' TYPE='1' MODE='4'><NAME>name</NAME></ADD>.
    virtual Error AddPosition(const ItemPosition& item) = 0;
    // Shows the subtotal of the open receipt: <Do CHECK='TOTAL'/>.
    virtual Error Subtotal() = 0;
    // Records a payment for the open receipt, its sum in the slot of its kind 0-4 (another kind pays as 1):
    // <Do CHECK='PAY' PA='0.00' PB='0.00' PC='0.00' PD='0.00' PE='0.00'/>.
    virtual Error Payment(const PaymentInfo& payment) = 0;
    // Ends, closes and prints the open receipt: <Do CHECK='END'/>, <Do CHECK='CLOSE'/>, <PRINT/>.
    virtual Error CloseCheck() = 0;
    // Cancels the open receipt: <Do CHECK='CANCEL'/>.
    virtual Error CancelCheck() = 0;

    // --- Registration and the fiscal archive: sent once.

    // Registers the device with the fiscal storage; returns the document number and sign:
    // <REG BASE='0' T1062='...' ...>...</REG> (registrationCommand).
    virtual Result<RegResponse> Register(const RegistrationRequest& request) = 0;
    // Re-registers with the given reason codes (none is an error): <REG BASE='codes' ...>...</REG> without the
    // user's INN and the device's number (reregistrationCommand).
    virtual Result<RegResponse> Reregister(const RegistrationRequest& request,
                                           const std::vector<int64_t>& reasons) = 0;
    // Closes the fiscal storage for good and prints the report; returns its document number and sign, and why
    // the report did not print: <MAKE FISCAL='CLOSE'></MAKE>, then <PRINT/>.
    virtual Result<CloseFnResult> CloseFiscalArchive() = 0;

    // --- The fiscal storage's documents and the OFD exchange.

    // Starts reading the next message for the OFD; returns its length: <Do OFD='BEGIN'/>.
    virtual Result<int64_t> OfdBeginRead() = 0;
    // Reads one block, at most 1000 bytes, of the message being read: <Do OFD='READ' OFFSET='o' LENGTH='n'/>.
    virtual Result<OfdBlock> OfdReadBlock(int64_t offset, int64_t length) = 0;
    // Finishes the read; the device moves on to the next message: <Do OFD='END'/>.
    virtual Error OfdEndRead() = 0;
    // Abandons the read started by OfdBeginRead: <Do OFD='CANCEL'/>.
    virtual Error OfdCancelRead() = 0;
    // Begin, read every block and end: the whole message for the OFD (a failed block cancels the read).
    virtual Result<Bytes> OfdReadFullDocument() = 0;
    // Hands the OFD's receipt for the last message to the fiscal storage:
    // <DO OFD='LOAD' LENGTH='n'>HEX</DO>.
    virtual Error OfdLoadReceipt(const Bytes& receipt) = 0;
    // The type of the document open in the device: <GET DOC='0'/>.
    virtual Result<int64_t> GetCurrentDocumentType() = 0;
    // One fiscal document from the storage's archive, as XML text: <GET DOC='X:n'/> for its place, then
    // <READ OFFSET='hex' LENGTH='n'/> for each 512-byte block. The text is UTF-8, and its XML declaration,
    // if it names an encoding, says so.
    virtual Result<std::string> GetDocumentXMLFromFN(int64_t documentNumber) = 0;

    // --- Flash memory.

    // Writes an image (logo) into a flash slot (image + 100) in 512-byte blocks, then commits it:
    // <FLASH MODE='1' LENGTH='n' OFFSET='slot'>hex</FLASH> each, then <FLASH MODE='3' LENGTH='0' OFFSET='0'/>.
    virtual Error UploadImage(int64_t image, const Bytes& data) = 0;
};

}  // namespace ts::driver
