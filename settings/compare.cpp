/*
 * Compares two snapshots through a fixed table of rows, then header line by header line, producing
 * one Change per difference with display values, a priority and a device write. Rows of records
 * the device takes only whole also get a RecordField. With it, writeOnlyKept can later rebuild
 * each such record from the read snapshot plus the kept changes and point all of them at one
 * write. Writes of whole records hold their snapshot by shared pointer and read it only when
 * called.
 */
#include "settings/compare.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "common/format.h"
#include "settings/cliche_format.h"

namespace ts::settings {
namespace {

using driver::ClicheLineData;
using driver::Driver;
using SnapshotRef = std::shared_ptr<const SettingsSnapshot>;

// "h" and 7779 give "h:7779", so address and port compare as one value.
std::string hostPort(const std::string& addr, int64_t port) {
    return addr + ":" + std::to_string(port);
}

using Take = void (*)(const SettingsSnapshot& from, SettingsSnapshot& into);

// One setting that Compare examines. `differs` is left empty where the
// display form already tells every difference apart (it holds all the
// compared fields, and in a form that no two different values share).
struct Row {
    const char* id;
    std::string description;
    Priority priority;
    // show gives the value compared and displayed; apply builds the write from a snapshot, current
    // in Compare or the merged record in writeOnlyKept.
    std::function<ChangeValue(const SettingsSnapshot&)> show;
    std::function<ApplyFunc(const SnapshotRef&)> apply;
    std::function<bool(const SettingsSnapshot&, const SettingsSnapshot&)> differs;
    // For a field of a record written whole: the record's name and the
    // row's fields of it (see RecordField).
    const char* record = nullptr;
    Take take = nullptr;
};

// Writes a whole record of the snapshot given, read when the change runs.
template <class Record>
std::function<ApplyFunc(const SnapshotRef&)> writesRecord(Record SettingsSnapshot::*member,
                                                          Error (Driver::*setter)(const Record&)) {
    // The outer function binds a snapshot; the inner one reads the member from it only when the
    // device call runs, so a later merged record can be bound instead.
    return [member, setter](const SnapshotRef& snap) -> ApplyFunc {
        return [snap, member, setter](Driver& d) { return (d.*setter)((*snap).*member); };
    };
}

Row optionRow(const char* id, const char* name, int number, int64_t driver::DeviceOptions::*bit) {
    // Options are written one at a time by number, with no record, so they get no RecordField.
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
    // Every printer row shares this writer, as every OFD row shares ofd, so any of them writes the
    // whole record.
    const auto printer = writesRecord(&S::Printer, &Driver::SetPrinterSettings);
    const auto ofd = writesRecord(&S::Ofd, &Driver::SetOfdSettings);
    // Built once on the first call; the order of rows is the order of the changes Compare returns.
    static const std::vector<Row> table{
        {"Printer_Model", "Модель принтера", PriorityNormal,
         [](const S& s) -> ChangeValue { return s.Printer.Model; }, printer, {},
         "Printer", [](const S& from, S& into) { into.Printer.Model = from.Printer.Model; }},
        {"Printer_Baud", "Скорость печати", PriorityNormal,
         [](const S& s) -> ChangeValue { return s.Printer.BaudRate; }, printer, {},
         "Printer", [](const S& from, S& into) { into.Printer.BaudRate = from.Printer.BaudRate; }},
        {"Printer_Paper", "Ширина ленты", PriorityNormal,
         [](const S& s) -> ChangeValue { return ts::format("%dмм", s.Printer.Paper); },
         printer, {},
         "Printer", [](const S& from, S& into) { into.Printer.Paper = from.Printer.Paper; }},
        {"Printer_Font", "Шрифт принтера", PriorityNormal,
         [](const S& s) -> ChangeValue { return s.Printer.Font; }, printer, {},
         "Printer", [](const S& from, S& into) { into.Printer.Font = from.Printer.Font; }},
        {"Drawer_Settings", "Параметры ден. ящика", PriorityNormal,
         [](const S& s) -> ChangeValue {
             // All three fields are in the text, so comparing the texts catches a change of any of
             // them.
             return ts::format("PIN %d, Rise %d, Fall %d", s.Drawer.Pin, s.Drawer.Rise, s.Drawer.Fall);
         },
         writesRecord(&S::Drawer, &Driver::SetMoneyDrawerSettings), {},
         "Drawer", [](const S& from, S& into) { into.Drawer = from.Drawer; }},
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
         [](const S& s) -> ChangeValue { return hostPort(s.Ofd.Addr, s.Ofd.Port); }, ofd, {},
         "Ofd", [](const S& from, S& into) {
             // Address and port are copied together because one change covers both.
             into.Ofd.Addr = from.Ofd.Addr;
             into.Ofd.Port = from.Ofd.Port;
         }},
        {"Ofd_Client", "Режим клиента ОФД", PriorityNormal,
         [](const S& s) -> ChangeValue { return s.Ofd.Client; }, ofd, {},
         "Ofd", [](const S& from, S& into) { into.Ofd.Client = from.Ofd.Client; }},
        {"Ofd_Timers", "Таймеры ОФД/ФН", PriorityNormal,
         [](const S& s) -> ChangeValue {
             // Both timers sit in one value, so one change covers either.
             return ts::format("ФН:%d, ОФД:%d", s.Ofd.TimerFN, s.Ofd.TimerOFD);
         },
         ofd, {},
         "Ofd", [](const S& from, S& into) {
             into.Ofd.TimerFN = from.Ofd.TimerFN;
             into.Ofd.TimerOFD = from.Ofd.TimerOFD;
         }},
        {"Oism_Addr", "Адрес сервера ОИСМ", PriorityNormal,
         [](const S& s) -> ChangeValue { return hostPort(s.Oism.Addr, s.Oism.Port); },
         writesRecord(&S::Oism, &Driver::SetOismSettings), {},
         "Oism", [](const S& from, S& into) {
             into.Oism.Addr = from.Oism.Addr;
             into.Oism.Port = from.Oism.Port;
         }},
        // The whole record: mask, gateway and DNS count as much as the
        // address and port, and the texts name each field that changed.
        {"Lan_Settings", "Сетевые настройки LAN", PriorityNetwork,
         [](const S& s) -> ChangeValue { return s.Lan; },
         writesRecord(&S::Lan, &Driver::SetLanSettings), {},
         "Lan", [](const S& from, S& into) { into.Lan = from.Lan; }},
    };
    return table;
}

void appendClicheChanges(const SettingsSnapshot& old, const SettingsSnapshot& current,
                         std::vector<Change>& out) {
    // Headers 1 to 4 are checked in turn, after all rows, each line by its index.
    for (int h = 1; h <= 4; ++h) {
        const auto& oldLines = old.headerLines(h);
        const auto& newLines = current.headerLines(h);
        // A line past the end of the edited list is not spoken of there: it
        // stays as the device has it.
        for (size_t j = 0; j < newLines.size(); ++j) {
            // A line the device did not report shows as an empty old value.
            const ClicheLineData was = j < oldLines.size() ? oldLines[j] : ClicheLineData{};
            const ClicheLineData& now = newLines[j];
            if (!clicheLineChanged(oldLines, j, now)) continue;
            // The index stays 0-based in the ID and the device call and is shown 1-based: header
            // 2, index 0 gives "Cliche_2_0" and "Строка 1".
            const auto line = static_cast<int64_t>(j);
            out.push_back({ts::format("Cliche_%d_%d", h, line),
                           ts::format("Клише \"%s\", Строка %d", clicheHeaderName(h), line + 1),
                           was, now, PriorityCliche,
                           [h, line, text = now.Text, fmt = now.Format](Driver& d) {
                               return d.SetHeaderLine(h, line, text, fmt);
                           }});
        }
    }
}

}  // namespace

