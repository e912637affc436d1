#include "driver/trace/trace_reader.h"

#include <string_view>

#include "common/files.h"
#include "common/json.h"
#include "driver/text_encoding.h"

namespace ts::driver {
namespace {

// The format this reader knows; a later one is refused, not guessed at.
constexpr int64_t kTraceFormat = 1;

// Reading one line fails with this message; the caller adds the place.
using LineResult = Result<TraceEvent>;

Result<std::string> stringField(const nlohmann::json& line, const char* name) {
    const auto it = line.find(name);
    if (it == line.end() || !it->is_string()) return Error(std::string("нет текстового поля \"") + name + "\"");
    return it->get<std::string>();
}

// "text" (UTF-8 of the Windows-1251 bytes) or "hex", exactly one of them.
Result<Bytes> bytesField(const nlohmann::json& line) {
    const auto text = line.find("text");
    const auto hex = line.find("hex");
    if ((text == line.end()) == (hex == line.end())) return Error("ожидается одно из полей \"text\" или \"hex\"");
    const auto& field = text != line.end() ? *text : *hex;
    if (!field.is_string()) return Error("поле байтов не текстовое");
    if (hex != line.end()) {
        auto bytes = fromHex(field.get<std::string>());
        if (!bytes.ok()) return Error::wrap("поле \"hex\"", bytes.error());
        return bytes;
    }
    auto bytes = encodeCP1251(field.get<std::string>());
    if (!bytes.ok()) return Error::wrap("поле \"text\" не переводится в Windows-1251", bytes.error());
    return bytes;
}

// What each kind of event carries beyond "ms" and "link". Kinds this reader
// does not know are kept as they are: a newer recorder may add some, and the
// replay passes over them as it passes over connect and disconnect.
LineResult readEvent(const nlohmann::json& line) {
    if (!line.is_object()) return Error("строка — не объект JSON");
    TraceEvent e;
    const auto ms = line.find("ms");
    if (ms == line.end() || !ms->is_number_integer() || (ms->is_number_unsigned() && ms->get<uint64_t>() > INT64_MAX) ||
        ms->get<int64_t>() < 0) {
        return Error("поле \"ms\" должно быть неотрицательным целым числом");
    }
    e.ms = ms->get<int64_t>();
    auto link = stringField(line, "link");
    if (!link.ok()) return link.error();
    e.link = link.value();
    auto event = stringField(line, "event");
    if (!event.ok()) return event.error();
    e.event = event.value();

    if (e.event == "tx" || e.event == "rx") {
        auto bytes = bytesField(line);
        if (!bytes.ok()) return bytes.error();
        e.bytes = std::move(bytes.value());
    } else if (e.event == "error") {
        auto error = stringField(line, "error");
        if (!error.ok()) return error.error();
        e.error = error.value();
        const auto kind = line.find("kind");
        if (kind != line.end()) {
            if (!kind->is_number_integer()) return Error("поле \"kind\" должно быть целым числом");
            e.kind = kind->get<int64_t>();
        }
    } else if (e.event == "identity") {
        const auto identity = line.find("identity");
        if (identity == line.end() || !identity->is_object()) return Error("нет объекта \"identity\"");
        e.identity = *identity;
    }
    return e;
}

Error checkHeader(const nlohmann::json& header) {
    const auto format = header.is_object() ? header.find("trace") : header.end();
    if (!header.is_object() || format == header.end() || !format->is_number_integer()) {
        return Error("первая строка — не заголовок журнала обмена (нет поля \"trace\")");
    }
    if (format->get<int64_t>() != kTraceFormat) {
        return Error("версия формата журнала обмена " + format->dump() + " не поддерживается (известна версия 1)");
    }
    return {};
}

}  // namespace

Result<TraceFile> parseTrace(const std::string& text, const std::string& name) {
    TraceFile trace;
    const auto at = [&name](size_t lineNo, const Error& err) {
        return Error::wrap(name + ":" + std::to_string(lineNo), err);
    };
    size_t start = 0;
    for (size_t lineNo = 1; start < text.size(); ++lineNo) {
        const size_t end = text.find('\n', start);
        const bool ended = end != std::string::npos;
        std::string_view line(text.data() + start, (ended ? end : text.size()) - start);
        start = ended ? end + 1 : text.size();
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        auto parsed = parseJson(line);
        if (!parsed.ok()) {
            // Only the last line, and only one without its line end, can be a
            // write the killed recorder never finished.
            if (!ended && lineNo > 1) {
                trace.lastLineCut = true;
                break;
            }
            // The parser quotes the token it stopped in, which may be most of a huge line.
            return at(lineNo, line.empty() ? Error("пустая строка") : Error(echoText(parsed.error().message())));
        }
        if (lineNo == 1) {
            if (Error err = checkHeader(parsed.value())) return at(lineNo, err);
            trace.header = std::move(parsed.value());
            continue;
        }
        auto event = readEvent(parsed.value());
        if (!event.ok()) return at(lineNo, event.error());
        trace.events.push_back(std::move(event.value()));
    }
    if (trace.header.is_null()) return Error(name + ": файл пуст: нет заголовка журнала обмена");
    return trace;
}

Result<TraceFile> readTrace(const std::string& path) {
    auto text = readFile(path, kMaxTraceBytes);
    if (!text.ok()) return text.error();
    return parseTrace(text.value(), path);
}

}  // namespace ts::driver
