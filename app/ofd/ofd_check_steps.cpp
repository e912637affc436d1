// The OFD road check's steps read from the register: the register and its
// FN, the documents waiting, the OFD settings, the LAN settings, the clock.
#include <algorithm>
#include <cstdlib>
#include <optional>

#include <asio.hpp>

#include "app/health/day_and_duration.h"
#include "app/info_rows.h"
#include "app/ofd/ofd_check_steps.h"
#include "app/service/service_clock.h"
#include "common/format.h"
#include "common/plural.h"
#include "common/ipv4_text.h"
#include "common/text.h"

namespace ts::app::road {
namespace {

using Level = RoadLevel;
using std::chrono::sys_days;

// Names a step for json and for the table's "what" column.
struct StepTitle {
    RoadStep step;
    const char* name;
    const char* what;
};

// There is one entry per RoadStep, in the enumeration's order; roadStepName and row read their
// names only from this table.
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
    // A step missing from the table falls back to the first entry's names.
    return kStepTitles[0];
}


// The FN phases: only the fiscal mode makes documents for the OFD.
struct PhaseVerdict {
    int32_t phase;
    Level level;
    const char* text;
};

// Phases with a fixed verdict: 0x1, 0x7 and 0xF are Faults. Phase 0x3 is judged below by its end
// date, and any other phase is a Warning.
constexpr PhaseVerdict kPhaseVerdicts[] = {
    {0x1, Level::Fault,
     "ФН готов к фискализации: ККТ не зарегистрирована, документов для ОФД нет. Зарегистрируйте ККТ на вкладке "
     "«Регистрация»."},
    {0x7, Level::Fault,
     "Архив ФН закрыт: новых документов не будет. Дождитесь отправки оставшихся документов и замените ФН."},
    {0xF, Level::Fault, "Архив ФН закрыт и все документы переданы: замените ФН и перерегистрируйте ККТ."},
};

// The bit of the FN's Flag field that unsentRow tests and reports with the OFD answer-timeout
// note.
constexpr uint32_t kOfdTimeoutFlag = 0x08;

std::string daysText(int64_t days) { return countOf(days, kDays); }


// Surrounding spaces are dropped before parsing; text that is not an IPv4 address gives none.
std::optional<uint32_t> ipv4(const std::string& text) { return parseIpv4(trim(text)); }

// A mask is ones then zeros: 255.255.255.0, not 255.0.255.0.
bool contiguousMask(uint32_t mask) { return mask != 0 && ((~mask + 1) & ~mask) == 0; }


// The two known modes get their names; any other value is shown as it is, in quotes.
std::string clientText(const std::string& client) {
    if (client == kClientExternal) return "«Внешний»";
    if (client == kClientBuiltIn) return "«Встроенный (LAN)»";
    return "«" + client + "»";
}

}  // namespace

// The "what" column always comes from the step's title, so all rows of one step read alike.
RoadRow row(RoadStep step, std::string figure, RoadLevel level, std::string text) {
    return {step, titleOf(step).what, std::move(figure), level, std::move(text)};
}

// An IPv4 literal is tried through parseIpv4, then an IPv6 literal through asio; no name lookup is
// made, so a host name fails both.
bool isAddress(const std::string& host) {
    if (parseIpv4(host)) return true;
    asio::error_code ec;
    (void)asio::ip::make_address_v6(host, ec);
    return !ec;
}