bool clicheLineChanged(const std::vector<ClicheLineData>& read, size_t index, const ClicheLineData& edited) {
    // An empty format is written as the default one.
    const auto format = [](const std::string& f) { return f.empty() ? std::string(kDefaultClicheFormat) : f; };
    // With two lines read, index 3 compares against an empty text in the default format, so an
    // edited line with empty text and empty format is no change.
    const ClicheLineData was = index < read.size() ? read[index] : ClicheLineData{};
    return edited.Text != was.Text || format(edited.Format) != format(was.Format);
}

// The first pass builds one merged record per key, and the second rebinds each change's write to
// it. With Printer_Model and Printer_Font kept and Printer_Baud dropped, the record holds the new
// model and font and the read baud rate. Both kept changes then write that same record.
std::vector<Change> writeOnlyKept(std::vector<Change> kept) {
    // One record per Compare and record name: as read, with the kept fields.
    using Key = std::tuple<const SettingsSnapshot*, const SettingsSnapshot*, std::string>;
    std::map<Key, std::shared_ptr<SettingsSnapshot>> records;
    const auto keyOf = [](const RecordField& f) { return Key{f.old.get(), f.current.get(), f.record}; };
    for (const Change& change : kept) {
        const RecordField* field = change.Field.get();
        // A change missing any part of its field adds nothing to a record.
        if (!field || !field->old || !field->current || !field->take || !field->write) continue;
        std::shared_ptr<SettingsSnapshot>& record = records[keyOf(*field)];
        // The first change of a record starts it as a copy of the read snapshot.
        if (!record) record = std::make_shared<SettingsSnapshot>(*field->old);
        field->take(*field->current, *record);
    }
    for (Change& change : kept) {
        if (!change.Field) continue;
        const auto it = records.find(keyOf(*change.Field));
        // A record found replaces the write made by Compare, which wrote the whole edited record.
        if (it != records.end()) change.ApplyFunc = change.Field->write(it->second);
    }
    return kept;
}

std::string clicheHeaderName(int header) {
    static const char* const names[] = {"Заголовок", "После пользователя", "Подвал", "Конец чека"};
    // Any number outside 1 to 4 gives an empty name.
    return header >= 1 && header <= 4 ? names[header - 1] : "";
}

std::vector<Change> Compare(const SnapshotRef& old, const SnapshotRef& current) {
    std::vector<Change> changes;
    if (!old || !current) return changes;
    for (const Row& row : rows()) {
        ChangeValue was = row.show(*old);
        ChangeValue now = row.show(*current);
        // Rows without differs compare the display values.
        const bool changed = row.differs ? row.differs(*old, *current) : was != now;
        if (!changed) continue;
        // apply(current) writes from the edited snapshot until writeOnlyKept rebinds it.
        Change change{row.id, row.description, std::move(was), std::move(now), row.priority, row.apply(current)};
        if (row.record) {
            // The field keeps both snapshots alive for writeOnlyKept.
            change.Field = std::make_shared<const RecordField>(RecordField{row.record, old, current, row.take, row.apply});
        }
        changes.push_back(std::move(change));
    }
    appendClicheChanges(*old, *current, changes);
    return changes;
}

}  // namespace ts::settings
