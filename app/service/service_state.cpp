/*
 * Keeps the service tab's settings state in step with reads, edits, restores and device changes.
 * finishRead fills the form and builds both the initial and current snapshots from it, so right
 * after a read they differ nowhere. recalcChanges rebuilds the current snapshot from the form,
 * passing the previous one along, then compares it with the initial snapshot, leaving out settings
 * whose query failed. restoreInitialSettings and forgetDevice reset the form and the state, and
 * the loading flag blocks recalculation while either side is in flux.
 */
#include "app/service/service_state.h"

#include <algorithm>

#include "app/service/service_snapshot.h"
#include "app/service/service_tables.h"
#include "settings/compare.h"

namespace ts::app {

std::string headerToRead(const ServiceViewModel& model) {
    return model.SelectedClicheType.empty() ? "1" : model.SelectedClicheType;
}

void finishRead(ServiceViewModel& model, ServiceSettingsState& state, const DeviceSettings& read,
                const std::string& header, settings::WallTime pcNow) {
    fillViewFromRead(model, read, header, pcNow);
    // The snapshot is built from the filled form, not from the read record, so values the form
    // cannot hold come out the same in both snapshots. Cliches then takes every header as read, so
    // the headers not on screen start from the device's lines.
    settings::SettingsSnapshot snapshot = viewModelToSnapshot(model, nullptr);
    snapshot.Cliches = read.Headers;
    // The initial snapshot gets a copy and the current one gets the moved original: two separate
    // objects with equal content, so Compare reports nothing until an edit.
    state.initialSettings = std::make_shared<const settings::SettingsSnapshot>(snapshot);
    state.currentSettings = std::make_shared<const settings::SettingsSnapshot>(std::move(snapshot));
    state.pendingChanges.clear();
    state.unreadQueries.clear();
    // Only failures whose query snapshotQuery accepts are recorded. Any other failure filters
    // nothing out of the changes.
    for (const auto& failure : read.Failures) {
        if (snapshotQuery(failure.first)) state.unreadQueries.insert(failure.first);
    }
    state.serviceLoading = false;
}

void finishReadWithoutDevice(ServiceViewModel& model, ServiceSettingsState& state, settings::WallTime pcNow) {
    model.KktTimeStr = kNoConnectionText;
    model.TargetTimeStr = settings::formatDisplayTime(pcNow);
    state.serviceLoading = false;
}

std::optional<std::string> unreadSettingsLogLine(const ServiceSettingsState& state) {
    if (state.unreadQueries.empty()) return std::nullopt;
    std::string names;
    for (const std::string& query : state.unreadQueries) {
        // The names are joined by ", " in the set's order; {"GetLanSettings",
        // "GetPrinterSettings"} gives "Сеть (LAN), Принтер".
        names += (names.empty() ? "" : ", ") + readQueryName(query);
    }
    return "[SERVICE] Не прочитано: " + names + ". Эти настройки не будут записаны.";
}

bool recalcAllowed(const ServiceSettingsState& state) {
    // A null initialSettings means no read with a device has finished yet. While loading, the form
    // is still being filled and would compare partial values.
    return !state.serviceLoading && state.initialSettings != nullptr;
}

std::vector<settings::Change> readableChanges(const ServiceSettingsState& state) {
    std::vector<settings::Change> changes = settings::Compare(state.initialSettings, state.currentSettings);
    // A change is dropped only when readQueryOf knows its query and that query failed;
    // "Lan_Settings" goes when "GetLanSettings" is unread. IDs with no known query stay.
    std::erase_if(changes, [&](const settings::Change& change) {
        const auto query = readQueryOf(change.ID);
        return query && state.unreadQueries.count(*query) > 0;
    });
    return changes;
}

bool recalcChanges(ServiceViewModel& model, ServiceSettingsState& state) {
    if (!recalcAllowed(state)) return false;
    // The previous current snapshot is passed so that the edited lines of headers not on screen
    // carry over.
    state.currentSettings =
        std::make_shared<const settings::SettingsSnapshot>(viewModelToSnapshot(model, state.currentSettings.get()));
    state.pendingChanges = readableChanges(state);
    return true;
}

void restoreInitialSettings(ServiceViewModel& model, ServiceSettingsState& state) {
    if (!state.initialSettings) return;
    // With loading set, any recalcChanges reached while the form is refilled returns early through
    // recalcAllowed.
    state.serviceLoading = true;
    fillViewFromSnapshot(model, *state.initialSettings);
    // The lines kept for the headers not on screen go back to those read too.
    state.currentSettings = std::make_shared<const settings::SettingsSnapshot>(*state.initialSettings);
    state.serviceLoading = false;
    recalcChanges(model, state);
}

size_t forgetDevice(ServiceViewModel& model, ServiceSettingsState& state, settings::WallTime pcNow) {
    // This is counted before the state is replaced, because the reset below empties
    // pendingChanges.
    const size_t dropped = state.pendingChanges.size();
    ServiceViewModel fresh = makeServiceViewModel(pcNow);
    fresh.TargetTimeStr = model.TargetTimeStr;
    fresh.AutoSyncPC = model.AutoSyncPC;
    fresh.SelectedClicheType = model.SelectedClicheType;
    // Both header fields take the chosen header, so the fresh empty lines count as that header's
    // lines.
    fresh.LastSelectedType = model.SelectedClicheType;
    model = std::move(fresh);
    state = ServiceSettingsState{};
    return dropped;
}

std::optional<std::string> droppedChangesLogLine(bool connected, size_t dropped) {
    if (dropped == 0) return std::nullopt;
    return std::string(connected ? "[SERVICE] Подключена другая ККТ" : "[SERVICE] ККТ отключена") +
           ": отменено изменений: " + std::to_string(dropped);
}

}  // namespace ts::app