// Rounds up to whole seconds: 1500 ms gives "2 с", and 5000 ms gives "5 с".
std::string secondsText(std::chrono::milliseconds ms) { return format("%d с", (ms.count() + 999) / 1000); }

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
    // left is the number of days from today to the FN's end date, for example 410 when it ends 410
    // days from now; it is 0, and unused, when the date does not read.
    const int64_t left = end ? (*end - today).count() : 0;
    // The phase appears as the register gave it, not normalised.
    const std::string figure = "фаза " + s.Phase + (end ? ", осталось " + daysText(left) : "");
    // A fixed verdict for the phase wins before the end date is looked at.
    for (const PhaseVerdict& p : kPhaseVerdicts) {
        if (code && *code == p.phase) return row(RoadStep::Register, figure, p.level, p.text);
    }
    // An unreadable phase, and any phase other than 0x3 that is not in the table, is only a
    // Warning.
    if (!code || *code != 0x3) {
        return row(RoadStep::Register, figure, Level::Warning,
                   "Фаза ФН «" + decodeFnPhase(s.Phase).text + "» не фискальный режим: проверьте ФН на вкладке «Регистрация».");
    }
    if (!end) {
        return row(RoadStep::Register, figure, Level::Warning,
                   "Срок действия ФН не прочитан («" + s.Valid + "»): сверьте его на вкладке «Регистрация».");
    }
    // An end date of today gives left 0, which is not yet expired, so it falls to the warning
    // below.
    if (left < 0) {
        return row(RoadStep::Register, figure, Level::Fault,
                   "Срок действия ФН истёк " + s.Valid + ": ККТ не делает документов. Замените ФН.");
    }
    // The threshold is shared with the health check, so both warn from the same day.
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
    // An FN read failure leaves the flag unset; the unsent count is still judged.
    bool timeoutFlag = false;
    if (fn.ok()) {
        const std::string digits = trim(fn.value().Flag);
        // An empty Flag counts as "0", and a "0x" prefix is accepted; text that does not read
        // leaves the flag unset.
        const auto flags = hexValue<uint32_t>(digits.empty() ? "0" : digits, NumberForm{.hexPrefix = true});
        timeoutFlag = flags && (*flags & kOfdTimeoutFlag) != 0;
    }
    const std::string flagNote = timeoutFlag ? " ФН отмечает превышение времени ожидания ответа ОФД." : "";
    const int64_t count = status.value().Count;
    // Nothing waiting is Ok, unless the timeout bit is set, which makes it a Warning.
    if (count <= 0) {
        return row(RoadStep::Unsent, timeoutFlag ? "0, флаг 0x8" : "0", timeoutFlag ? Level::Warning : Level::Ok,
                   "Все документы переданы в ОФД." + flagNote);
    }
    const auto first = deviceDay(status.value().Date);
    // Documents wait, but their age is unknown, so the days left before blocking cannot be
    // counted.
    if (!first) {
        return row(RoadStep::Unsent, countOf(count, kDocuments), Level::Warning,
                   "Документы ждут отправки, дата первого не прочитана («" + status.value().Date + "»)." + flagNote);
    }
    // A first date after today counts as age 0, never as a negative age.
    const int64_t age = std::max<int64_t>(0, (today - *first).count());
    // These are the days until the FN blocks the register: a first document 24 days old leaves 6,
    // and at 30 days or more left is 0 or less.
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
    // Documents waiting since an earlier day, or the timeout bit, make a Warning; same-day
    // documents without the bit are Ok.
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
    // The figure shows the raw address and both timers even when they are wrong, so the row shows
    // what the register holds.
    const std::string figure = (s.Addr.empty() ? std::string("адрес не задан") : joinHostPort(s.Addr, s.Port)) +
                               ", " + clientText(s.Client) + format(", таймеры ФН %d с, ОФД %d с", s.TimerFN, s.TimerOFD);
    // An address made only of spaces still counts as not set here.
    if (trim(s.Addr).empty()) {
        return row(RoadStep::OfdSettings, figure, Level::Fault,
                   "Адрес ОФД в ККТ не задан: документам некуда уходить. Впишите адрес и порт из договора с ОФД на "
                   "вкладке «Сервис».");
    }
    if (s.Port < 1 || s.Port > 65535) {
        return row(RoadStep::OfdSettings, figure, Level::Fault,
                   format("Порт ОФД %d вне 1–65535: впишите порт из договора с ОФД на вкладке «Сервис».", s.Port));
    }
    // In the external mode the address and port have already passed their checks; whether
    // documents wait decides the level.
    if (s.Client == kClientExternal) {
        if (unsent > 0) {
            // This is set only on this path, and checkOfdRoad keeps it only when this row is the
            // breakdown.
            waitsForRelay = true;
            return row(RoadStep::OfdSettings, figure, Level::Fault,
                       "Режим клиента «Внешний»: документы уходят, только пока их передаёт программа на компьютере, "
                       "а сейчас их никто не передаёт. Нажмите «Отправить в ОФД» (tallyscope-cli ofd send --all) или "
                       "включите режим «Встроенный (LAN)» на вкладке «Сервис».");
        }
        return row(RoadStep::OfdSettings, figure, Level::Ok,
                   "Режим клиента «Внешний»: документы уходят, только пока их передаёт программа на компьютере.");
    }
    // An unknown mode is not judged further, so its timers go unchecked.
    if (s.Client != kClientBuiltIn) {
        return row(RoadStep::OfdSettings, figure, Level::Warning,
                   "Режим клиента " + clientText(s.Client) + " неизвестен: выберите «Встроенный (LAN)» или «Внешний» "
                   "на вкладке «Сервис».");
    }
    // Timers are checked only in the built-in mode.
    if (s.TimerFN <= 0 || s.TimerOFD <= 0) {
        return row(RoadStep::OfdSettings, figure, Level::Warning,
                   "Таймер ФН или ОФД равен 0: ККТ может не начинать обмен. Впишите значения из документации ККТ на "
                   "вкладке «Сервис».");
    }
    return row(RoadStep::OfdSettings, figure, Level::Ok, "Режим клиента «Встроенный (LAN)»: ККТ отправляет документы сама.");
}

