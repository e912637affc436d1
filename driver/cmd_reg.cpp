// Registration, re-registration and the closing of the fiscal archive.
#include "driver/command_support.h"
#include "driver/orvek_driver.h"

namespace ts::driver {
namespace {

// The mode flags of a registration, in the order their attributes are written.
struct RegFlag {
    const char* attribute;
    bool RegistrationRequest::*flag;
};

constexpr RegFlag kRegFlags[] = {
    {"T1108", &RegistrationRequest::InternetCalc}, {"T1109", &RegistrationRequest::Service},
    {"T1110", &RegistrationRequest::BSO},          {"T1126", &RegistrationRequest::Lottery},
    {"T1193", &RegistrationRequest::Gambling},     {"T1207", &RegistrationRequest::Excise},
    {"MARK", &RegistrationRequest::Marking},       {"PAWN", &RegistrationRequest::PawnShop},
    {"INS", &RegistrationRequest::Insurance},      {"DINE", &RegistrationRequest::Catering},
    {"OPT", &RegistrationRequest::Wholesale},      {"VEND", &RegistrationRequest::Vending},
    {"T1001", &RegistrationRequest::AutomatMode},  {"T1002", &RegistrationRequest::AutonomousMode},
    {"T1056", &RegistrationRequest::Encryption},   {"T1221", &RegistrationRequest::PrinterAutomat},
};

std::string tagElement(const char* tag, const std::string& text) {
    return std::string("<") + tag + ">" + escapeXMLText(text) + "</" + tag + ">";
}

std::string registrationAttributes(const RegistrationRequest& r) {
    std::string attrs = formatArgs("BASE='%s' T1062='%s'",
                                    {escapeXMLText(r.Base), escapeXMLText(r.TaxSystems)});
    if (!r.TaxSystemBase.empty()) {
        attrs += formatArgs(" T1062_Base='%s'", {escapeXMLText(r.TaxSystemBase)});
    }
    for (const RegFlag& f : kRegFlags) {
        if (r.*f.flag) attrs += std::string(" ") + f.attribute + "='1'";
    }
    if (!r.FfdVer.empty()) attrs += formatArgs(" T1209='%s'", {escapeXMLText(r.FfdVer)});
    if (!r.AutomatNumber.empty()) {
        attrs += formatArgs(" T1036='%s'", {escapeXMLText(r.AutomatNumber)});
    }
    return attrs;
}

std::string registrationElements(const RegistrationRequest& r) {
    std::string elements = tagElement("T1048", r.OrgName) + tagElement("T1009", r.Address) +
                           tagElement("T1187", r.Place) + tagElement("T1046", r.OfdName) +
                           tagElement("T1017", r.OfdInn);
    // The user's INN and the device's number are fixed at the first registration.
    if (!r.IsReregistration) elements += tagElement("T1018", r.Inn) + tagElement("T1037", r.RNM);
    elements += tagElement("T1060", r.FnsSite) + tagElement("T1117", r.SenderEmail);
    if (!r.AutomatNumber.empty()) elements += tagElement("T1036", r.AutomatNumber);
    return elements;
}

// The register answered, but not in a form that can be read (a connection
// that closed in the middle of the answer hands on what arrived): the
// document may exist, as when the answer is lost.
Error unreadableAnswer(const std::string& context, const Error& inner) {
    return Error(Error::wrap(context, inner).message(), kErrorAnswerLost);
}

Result<RegResponse> performRegistration(OrvekDriver& driver, const std::string& command) {
    Result<Bytes> answer = driver.sendCommand(command);
    if (!answer.ok()) return answer.error();
    auto resp = decodeRecord<RegResponse>(answer.value());
    if (!resp.ok()) return unreadableAnswer("ошибка парсинга ответа регистрации", resp.error());
    return resp;
}

std::string commandOf(const RegistrationRequest& request) {
    return formatArgs("<REG %s>%s</REG>", {registrationAttributes(request), registrationElements(request)});
}

}  // namespace

std::string registrationCommand(const RegistrationRequest& request) {
    RegistrationRequest r = request;
    r.IsReregistration = false;
    r.Base = "0";
    return commandOf(r);
}

Result<std::string> reregistrationCommand(const RegistrationRequest& request, const std::vector<int64_t>& reasons) {
    if (reasons.empty()) return Error("не указаны причины перерегистрации");
    RegistrationRequest r = request;
    r.IsReregistration = true;
    r.Base.clear();
    for (size_t i = 0; i < reasons.size(); ++i) {
        if (i > 0) r.Base += ",";
        r.Base += dec(reasons[i]);
    }
    return commandOf(r);
}

Result<RegResponse> OrvekDriver::Register(const RegistrationRequest& request) {
    return performRegistration(*this, registrationCommand(request));
}

Result<RegResponse> OrvekDriver::Reregister(const RegistrationRequest& request,
                                            const std::vector<int64_t>& reasons) {
    auto command = reregistrationCommand(request, reasons);
    if (!command.ok()) return command.error();
    return performRegistration(*this, command.value());
}

Result<CloseFnResult> OrvekDriver::CloseFiscalArchive() {
    Result<Bytes> answer = sendCommand(kCloseArchiveCommand);
    if (!answer.ok()) return answer.error();
    auto closed = decodeRecord<CloseFnResult>(answer.value());
    if (!closed.ok()) return unreadableAnswer("ошибка парсинга ответа закрытия ФН", closed.error());
    // The archive is closed by now: a report that does not print is told
    // beside the document, never in its place.
    if (Error err = sendOnly(*this, "<PRINT/>")) {
        closed.value().PrintFailure = Error::wrap("ошибка печати отчета о закрытии ФН", err).message();
    }
    return closed;
}

}  // namespace ts::driver
