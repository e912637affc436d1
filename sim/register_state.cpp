/*
 * Converts RegisterState to and from JSON and reads or writes it as a file. The macros give each
 * struct JSON conversions that, in their WITH_DEFAULT form, leave a field as it is when its key is
 * absent. stateFromJson therefore overlays the text on a copy of `defaults`, restores settings
 * names the text lacks, sizes the headers and rebuilds each archive document's stored bytes.
 * ArchiveDocument's macro omits `stored`, so those bytes are never written. loadStateFile reads
 * the text and hands it to stateFromJson, and saveStateFile hands stateToJson's text to
 * replaceFile.
 */
#include "sim/register_state.h"

#include <nlohmann/json.hpp>

#include "common/files.h"
#include "common/json.h"
#include "sim/fiscal_documents.h"

namespace ts::sim {
namespace {

// Far above any state a test or a demo builds (the archive is the bulk).
constexpr std::size_t kMaxStateFileBytes = 64 << 20;

}  // namespace

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Identity, model, firmware, serial, mac)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(HeaderLine, text, form)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(FnState, serial, ffd, phase, valid, edition, lastFd, flags)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Registration, attributes, elements, count)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ShiftState, number, open, receipts, incomeCount, incomeKopecks,
                                                payoutCount, payoutKopecks, cashKopecks, openedAt)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ArchiveDocument, number, type, wallTime, fiscalSign, offset, xml,
                                                paper)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(RegisterState, identity, clockOffset, settings, headers, fn,
                                                registration, shift, archive, unsent, images)

std::vector<std::vector<HeaderLine>> emptyHeaders() {
    return std::vector<std::vector<HeaderLine>>(kHeaderCount, std::vector<HeaderLine>(kHeaderLines));
}

// A character reference such as &#xD800; in a command decodes to bytes that
// are not UTF-8; they are saved as U+FFFD rather than refused.
std::string stateToJson(const RegisterState& state) {
    return nlohmann::json(state).dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<RegisterState> stateFromJson(const std::string& text, const RegisterState& defaults) {
    auto parsed = parseJson(text);
    if (!parsed.ok()) return Error::wrap("состояние", parsed.error());
    const nlohmann::json& j = parsed.value();
    if (!j.is_object()) return Error("состояние: ожидается объект JSON");
    try {
        RegisterState state = defaults;
        from_json(j, state);
        // A state written by hand may lack groups or lines: fill them in.
        for (const auto& [group, values] : defaults.settings) {
            for (const auto& [name, value] : values) state.settings[group].try_emplace(name, value);
        }
        // Resizing both pads short header lists and trims long ones to kHeaderCount ×
        // kHeaderLines.
        state.headers.resize(kHeaderCount);
        for (auto& header : state.headers) header.resize(kHeaderLines);
        for (ArchiveDocument& doc : state.archive) storeDocumentBytes(doc);
        return state;
    } catch (const nlohmann::json::exception& e) {
        return Error(std::string("состояние: ") + e.what());
    }
}

Error saveStateFile(const std::string& path, const RegisterState& state) {
    return replaceFile(path, stateToJson(state));
}

Result<RegisterState> loadStateFile(const std::string& path, const RegisterState& defaults) {
    auto text = readFile(path, kMaxStateFileBytes);
    // Only a missing file yields defaults; any other read error is returned.
    if (!text.ok()) return text.error().is(kFileMissing) ? Result<RegisterState>(defaults) : text.error();
    auto state = stateFromJson(text.value(), defaults);
    if (!state.ok()) return Error::wrap(path, state.error());
    return state;
}

}  // namespace ts::sim