// Step 4: in the built-in mode the register leaves its network by itself.
RoadRow lanRow(const Result<driver::OfdSettings>& settings, const Result<driver::LanSettings>& lan) {
    // A failed settings read is already a Fault at step 3, so the network step is left Ok here.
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
    // All four values are parsed up front, and each check below relies on the ones before it
    // having passed.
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
    // DNS is required only when the OFD address is a name; an OFD address given as an IP literal
    // needs no DNS.
    if (!isAddress(trim(settings.value().Addr)) && (!dns || *dns == 0)) {
        return fault("Адрес ОФД задан именем (" + settings.value().Addr +
                     "), а DNS в ККТ не задан: ККТ не найдёт ОФД. Впишите DNS (обычно адрес роутера) на вкладке «Сервис».");
    }
    return row(RoadStep::Lan, figure, Level::Ok, "Адрес, маска и шлюз ККТ в одной сети.");
}

// Step 7: a clock far off makes documents the OFD may question.
RoadRow clockRow(const Result<driver::DateTime>& clock, settings::WallTime now) {
    // An unread clock is only a Warning, so it never becomes the breakdown.
    if (!clock.ok()) {
        return row(RoadStep::Clock, clock.error().message(), Level::Warning,
                   "Часы ККТ не прочитаны: " + clock.error().message() + ".");
    }
    // Positive when the register's clock is ahead of this computer's, negative when it is behind.
    const int64_t ahead = (wallTimeOf(clock.value()) - now).count();
    const int64_t apart = std::llabs(ahead);
    const std::string figure = (ahead > 0 ? "спешат на " : ahead < 0 ? "отстают на " : "") +
                               (ahead == 0 ? std::string("точны") : durationText(apart));
    // The gap must exceed the limit, so clocks exactly kRoadClockLimit apart are still Ok.
    if (apart > kRoadClockLimit.count()) {
        return row(RoadStep::Clock, figure, Level::Warning,
                   std::string(ahead > 0 ? "Часы ККТ спешат" : "Часы ККТ отстают") + " на " + durationText(apart) +
                       ": время в документах неверно. Установите время на вкладке «Сервис».");
    }
    return row(RoadStep::Clock, figure, Level::Ok, "Часы ККТ и компьютера расходятся не больше чем на 5 минут.");
}

}  // namespace ts::app::road

// The json name comes from the same table as the row's "what" column.
std::string ts::app::roadStepName(RoadStep step) { return road::titleOf(step).name; }
