// Shifts, reports, paper handling, device jobs and sales receipts.
#include <initializer_list>

#include "driver/command_support.h"
#include "driver/orvek_driver.h"

namespace ts::driver {
namespace {

// Commands sent in order; the first failure stops the rest.
Error sendSequence(OrvekDriver& driver, std::initializer_list<const char*> commands) {
    for (const char* command : commands) {
        if (Error err = sendOnly(driver, command)) return err;
    }
    return {};
}

constexpr const char* kOpenShiftCommand = "<Do SHIFT='OPEN'/>";
constexpr const char* kCloseShiftCommand = "<Do SHIFT='CLOSE'/>";

// The shift's commands: the cashier first when there is a name, then `shiftCommand`.
std::vector<std::string> shiftCommands(const std::string& cashierName, const char* shiftCommand) {
    std::vector<std::string> commands;
    if (!cashierName.empty()) commands.push_back(cashierCommand(cashierName, ""));
    commands.emplace_back(shiftCommand);
    return commands;
}

// Sends them in turn. Every command but the last sets the cashier: one
// refused says so, and the shift's command is not sent.
Error sendShiftCommands(OrvekDriver& driver, const std::vector<std::string>& commands) {
    for (size_t i = 0; i < commands.size(); ++i) {
        const bool setsCashier = i + 1 < commands.size();
        Error err = sendOnly(driver, commands[i]);
        if (err) return setsCashier ? Error::wrap("ошибка установки кассира", err) : err;
    }
    return {};
}

// Tax-rate codes the device knows; anything else is sold without VAT (6).
int64_t deviceTaxCode(int64_t tax) {
    return tax >= 1 && tax <= 6 ? tax : 6;
}

}  // namespace

std::vector<std::string> shiftOpeningCommands(const std::string& cashierName) {
    return shiftCommands(cashierName, kOpenShiftCommand);
}

std::vector<std::string> shiftClosingCommands(const std::string& cashierName) {
    return shiftCommands(cashierName, kCloseShiftCommand);
}

Error OrvekDriver::OpenShift(const std::string& cashierName) {
    return sendShiftCommands(*this, shiftOpeningCommands(cashierName));
}

Error OrvekDriver::CloseShift(const std::string& cashierName) {
    return sendShiftCommands(*this, shiftClosingCommands(cashierName));
}

Error OrvekDriver::PrintXReport() {
    return sendSequence(*this, {"<MAKE REPORT='X'/>", "<PRINT/>"});
}

Error OrvekDriver::PrintZReport() {
    return sendSequence(*this, {"<MAKE REPORT='Z'/>", "<PRINT/>"});
}

Error OrvekDriver::PrintDiagnostics() {
    return PrintXReport();
}

Error OrvekDriver::PrintLastDocument() {
    return sendOnly(*this, "<PRINT/>");
}

Error OrvekDriver::Feed(int64_t lines) {
    return sendOnly(*this, formatArgs("<FEED N='%d'/>", {dec(lines)}));
}

Error OrvekDriver::Cut() {
    return sendOnly(*this, "<CUT/>");
}

Error OrvekDriver::DeviceJob(int64_t job) {
    return sendOnly(*this, formatArgs("<DEVICE JOB='%d'/>", {dec(job)}));
}

Error OrvekDriver::RebootDevice() {
    return DeviceJob(0);
}

Error OrvekDriver::ResetMGM() {
    return sendOnly(*this, "<MAKE FISCAL='RESET'/>");
}

Error OrvekDriver::OpenCheck(int64_t receiptType, int64_t taxSystem) {
    return sendOnly(*this, formatArgs("<Do CHECK='OPEN' TYPE='%d' TAX='%d' MERGE='0'/>",
                                       {dec(receiptType), dec(taxSystem)}));
}

Error OrvekDriver::OpenCorrectionCheck(int64_t receiptType, int64_t taxSystem) {
    return sendOnly(*this, formatArgs("<Do CHECK='CORR' TYPE='%d' TAX='%d'/>",
                                       {dec(receiptType), dec(taxSystem)}));
}

Error OrvekDriver::AddPosition(const ItemPosition& item) {
    return sendOnly(
        *this,
        formatArgs("<ADD ITEM='%s' TAX='%d' UNIT='0' PRICE='%s' TOTAL='%s' TYPE='1' MODE='4'>"
                    "<NAME>%s</NAME></ADD>",
                    {fixedDecimals(item.Quantity, 3), dec(deviceTaxCode(item.Tax)),
                     fixedDecimals(item.Price, 2), fixedDecimals(item.Price * item.Quantity, 2),
                     escapeXMLText(item.Name)}));
}

Error OrvekDriver::Subtotal() {
    return sendOnly(*this, "<Do CHECK='TOTAL'/>");
}

Error OrvekDriver::Payment(const PaymentInfo& payment) {
    // The payment attributes in the order they are written, and the kind each takes.
    struct PaymentSlot {
        const char* attribute;
        int64_t kind;
    };
    static constexpr PaymentSlot kSlots[] = {{"PA", 0}, {"PB", 1}, {"PC", 2}, {"PD", 3}, {"PE", 4}};
    // Kinds without a slot of their own are paid as kind 1.
    const int64_t kind = payment.Type >= 0 && payment.Type <= 4 ? payment.Type : 1;

    std::string command = "<Do CHECK='PAY'";
    for (const PaymentSlot& slot : kSlots) {
        command += std::string(" ") + slot.attribute + "='" +
                   fixedDecimals(slot.kind == kind ? payment.Sum : 0.0, 2) + "'";
    }
    command += "/>";
    return sendOnly(*this, command);
}

Error OrvekDriver::CloseCheck() {
    return sendSequence(*this, {"<Do CHECK='END'/>", "<Do CHECK='CLOSE'/>", "<PRINT/>"});
}

Error OrvekDriver::CancelCheck() {
    return sendOnly(*this, "<Do CHECK='CANCEL'/>");
}

}  // namespace ts::driver
