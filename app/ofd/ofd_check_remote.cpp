// The OFD road check's steps from this computer: the OFD resolves, accepts a
// connection and answers the ping; the marking server accepts a connection.
#include "app/ofd/ofd_check_steps.h"
#include "app/ofd/ofd_reach.h"
#include "common/format.h"
#include "common/text.h"

namespace ts::app::road {
namespace {

using Level = RoadLevel;

// A server as it will be dialled, and as it is shown in rows and texts.
struct Endpoint {
    std::string address;  // an IP address, resolved when it was a name
    std::string shown;    // "ofd.example:7777" as the register has it
};

// A server's address as the register has it, resolved here when it is a name.
Result<Endpoint> endpointOf(const std::string& host, int64_t port, HostResolver& resolver) {
    // Surrounding spaces are dropped before the name is tested, resolved or shown.
    const std::string name = trim(host);
    // The shown form keeps the name even after it resolves, so the user sees what the register
    // holds.
    Endpoint e{name, joinHostPort(name, port)};
    // An IPv4 or IPv6 literal is used as it is, without asking the resolver.
    if (isAddress(name)) return e;
    auto resolved = resolver.resolve(name);
    // The resolver's error becomes the result, and both callers report it as a name that is not
    // found.
    if (!resolved.ok()) return resolved.error();
    e.address = resolved.value();
    return e;
}

std::string notReachedText(const char* server, const Endpoint& e, const ReachOutcome& r,
                           std::chrono::milliseconds timeout) {
    // Refused and Silent each get their own advice; any other outcome, Broken included, shows the
    // outcome's detail.
    switch (r.reach) {
        case Reach::Refused:
            return format("%s %s не принимает соединения: сервер не работает или адрес и порт неверны. Сверьте их с "
                          "договором; если они верны, позвоните в поддержку.",
                          server, e.shown);
        case Reach::Silent:
            return format("Соединение с %s %s не открылось за %s: путь закрыт брандмауэром или сетью. Проверьте "
                          "доступ в интернет и брандмауэр.",
                          server, e.shown, secondsText(timeout));
        default:
            return format("Соединение с %s %s не открылось (%s): проверьте адрес на вкладке «Сервис».", server,
                          e.shown, r.detail);
    }
}

}  // namespace

// Step 5: from this computer the OFD resolves, accepts and answers the ping.
RoadRow ofdRow(const Result<driver::OfdSettings>& settings, const Result<driver::FnStatus>& fn,
               const OfdCheckOptions& options, HostResolver& resolver) {
    // A missing address or a port outside 1–65535 is only a Warning here: step 3 judges the same
    // settings as a Fault, so the breakdown stays at step 3.
    if (!settings.ok() || trim(settings.value().Addr).empty() || settings.value().Port < 1 ||
        settings.value().Port > 65535) {
        return row(RoadStep::Ofd, "—", Level::Warning, "Не проверялось: в ККТ нет верного адреса ОФД.");
    }
    const driver::OfdSettings& s = settings.value();
    auto endpoint = endpointOf(s.Addr, s.Port, resolver);
    if (!endpoint.ok()) {
        return row(RoadStep::Ofd, joinHostPort(trim(s.Addr), s.Port), Level::Fault,
                   "Имя ОФД " + trim(s.Addr) + " не находится (" + endpoint.error().message() +
                       "): сверьте имя с договором и проверьте DNS компьютера.");
    }
    const Endpoint& e = endpoint.value();
    // The range test above keeps the port within 1–65535, so the cast keeps its value.
    const auto port = static_cast<uint16_t>(s.Port);
    const ReachOutcome opened = openConnection(e.address, port, options.connectTimeout);
    // A connection that does not open ends the step as a Fault before any ping is sent.
    if (opened.reach != Reach::Answered) {
        return row(RoadStep::Ofd, e.shown, Level::Fault, notReachedText("ОФД", e, opened, options.connectTimeout));
    }
    // The ping carries the FN number, so it requires all 16 characters; without them, a connection
    // that opens is only a Warning.
    if (!fn.ok() || fn.value().Serial.size() != 16) {
        return row(RoadStep::Ofd, e.shown, Level::Warning,
                   "Соединение с ОФД открывается; пинг не отправлен: номер ФН не прочитан.");
    }
    const ReachOutcome ping = pingOfd(e.address, port, fn.value().Serial, options.answerTimeout);
    // The figure adds the ping's duration in milliseconds to the shown address.
    const std::string figure = e.shown + format(", %d мс", ping.took.count());
    switch (ping.reach) {
        case Reach::Answered:
            return row(RoadStep::Ofd, figure, Level::Ok, "ОФД принимает соединение и отвечает на пинг.");
        // The connection opened, but no answer came within answerTimeout.
        case Reach::Silent:
            return row(RoadStep::Ofd, figure, Level::Fault,
                       format("ОФД %s принимает соединение, но не отвечает на пинг за %s: сервер перегружен или "
                              "соединение перехватывается по пути. Повторите позже; если не пройдёт, позвоните в "
                              "поддержку ОФД.",
                              e.shown, secondsText(options.answerTimeout)));
        // A refusal at ping time gets the same advice as a refused connection.
        case Reach::Refused:
            return row(RoadStep::Ofd, figure, Level::Fault, notReachedText("ОФД", e, ping, options.connectTimeout));
        // Broken leaves the switch and reaches the error sentence below, which quotes the ping's
        // detail.
        case Reach::Broken: break;
    }
    return row(RoadStep::Ofd, figure, Level::Fault,
               "ОФД " + e.shown + " отвечает на пинг ошибкой (" + ping.detail +
                   "): по этому адресу не ОФД или сервер ОФД неисправен. Сверьте адрес с договором и позвоните в "
                   "поддержку ОФД.");
}

// Step 6: the marking server, where the register works with marked goods.
RoadRow oismRow(const Result<driver::RegData>& registration, const Result<driver::OismSettings>& oism,
                const OfdCheckOptions& options, HostResolver& resolver) {
    // Only a registration read with MarkAttr "1" makes the marking server part of the road.
    const bool marked = registration.ok() && registration.value().MarkAttr == "1";
    // The address is shown whenever it was read, even when the step is not used.
    const std::string figure =
        oism.ok() && !trim(oism.value().Addr).empty() ? joinHostPort(trim(oism.value().Addr), oism.value().Port) : "—";
    // An unused server is Ok; a failed registration read is Ok as well, only with its own text.
    if (!marked) {
        return row(RoadStep::Oism, figure, Level::Ok,
                   registration.ok() ? "Не используется: ККТ не работает с маркированными товарами."
                                     : "Не проверялось: параметры регистрации не прочитаны.");
    }
    // The settings read matters only in marking mode, so its failure is a Fault only here.
    if (!oism.ok()) {
        return row(RoadStep::Oism, oism.error().message(), Level::Fault,
                   "ККТ не отдаёт настройки сервера маркировки: " + oism.error().message() + ".");
    }
    const driver::OismSettings& s = oism.value();
    if (trim(s.Addr).empty() || s.Port < 1 || s.Port > 65535) {
        return row(RoadStep::Oism, figure, Level::Fault,
                   "ККТ работает с маркированными товарами, а адрес сервера маркировки не задан или неверен: впишите "
                   "адрес и порт ОИСМ на вкладке «Сервис».");
    }
    auto endpoint = endpointOf(s.Addr, s.Port, resolver);
    if (!endpoint.ok()) {
        return row(RoadStep::Oism, figure, Level::Fault,
                   "Имя сервера маркировки " + trim(s.Addr) + " не находится (" + endpoint.error().message() +
                       "): проверьте его и DNS компьютера.");
    }
    // The marking server only gets a connection opened to it; no ping is sent.
    const ReachOutcome opened =
        openConnection(endpoint.value().address, static_cast<uint16_t>(s.Port), options.connectTimeout);
    if (opened.reach != Reach::Answered) {
        return row(RoadStep::Oism, figure, Level::Fault,
                   notReachedText("сервером маркировки", endpoint.value(), opened, options.connectTimeout));
    }
    // The figure here is the address as the register has it, not the resolved one.
    return row(RoadStep::Oism, figure, Level::Ok, "Сервер маркировки принимает соединение.");
}


}  // namespace ts::app::road
