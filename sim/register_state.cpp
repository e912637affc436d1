#include "sim/register_state.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

namespace ts::sim {

NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Identity, model, firmware, serial, mac)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(HeaderLine, text, form)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(FnState, serial, ffd, phase, valid, edition, lastFd)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(Registration, attributes, elements, count)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE_WITH_DEFAULT(ShiftState, number, open, receipts, incomeCount, incomeKopecks,
                                                payoutCount, payoutKopecks, cashKopecks)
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
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return Error("состояние: неверный JSON");
    try {
        RegisterState state = defaults;
        from_json(j, state);
        // A state written by hand may lack groups or lines: fill them in.
        for (const auto& [group, values] : defaults.settings) {
            for (const auto& [name, value] : values) state.settings[group].try_emplace(name, value);
        }
        state.headers.resize(kHeaderCount);
        for (auto& header : state.headers) header.resize(kHeaderLines);
        return state;
    } catch (const nlohmann::json::exception& e) {
        return Error(std::string("состояние: ") + e.what());
    }
}

Error saveStateFile(const std::string& path, const RegisterState& state) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return Error("не удалось записать " + temp);
        out << stateToJson(state);
        out.flush();
        if (!out) return Error("не удалось записать " + temp);
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) return Error("не удалось переименовать " + temp + " в " + path);
    return {};
}

Result<RegisterState> loadStateFile(const std::string& path, const RegisterState& defaults) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) return defaults;
    std::ifstream in(path, std::ios::binary);
    if (!in) return Error("не удалось прочитать " + path);
    std::ostringstream text;
    text << in.rdbuf();
    auto state = stateFromJson(text.str(), defaults);
    if (!state.ok()) return Error::wrap(path, state.error());
    return state;
}

}  // namespace ts::sim
