#include "settings/compare.h"

#include <algorithm>
#include <cstdio>

namespace ts::settings {
namespace {

using driver::ClicheLineData;
using driver::Driver;
using SnapshotRef = std::shared_ptr<const SettingsSnapshot>;

std::string format(const char* pattern, auto... args) {
    const int size = std::snprintf(nullptr, 0, pattern, args...);
    std::string out(static_cast<size_t>(size), '\0');
    std::snprintf(out.data(), out.size() + 1, pattern, args...);
    return out;
}

std::string hostPort(const std::string& addr, int64_t port) {
    return addr + ":" + std::to_string(port);
}

// One setting that Compare examines. `differs` is left empty where the
// display form already tells every difference apart (it holds all the
// compared fields, and in a form that no two different values share).
struct Row {
    const char* id;
    std::string description;
    Priority priority;
    std::function<ChangeValue(const SettingsSnapshot&)> show;
    std::function<ApplyFunc(const SnapshotRef&)> apply;
    std::function<bool(const SettingsSnapshot&, const SettingsSnapshot&)> differs;
};

// Writes a whole record of the new snapshot, read when the change runs.
template <class Record>
std::function<ApplyFunc(const SnapshotRef&)> writesRecord(Record SettingsSnapshot::*member,
                                                          Error (Driver::*setter)(const Record&)) {
    return [member, setter](const SnapshotRef& snap) -> ApplyFunc {
        return [snap, member, setter](Driver& d) { return (d.*setter)((*snap).*member); };
    };
}

Row optionRow(const char* id, const char* name, int number, int64_t driver::DeviceOptions::*bit) {
    return {id, std::string("Опция: ") + name, PriorityNormal,
            [bit](const SettingsSnapshot& s) -> ChangeValue { return s.Options.*bit; },
            [number, bit](const SnapshotRef& snap) -> ApplyFunc {
                const int64_t value = snap->Options.*bit;  // the option carries its own copy
                return [number, value](Driver& d) { return d.SetOption(number, value); };
            },
            {}};
}

const std::vector<Row>& rows() {
    using S = SettingsSnapshot;
    using O = driver::DeviceOptions;
    const auto printer = writesRecord(&S::Printer, &Driver::SetPrinterSettings);
    const auto ofd = writesRecord(&S::Ofd, &Driver::SetOfdSettings);
    static const std::vector<Row> table{
        {"Printer_Model", "Модель принтера", PriorityNormal,
         [](const S& s) -> ChangeValue { return s.Printer.Model; }, printer, {}},
        {"Printer_Baud", "Скорость печати", PriorityNormal,
         [](const S& s) -> ChangeValue { return s.Printer.BaudRate; }, printer, {}},
        {"Printer_Paper", "Ширина ленты", PriorityNormal,
         [](const S& s) -> ChangeValue { return format("%lldмм", static_cast<long long>(s.Printer.Paper)); },
         printer, {}},
        {"Printer_Font", "Шрифт принтера", PriorityNormal,
         [](const S& s) -> ChangeValue { return s.Printer.Font; }, printer, {}},
        {"Drawer_Settings", "Параметры ден. ящика", PriorityNormal,
         [](const S& s) -> ChangeValue {
             return format("Pin:%lld, R:%lld, F:%lld", static_cast<long long>(s.Drawer.Pin),
                           static_cast<long long>(s.Drawer.Rise), static_cast<long long>(s.Drawer.Fall));
         },
         writesRecord(&S::Drawer, &Driver::SetMoneyDrawerSettings), {}},
        {"Timezone", "Часовой пояс", PriorityNormal,
         [](const S& s) -> ChangeValue { return s.Timezone; },
         [](const SnapshotRef& snap) -> ApplyFunc {
             return [snap](Driver& d) { return d.SetTimezone(snap->Timezone); };
         },
         {}},
        optionRow("Opt_QRPos", "Позиция QR", 1, &O::b1),
        optionRow("Opt_Rounding", "Округление", 2, &O::b2),
        optionRow("Opt_Cut", "Автоотрез", 3, &O::b3),
        optionRow("Opt_AutoTest", "Автотест", 4, &O::b4),
        optionRow("Opt_DrawerTrig", "Триггер ящика", 5, &O::b5),
        optionRow("Opt_NearEnd", "Датчик бумаги", 6, &O::b6),
        optionRow("Opt_TextQR", "Текст у QR", 7, &O::b7),
        optionRow("Opt_CountInCheck", "Счетчик покупок", 8, &O::b8),
        optionRow("Opt_B9", "СНО по умолчанию (b9)", 9, &O::b9),
        {"Ofd_Addr", "Адрес сервера ОФД", PriorityNormal,
         [](const S& s) -> ChangeValue { return hostPort(s.Ofd.Addr, s.Ofd.Port); }, ofd, {}},
        {"Ofd_Client", "Режим клиента ОФД", PriorityNormal,
         [](const S& s) -> ChangeValue { return s.Ofd.Client; }, ofd, {}},
        {"Ofd_Timers", "Таймеры ОФД/ФН", PriorityNormal,
         [](const S& s) -> ChangeValue {
             return format("ФН:%lld, ОФД:%lld", static_cast<long long>(s.Ofd.TimerFN), static_cast<long long>(s.Ofd.TimerOFD));
         },
         ofd, {}},
        {"Oism_Addr", "Адрес сервера ОИСМ", PriorityNormal,
         [](const S& s) -> ChangeValue { return hostPort(s.Oism.Addr, s.Oism.Port); },
         writesRecord(&S::Oism, &Driver::SetOismSettings), {}},
        // The display shows only address and port; mask, gateway and DNS
        // count as well.
        {"Lan_Settings", "Сетевые настройки LAN", PriorityNetwork,
         [](const S& s) -> ChangeValue {
             return format("IP:%s, P:%lld", s.Lan.Addr.c_str(), static_cast<long long>(s.Lan.Port));
         },
         writesRecord(&S::Lan, &Driver::SetLanSettings),
         [](const S& a, const S& b) { return a.Lan != b.Lan; }},
    };
    return table;
}

void appendClicheChanges(const SettingsSnapshot& old, const SettingsSnapshot& current,
                         std::vector<Change>& out) {
    for (int h = 1; h <= 4; ++h) {
        const auto& oldLines = old.headerLines(h);
        const auto& newLines = current.headerLines(h);
        const size_t count = std::max(oldLines.size(), newLines.size());
        for (size_t j = 0; j < count; ++j) {
            const ClicheLineData was = j < oldLines.size() ? oldLines[j] : ClicheLineData{};
            const ClicheLineData now = j < newLines.size() ? newLines[j] : ClicheLineData{};
            // A line whose new text is empty is never written, whatever the
            // old line held.
            if (was == now || now.Text.empty()) continue;
            const auto shown = [](const ClicheLineData& l) {
                return format("\"%s-%s\"", l.Format.c_str(), l.Text.c_str());
            };
            const auto line = static_cast<int64_t>(j);
            out.push_back({format("Cliche_%d_%lld", h, static_cast<long long>(line)),
                           format("Клише \"%s\", Строка %lld", clicheHeaderName(h).c_str(),
                                  static_cast<long long>(line) + 1),
                           shown(was), shown(now), PriorityCliche,
                           [h, line, text = now.Text, fmt = now.Format](Driver& d) {
                               return d.SetHeaderLine(h, line, text, fmt);
                           }});
        }
    }
}

}  // namespace

std::string clicheHeaderName(int header) {
    static const char* const names[] = {"Заголовок", "После пользователя", "Подвал", "Конец чека"};
    return header >= 1 && header <= 4 ? names[header - 1] : "";
}

std::vector<Change> Compare(const SnapshotRef& old, const SnapshotRef& current) {
    std::vector<Change> changes;
    if (!old || !current) return changes;
    for (const Row& row : rows()) {
        ChangeValue was = row.show(*old);
        ChangeValue now = row.show(*current);
        const bool changed = row.differs ? row.differs(*old, *current) : was != now;
        if (!changed) continue;
        changes.push_back({row.id, row.description, std::move(was), std::move(now), row.priority,
                           row.apply(current)});
    }
    appendClicheChanges(*old, *current, changes);
    return changes;
}

}  // namespace ts::settings
