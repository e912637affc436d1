/*
 * Builds a support archive. Each kParts entry is read in order through one shared Gathering and
 * written as a file in a temporary folder; a part that fails is written as its error file instead.
 * A README listing every part goes in last, then the folder is packed with tar and the archive is
 * copied to the requested path. Reading the health part sets the serial and reading the trace sets
 * whether it was cut; both reach the README because it is written after all parts. With no
 * register, every fromDevice part returns the stored error without touching the driver.
 */
#include "app/support/support_bundle.h"

#include <functional>

#include "app/health/health.h"
#include "app/health/health_line.h"
#include "app/info_rows.h"
#include "app/service/service_clock.h"
#include "app/service/settings_read.h"
#include "common/files.h"
#include "common/json.h"
#include "common/local_time.h"
#include "common/temp_folder.h"
#include "common/version.h"
#include "driver/record_json.h"
#include "settings/snapshot_json.h"

namespace ts::app {

// Closes every README.
const char* const kSupportPrivacyNote =
    "Конфиденциальность: архив содержит ИНН и наименование организации и содержимое документов, "
    "прошедших через ККТ за время записи (в журнале обмена, в логе и в сводке). Других сведений о "
    "компьютере в нём нет, кроме адреса или порта, по которому подключена ККТ, и путей к файлам, "
    "которые программа сохраняла (они есть в логе).";

namespace {

// A whole archive of a long trace stays far below this.
constexpr size_t kMaxArchiveBytes = size_t{512} << 20;

// What the readers of the parts share: the register, the caller's texts, and
// what they learn on the way.
struct Gathering {
    driver::Driver* device;  // null: the register could not be reached
    // Returned unchanged by every register part when device is null; empty otherwise.
    Error unreachable;
    // Held by reference, so a Gathering must not outlive the caller's sources.
    const SupportSources& sources;
    // Filled only by readHealthText; stays empty when that part is not read.
    std::string serial;
    // Set from the trace's own flag by readTrace.
    bool traceCut = false;
};

struct PartSource {
    const char* stem;       // the file's name without its extension
    const char* extension;  // ".txt", ".json", ".jsonl"
    const char* what;       // the README's words for it
    bool fromDevice;        // read from the register
    std::function<Result<std::string>(Gathering&)> read;
};

// As `tallyscope-cli get` prints a record.
template <class T>
Result<std::string> jsonOf(const Result<T>& record) {
    // A failed query passes its error through, so the part becomes its error file.
    if (!record.ok()) return record.error();
    return jsonText(nlohmann::json(record.value())) + "\n";
}

Result<std::string> readVersion(Gathering& g) {
    // The version line, then the creation time with its zone offset.
    return versionLine(g.sources.program) + "Создан: " + localTimeNow("%Y-%m-%d %H:%M:%S %z") + "\n";
}

Result<std::string> readInfo(Gathering& g) {
    const InfoText info = readInfoText(*g.device);
    // A summary that reports failure becomes an error part whose message is the summary text.
    if (info.failed) return Error(info.text);
    return info.text;
}

// The same JSON as `tallyscope-cli settings export`; a query the snapshot
// needs that failed makes it unusable (its zero record would read as a value).
Result<std::string> readSettings(Gathering& g) {
    const DeviceSettings read = ReadAllSettings(*g.device);
    if (const auto failure = firstSnapshotFailure(read)) {
        // Only the first failing query is named, e.g. "не удалось прочитать настройки:
        // GetLanSettings", wrapping that query's error.
        return Error::wrap("не удалось прочитать настройки: " + failure->first, failure->second);
    }
    return settings::snapshotJsonText(snapshotFromDevice(read));
}

Result<std::string> readHealthText(Gathering& g) {
    const HealthReport report = checkHealth(*g.device, pcWallTime);
    // Records the serial as a side effect; the README and the file name offered to the user can
    // only show it if this part ran.
    g.serial = report.serial;
    std::string text = healthLineText(report) + "\n\n" + healthFindingsText(report);
    // Each part file ends with a line end.
    if (!text.ends_with('\n')) text += '\n';
    return text;
}

Result<std::string> readTrace(Gathering& g) {
    // An empty function means no trace was kept. An empty text is refused too, so the bundle never
    // holds an empty trace file.
    if (!g.sources.trace) return Error("журнал обмена не записывался");
    SupportTrace trace = g.sources.trace();
    if (trace.text.empty()) return Error("журнал обмена пуст");
    g.traceCut = trace.cut;
    return std::move(trace.text);
}

Result<std::string> readLog(Gathering& g) {
    if (!g.sources.log) return Error("лог не передан");
    return g.sources.log();
}

// In this order: the trace and the log come after the register's parts, so
// that they hold the reading of them too.
const PartSource kParts[] = {
    {"version", ".txt", "версия программы и время создания архива", false, readVersion},
    {"info", ".txt", "сводка об устройстве (вкладка «Информация»)", true, readInfo},
    {"settings", ".json", "сервисные настройки (как tallyscope-cli settings export)", true, readSettings},
    {"fn_status", ".json", "состояние ФН", true, [](Gathering& g) { return jsonOf(g.device->GetFnStatus()); }},
    {"ofd_status", ".json", "состояние обмена с ОФД", true,
     [](Gathering& g) { return jsonOf(g.device->GetOfdExchangeStatus()); }},
    {"health", ".txt", "проверка ККТ: замечания", true, readHealthText},
    {"trace", ".jsonl", "журнал обмена с ККТ (JSON, событие на строку)", false, readTrace},
    {"log", ".txt", "лог", false, readLog},
};

constexpr const char* kReadme = "README.txt";

std::string oneLine(const std::string& text) {
    // CR is dropped and LF becomes a space: "a\r\nb" gives "a b".
    std::string line;
    for (char c : text) {
        if (c == '\r') continue;
        line += c == '\n' ? ' ' : c;
    }
    return line;
}

std::string readmeText(const SupportBundle& bundle, const std::string& program) {
    std::string text = "Данные для поддержки: " + versionLine(program);
    // The serial line appears only when the health part learned one.
    if (!bundle.serial.empty()) text += "ККТ: заводской номер " + bundle.serial + "\n";
    text += "\nВ архиве:\n";
    for (const std::string& line : supportBundleListing(bundle)) text += "  " + line + "\n";
    text += "\nЧасть, которую не удалось прочитать, лежит в файле <часть>.error.txt с текстом ошибки.\n";
    if (bundle.traceCut) {
        text += "Журнал обмена обрезан: в нём только последние события, ранние вытеснены ограничением размера.\n";
    }
    return text + "\n" + kSupportPrivacyNote + "\n";
}

Result<std::string> readPart(const PartSource& source, Gathering& g) {
    // A register part never reaches the driver through a null device.
    if (source.fromDevice && !g.device) return g.unreachable;
    return source.read(g);
}

Result<SupportBundle> writeBundle(Gathering& gathering, const std::string& path, const std::string& tool) {
    const SupportSources& sources = gathering.sources;
    auto temp = TempFolder::create("tallyscope-support-");
    if (!temp.ok()) return Error::wrap("не удалось собрать данные для поддержки", temp.error());
    const TempFolder& work = temp.value();
    // Parts go into a subfolder, so the archive written beside it in the work folder is not packed
    // into itself.
    const std::string folder = work.file("bundle");

    SupportBundle bundle;
    bundle.path = path;
    for (const PartSource& source : kParts) {
        Result<std::string> content = readPart(source, gathering);
        // The file name starts as stem plus extension; a failed read turns it into, e.g.,
        // "fn_status.error.txt".
        BundlePart part{std::string(source.stem) + source.extension, source.what, {}};
        std::string text;
        if (content.ok()) {
            text = std::move(content.value());
        } else {
            part.error = content.error();
            part.file = std::string(source.stem) + ".error.txt";
            text = part.error.message() + "\n";
        }
        // A failed read still yields a file, but a failed write ends the whole bundle.
        if (Error err = replaceFile(folder + "/" + part.file, text)) return err;
        bundle.parts.push_back(std::move(part));
    }
    bundle.serial = gathering.serial;
    bundle.traceCut = gathering.traceCut;
    // Pushed before readmeText runs, so the README lists itself.
    bundle.parts.push_back({kReadme, "что в архиве и о конфиденциальности", {}});
    if (Error err = replaceFile(folder + "/" + kReadme, readmeText(bundle, sources.program))) return err;

    const std::string archive = work.file("bundle.tar.gz");
    if (Error err = packFolder(folder, archive, tool)) return err;
    // The packed archive is read back whole, bounded by kMaxArchiveBytes, then written to path.
    auto packed = readFile(archive, kMaxArchiveBytes);
    if (!packed.ok()) return packed.error();
    if (Error err = replaceFile(path, packed.value())) return err;
    return bundle;
}

}  // namespace

Result<SupportBundle> writeSupportBundle(driver::Driver& device, const SupportSources& sources,
                                         const std::string& path, const std::string& tool) {
    // A reachable register: empty unreachable error, serial not yet known, trace not cut.
    Gathering gathering{&device, {}, sources, {}, false};
    return writeBundle(gathering, path, tool);
}

Result<SupportBundle> writeUnreachableBundle(const Error& unreachable, const SupportSources& sources,
                                             const std::string& path, const std::string& tool) {
    Gathering gathering{nullptr, unreachable, sources, {}, false};
    return writeBundle(gathering, path, tool);
}

std::vector<std::string> supportBundleListing(const SupportBundle& bundle) {
    std::vector<std::string> lines;
    for (const BundlePart& part : bundle.parts) {
        std::string line = part.file + " — " + part.what;
        // One line each, whatever lines the error has.
        if (part.error) line += ": не прочитано: " + oneLine(part.error.message());
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string supportBundleSummary(const SupportBundle& bundle) {
    std::string text = "Сохранено для поддержки: " + bundle.path + "\nВ архиве:\n";
    for (const std::string& line : supportBundleListing(bundle)) text += "  " + line + "\n";
    return text;
}

std::function<SupportTrace()> keptTraceOf(std::shared_ptr<driver::TrafficTrace> trace) {
    // The shared_ptr is captured, so the trace lives as long as the function; kept() runs only
    // when the bundle asks for the trace.
    return [trace = std::move(trace)] {
        driver::TrafficTrace::Kept kept = trace->kept();
        return SupportTrace{std::move(kept.text), kept.cut};
    };
}

std::string supportBundleName(const std::string& serial, const std::string& stamp) {
    // An empty serial gives "kkt_support_<stamp>.tar.gz".
    return (serial.empty() ? std::string("kkt") : serial) + "_support_" + stamp + ".tar.gz";
}

}  // namespace ts::app
