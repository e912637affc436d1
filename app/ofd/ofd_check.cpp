// The road check's steps: each reads what it needs (the register's plain
// queries, a connection from this computer) and judges it into one row.
#include "app/ofd/ofd_check.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include <asio.hpp>

#include "app/health/day_and_duration.h"
#include "app/info_rows.h"
#include "app/ofd/ofd_reach.h"
#include "app/service/service_clock.h"
#include "common/format.h"
#include "common/plural.h"
#include "common/text.h"

namespace ts::app {
namespace {

using Level = RoadLevel;
using std::chrono::sys_days;

struct StepTitle {
    RoadStep step;
    const char* name;
    const char* what;
};

constexpr StepTitle kStepTitles[] = {
    {RoadStep::Register, "register", "ККТ и ФН"},
    {RoadStep::Unsent, "unsent", "Неотправленные документы"},
    {RoadStep::OfdSettings, "ofd-settings", "Настройки ОФД в ККТ"},
    {RoadStep::Lan, "lan", "Сеть ККТ (LAN)"},
    {RoadStep::Ofd, "ofd", "ОФД с этого компьютера"},
    {RoadStep::Oism, "oism", "Сервер маркировки (ОИСМ)"},
    {RoadStep::Clock, "clock", "Часы ККТ"},
};

const StepTitle& titleOf(RoadStep step) {
    for (const StepTitle& t : kStepTitles) {
        if (t.step == step) return t;
    }
    return kStepTitles[0];
}

RoadRow row(RoadStep step, std::string figure, Level level, std::string text) {
    return {step, titleOf(step).what, std::move(figure), level, std::move(text)};
}

// The FN phases: only the fiscal mode makes documents for the OFD.
struct PhaseVerdict {
    int32_t phase;
    Level level;
    const char* text;
};

constexpr PhaseVerdict kPhaseVerdicts[] = {
    {0x1, Level::Fault,
     "ФН готов к фискализации: ККТ не зарегистрирована, документов для ОФД нет. Зарегистрируйте ККТ на вкладке "
     "«Регистрация»."},
    {0x7, Level::Fault,
     "Архив ФН закрыт: новых документов не будет. Дождитесь отправки оставшихся документов и замените ФН."},
    {0xF, Level::Fault, "Архив ФН закрыт и все документы переданы: замените ФН и перерегистрируйте ККТ."},
};

constexpr uint32_t kOfdTimeoutFlag = 0x08;
constexpr const char* kClientExternal = "1";
constexpr const char* kClientBuiltIn = "0";

std::string daysText(int64_t days) { return countOf(days, kDays); }

bool isAddress(const std::string& host) {
    asio::error_code ec;
    (void)asio::ip::make_address(host, ec);
    return !ec;
}

std::optional<uint32_t> ipv4(const std::string& text) {
    asio::error_code ec;
    const auto address = asio::ip::make_address_v4(trim(text), ec);
    if (ec) return std::nullopt;
    return address.to_uint();
}

// A mask is ones then zeros: 255.255.255.0, not 255.0.255.0.
bool contiguousMask(uint32_t mask) { return mask != 0 && ((~mask + 1) & ~mask) == 0; }

std::string secondsText(std::chrono::milliseconds ms) { return format("%d с", (ms.count() + 999) / 1000); }

std::string clientText(const std::string& client) {
    if (client == kClientExternal) return "«Внешний»";
    if (client == kClientBuiltIn) return "«Встроенный (LAN)»";
    return "«" + client + "»";
}

// Step 1: the register answers, the FN makes documents and is still valid.
RoadRow registerRow(const Result<driver::FnStatus>& fn, sys_days today) {
    if (!fn.ok()) {
        return row(RoadStep::Register, fn.error().message(), Level::Fault,
                   "ККТ не отдаёт состояние ФН: " + fn.error().message() +
                       ". Проверьте, что ФН установлен, и перезапустите ККТ.");
    }
    const driver::FnStatus& s = fn.value();
    const auto code = fnPhaseCode(s.Phase);
    const auto end = deviceDay(s.Valid);
    const int64_t left = end ? (*end - today).count() : 0;
    const std::string figure = "фаза " + s.Phase + (end ? ", осталось " + daysText(left) : "");
    for (const PhaseVerdict& p : kPhaseVerdicts) {
        if (code && *code == p.phase) return row(RoadStep::Register, figure, p.level, p.text);
    }
    if (!code || *code != 0x3) {
        return row(RoadStep::Register, figure, Level::Warning,
                   "Фаза ФН «" + decodeFnPhase(s.Phase).text + "» не фискальный режим: проверьте ФН на вкладке «Регистрация».");
    }
    if (!end) {
        return row(RoadStep::Register, figure, Level::Warning,
                   "Срок действия ФН не прочитан («" + s.Valid + "»): сверьте его на вкладке «Регистрация».");
    }
    if (left < 0) {
        return row(RoadStep::Register, figure, Level::Fault,
                   "Срок действия ФН истёк " + s.Valid + ": ККТ не делает документов. Замените ФН.");
    }
    if (left < kHealthThresholds.fnWarningDaysLeft) {
        return row(RoadStep::Register, figure, Level::Warning,
                   "Срок действия ФН кончается " + s.Valid + ": закажите замену ФН.");
    }
    return row(RoadStep::Register, figure, Level::Ok, "ККТ отвечает, ФН в фискальном режиме до " + s.Valid + ".");
}

// Step 2: what waits, since when, and how long until the FN blocks the register.
RoadRow unsentRow(const Result<driver::OfdExchangeStatus>& status, const Result<driver::FnStatus>& fn,
                  sys_days today) {
    if (!status.ok()) {
        return row(RoadStep::Unsent, status.error().message(), Level::Fault,
                   "ККТ не отдаёт состояние обмена с ОФД: " + status.error().message() + ". Перезапустите ККТ.");
    }
    bool timeoutFlag = false;
    if (fn.ok()) {
        const std::string digits = trim(fn.value().Flag);
        const auto flags = hexValue<uint32_t>(digits.empty() ? "0" : digits, NumberForm{.hexPrefix = true});
        timeoutFlag = flags && (*flags & kOfdTimeoutFlag) != 0;
    }
    const std::string flagNote = timeoutFlag ? " ФН отмечает превышение времени ожидания ответа ОФД." : "";
    const int64_t count = status.value().Count;
    if (count <= 0) {
        return row(RoadStep::Unsent, timeoutFlag ? "0, флаг 0x8" : "0", timeoutFlag ? Level::Warning : Level::Ok,
                   "Все документы переданы в ОФД." + flagNote);
    }
    const auto first = deviceDay(status.value().Date);
    if (!first) {
        return row(RoadStep::Unsent, countOf(count, kDocuments), Level::Warning,
                   "Документы ждут отправки, дата первого не прочитана («" + status.value().Date + "»)." + flagNote);
    }
    const int64_t age = std::max<int64_t>(0, (today - *first).count());
    const int64_t left = kOfdBlockDays - age;
    const std::string figure = countOf(count, kDocuments) + ", первый от " + status.value().Date +
                               (left > 0 ? ", до блокировки " + daysText(left) : ", срок вышел") +
                               (timeoutFlag ? ", флаг 0x8" : "");
    if (left <= 0) {
        return row(RoadStep::Unsent, figure, Level::Fault,
                   format("Документы не переданы %d дн.: ФН блокирует ККТ. Устраните сбой ниже и отправьте их, "
                          "тогда ККТ снова пробивает чеки.",
                          age) +
                       flagNote);
    }
    if (age >= 1 || timeoutFlag) {
        return row(RoadStep::Unsent, figure, Level::Warning,
                   "Документы ждут отправки с " + status.value().Date + "; через " + daysText(left) +
                       " ФН заблокирует ККТ. Причина — в первом сбое ниже." + flagNote);
    }
    return row(RoadStep::Unsent, figure, Level::Ok, "Документы ждут отправки меньше суток: так бывает между сеансами связи.");
}

// Step 3: where the register sends, and who sends.
RoadRow settingsRow(const Result<driver::OfdSettings>& settings, int64_t unsent, bool& waitsForRelay) {
    if (!settings.ok()) {
        return row(RoadStep::OfdSettings, settings.error().message(), Level::Fault,
                   "ККТ не отдаёт настройки ОФД: " + settings.error().message() + ". Перезапустите ККТ.");
    }
    const driver::OfdSettings& s = settings.value();
    const std::string figure = (s.Addr.empty() ? std::string("адрес не задан") : joinHostPort(s.Addr, s.Port)) +
                               ", " + clientText(s.Client) + format(", таймеры ФН %d с, ОФД %d с", s.TimerFN, s.TimerOFD);
    if (trim(s.Addr).empty()) {
        return row(RoadStep::OfdSettings, figure, Level::Fault,
                   "Адрес ОФД в ККТ не задан: документам некуда уходить. Впишите адрес и порт из договора с ОФД на "
                   "вкладке «Сервис».");
    }
    if (s.Port < 1 || s.Port > 65535) {
        return row(RoadStep::OfdSettings, figure, Level::Fault,
                   format("Порт ОФД %d вне 1–65535: впишите порт из договора с ОФД на вкладке «Сервис».", s.Port));
    }
    if (s.Client == kClientExternal) {
        if (unsent > 0) {
            waitsForRelay = true;
            return row(RoadStep::OfdSettings, figure, Level::Fault,
                       "Режим клиента «Внешний»: документы уходят, только пока их передаёт программа на компьютере, "
                       "а сейчас их никто не передаёт. Нажмите «Отправить в ОФД» (tallyscope-cli ofd send --all) или "
                       "включите режим «Встроенный (LAN)» на вкладке «Сервис».");
        }
        return row(RoadStep::OfdSettings, figure, Level::Ok,
                   "Режим клиента «Внешний»: документы уходят, только пока их передаёт программа на компьютере.");
    }
    if (s.Client != kClientBuiltIn) {
        return row(RoadStep::OfdSettings, figure, Level::Warning,
                   "Режим клиента " + clientText(s.Client) + " неизвестен: выберите «Встроенный (LAN)» или «Внешний» "
                   "на вкладке «Сервис».");
    }
    if (s.TimerFN <= 0 || s.TimerOFD <= 0) {
        return row(RoadStep::OfdSettings, figure, Level::Warning,
                   "Таймер ФН или ОФД равен 0: ККТ может не начинать обмен. Впишите значения из документации ККТ на "
                   "вкладке «Сервис».");
    }
    return row(RoadStep::OfdSettings, figure, Level::Ok, "Режим клиента «Встроенный (LAN)»: ККТ отправляет документы сама.");
}

// Step 4: in the built-in mode the register leaves its network by itself.
RoadRow lanRow(const Result<driver::OfdSettings>& settings, const Result<driver::LanSettings>& lan) {
    if (!settings.ok() || settings.value().Client != kClientBuiltIn) {
        return row(RoadStep::Lan, "—", Level::Ok, "Не используется: ККТ не отправляет документы сама.");
    }
    if (!lan.ok()) {
        return row(RoadStep::Lan, lan.error().message(), Level::Fault,
                   "ККТ не отдаёт настройки сети: " + lan.error().message() + ". Перезапустите ККТ.");
    }
    const driver::LanSettings& l = lan.value();
    const std::string figure = l.Addr + "/" + l.Mask + ", шлюз " + (l.Gw.empty() ? "—" : l.Gw) + ", DNS " +
                               (l.Dns.empty() ? "—" : l.Dns);
    const auto address = ipv4(l.Addr), mask = ipv4(l.Mask), gateway = ipv4(l.Gw), dns = ipv4(l.Dns);
    const auto fault = [&figure](std::string text) { return row(RoadStep::Lan, figure, Level::Fault, std::move(text)); };
    if (!address || *address == 0) {
        return fault("IP-адрес ККТ «" + l.Addr + "» неверен: впишите адрес из сети магазина на вкладке «Сервис».");
    }
    if (!mask || !contiguousMask(*mask)) {
        return fault("Маска сети ККТ «" + l.Mask + "» неверна: обычно 255.255.255.0. Исправьте её на вкладке «Сервис».");
    }
    if (!gateway || *gateway == 0) {
        return fault("Шлюз ККТ не задан: ККТ не выйдет за пределы своей сети. Впишите адрес роутера на вкладке «Сервис».");
    }
    if ((*gateway & *mask) != (*address & *mask)) {
        return fault("Шлюз " + l.Gw + " вне сети ККТ " + l.Addr + "/" + l.Mask +
                     ": ККТ не может отправить через него ни одного пакета. Исправьте адрес, маску или шлюз на "
                     "вкладке «Сервис».");
    }
    if (!isAddress(trim(settings.value().Addr)) && (!dns || *dns == 0)) {
        return fault("Адрес ОФД задан именем (" + settings.value().Addr +
                     "), а DNS в ККТ не задан: ККТ не найдёт ОФД. Впишите DNS (обычно адрес роутера) на вкладке «Сервис».");
    }
    return row(RoadStep::Lan, figure, Level::Ok, "Адрес, маска и шлюз ККТ в одной сети.");
}

struct Endpoint {
    std::string address;  // an IP address, resolved when it was a name
    std::string shown;    // "ofd.example:7777" as the register has it
};

// A server's address as the register has it, resolved here when it is a name.
Result<Endpoint> endpointOf(const std::string& host, int64_t port, HostResolver& resolver) {
    const std::string name = trim(host);
    Endpoint e{name, joinHostPort(name, port)};
    if (isAddress(name)) return e;
    auto resolved = resolver.resolve(name);
    if (!resolved.ok()) return resolved.error();
    e.address = resolved.value();
    return e;
}

std::string notReachedText(const char* server, const Endpoint& e, const ReachOutcome& r,
                           std::chrono::milliseconds timeout) {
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

// Step 5: from this computer the OFD resolves, accepts and answers the ping.
RoadRow ofdRow(const Result<driver::OfdSettings>& settings, const Result<driver::FnStatus>& fn,
               const OfdCheckOptions& options, HostResolver& resolver) {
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
    const auto port = static_cast<uint16_t>(s.Port);
    const ReachOutcome opened = openConnection(e.address, port, options.connectTimeout);
    if (opened.reach != Reach::Answered) {
        return row(RoadStep::Ofd, e.shown, Level::Fault, notReachedText("ОФД", e, opened, options.connectTimeout));
    }
    if (!fn.ok() || fn.value().Serial.size() != 16) {
        return row(RoadStep::Ofd, e.shown, Level::Warning,
                   "Соединение с ОФД открывается; пинг не отправлен: номер ФН не прочитан.");
    }
    const ReachOutcome ping = pingOfd(e.address, port, fn.value().Serial, options.answerTimeout);
    const std::string figure = e.shown + format(", %d мс", ping.took.count());
    switch (ping.reach) {
        case Reach::Answered:
            return row(RoadStep::Ofd, figure, Level::Ok, "ОФД принимает соединение и отвечает на пинг.");
        case Reach::Silent:
            return row(RoadStep::Ofd, figure, Level::Fault,
                       format("ОФД %s принимает соединение, но не отвечает на пинг за %s: сервер перегружен или "
                              "соединение перехватывается по пути. Повторите позже; если не пройдёт, позвоните в "
                              "поддержку ОФД.",
                              e.shown, secondsText(options.answerTimeout)));
        case Reach::Refused:
            return row(RoadStep::Ofd, figure, Level::Fault, notReachedText("ОФД", e, ping, options.connectTimeout));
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
    const bool marked = registration.ok() && registration.value().MarkAttr == "1";
    const std::string figure =
        oism.ok() && !trim(oism.value().Addr).empty() ? joinHostPort(trim(oism.value().Addr), oism.value().Port) : "—";
    if (!marked) {
        return row(RoadStep::Oism, figure, Level::Ok,
                   registration.ok() ? "Не используется: ККТ не работает с маркированными товарами."
                                     : "Не проверялось: параметры регистрации не прочитаны.");
    }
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
    const ReachOutcome opened =
        openConnection(endpoint.value().address, static_cast<uint16_t>(s.Port), options.connectTimeout);
    if (opened.reach != Reach::Answered) {
        return row(RoadStep::Oism, figure, Level::Fault,
                   notReachedText("сервером маркировки", endpoint.value(), opened, options.connectTimeout));
    }
    return row(RoadStep::Oism, figure, Level::Ok, "Сервер маркировки принимает соединение.");
}

// Step 7: a clock far off makes documents the OFD may question.
RoadRow clockRow(const Result<driver::DateTime>& clock, settings::WallTime now) {
    if (!clock.ok()) {
        return row(RoadStep::Clock, clock.error().message(), Level::Warning,
                   "Часы ККТ не прочитаны: " + clock.error().message() + ".");
    }
    const int64_t ahead = (wallTimeOf(clock.value()) - now).count();
    const int64_t apart = std::llabs(ahead);
    const std::string figure = (ahead > 0 ? "спешат на " : ahead < 0 ? "отстают на " : "") +
                               (ahead == 0 ? std::string("точны") : durationText(apart));
    if (apart > kRoadClockLimit.count()) {
        return row(RoadStep::Clock, figure, Level::Warning,
                   std::string(ahead > 0 ? "Часы ККТ спешат" : "Часы ККТ отстают") + " на " + durationText(apart) +
                       ": время в документах неверно. Установите время на вкладке «Сервис».");
    }
    return row(RoadStep::Clock, figure, Level::Ok, "Часы ККТ и компьютера расходятся не больше чем на 5 минут.");
}

}  // namespace

std::string roadLevelText(RoadLevel level) {
    switch (level) {
        case Level::Ok: return "норма";
        case Level::Warning: return "внимание";
        case Level::Fault: return "сбой";
    }
    return {};
}

std::string roadLevelName(RoadLevel level) {
    switch (level) {
        case Level::Ok: return "ok";
        case Level::Warning: return "warning";
        case Level::Fault: return "fault";
    }
    return {};
}

std::string roadStepName(RoadStep step) { return titleOf(step).name; }

const RoadRow* OfdCheckReport::breakdown() const {
    const auto it = std::find_if(rows.begin(), rows.end(), [](const RoadRow& r) { return r.level == Level::Fault; });
    return it == rows.end() ? nullptr : &*it;
}

std::string OfdCheckReport::verdict() const {
    const RoadRow* broken = breakdown();
    return broken == nullptr ? kRoadClearVerdict : broken->text;
}

RoadLevel OfdCheckReport::worst() const {
    Level worst = Level::Ok;
    for (const RoadRow& r : rows) worst = std::max(worst, r.level);
    return worst;
}

std::string OfdCheckReport::ticketText() const {
    std::string text = "Проверка связи с ОФД: " + verdict() + "\n";
    for (const RoadRow& r : rows) {
        text += "[" + roadLevelText(r.level) + "] " + r.what + ": " + r.figure + " — " + r.text + "\n";
    }
    return text;
}

OfdCheckReport unreachableRoad(const Error& error) {
    OfdCheckReport report;
    report.rows.push_back(row(RoadStep::Register, error.message(), Level::Fault,
                              "ККТ не отвечает: " + error.message() + ". Проверьте питание, кабель или адрес подключения."));
    return report;
}

OfdCheckReport checkOfdRoad(driver::Driver& device, const OfdCheckOptions& options) {
    OfdCheckReport report;
    const auto version = device.GetVersion();
    if (!version.ok()) return unreachableRoad(version.error());
    const auto fn = device.GetFnStatus();
    const auto exchange = device.GetOfdExchangeStatus();
    const auto settings = device.GetOfdSettings();
    const bool builtIn = settings.ok() && settings.value().Client == kClientBuiltIn;
    const Result<driver::LanSettings> lan =
        builtIn ? device.GetLanSettings() : Result<driver::LanSettings>(driver::LanSettings{});
    const auto registration = device.GetRegistrationData();
    const auto oism = device.GetOismSettings();
    const auto clock = device.GetDateTime();
    const settings::WallTime now = options.clock ? options.clock() : pcWallTime();
    const sys_days today = std::chrono::floor<std::chrono::days>(now);

    std::unique_ptr<HostResolver> ownResolver;
    HostResolver* resolver = options.resolver;
    if (resolver == nullptr) {
        ownResolver = systemResolver();
        resolver = ownResolver.get();
    }
    const int64_t unsent = exchange.ok() ? exchange.value().Count : 0;
    report.rows.push_back(registerRow(fn, today));
    report.rows.push_back(unsentRow(exchange, fn, today));
    bool relay = false;
    report.rows.push_back(settingsRow(settings, unsent, relay));
    report.rows.push_back(lanRow(settings, lan));
    report.rows.push_back(ofdRow(settings, fn, options, *resolver));
    report.rows.push_back(oismRow(registration, oism, options, *resolver));
    report.rows.push_back(clockRow(clock, now));
    const RoadRow* broken = report.breakdown();
    report.waitsForRelay = relay && broken != nullptr && broken->step == RoadStep::OfdSettings;
    return report;
}

}  // namespace ts::app
