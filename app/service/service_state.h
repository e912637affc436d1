// The service tab's page-wide state: the settings as read, the form as last
// recalculated, the pending changes, the loading flag and the settings the
// last read could not get. Everything here runs on the window thread; the
// device is only read by ReadAllSettings (app/settings_read.h) on a
// background task, whose result finishRead takes.
//
// A tab does, per event:
//   read:    if no driver: finishReadWithoutDevice; else serviceLoading = true,
//            button "Чтение...", ReadAllSettings(driver) on a task with
//            headerToRead(model), then finishRead on the window thread, reset
//            the binder, caption "Считать", highlight nothing.
//   edit:    if recalcAllowed: submit the binder; on success recalcChanges,
//            then the caption (buttonAfterRecalc) and boldLabels(pendingChanges).
//   restore: restoreInitialSettings, then reset the binder and the cliche rows.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/service/service_view_model.h"
#include "app/service/settings_read.h"
#include "settings/change.h"
#include "settings/snapshot.h"

namespace ts::app {

using SnapshotRef = std::shared_ptr<const settings::SettingsSnapshot>;

struct ServiceSettingsState {
    SnapshotRef initialSettings;  // the old side of every comparison; absent until a read with a device
    SnapshotRef currentSettings;  // the form as last recalculated, with the edited lines of every header
    std::vector<settings::Change> pendingChanges;  // in Compare's order
    bool serviceLoading = false;
    // The queries of the last read that failed ("GetLanSettings",
    // "GetHeader(2)"). What they read is unread: the form shows stale values
    // there, so those settings never appear as changes and are never written.
    std::set<std::string> unreadQueries;
};

// The header a read shows: the one chosen, or "1" when none is.
std::string headerToRead(const ServiceViewModel& model);

// After ReadAllSettings: fills the form, takes both snapshots from it (each
// with its own copy of the headers as read), empties the pending changes,
// records the unread queries and clears the loading flag.
void finishRead(ServiceViewModel& model, ServiceSettingsState& state, const DeviceSettings& read,
                const std::string& header, settings::WallTime pcNow);

// A read with no device connected: the clock texts only ("Нет подключения",
// the PC time). It also clears the loading flag, so a tab whose device went
// away during a write is usable again.
void finishReadWithoutDevice(ServiceViewModel& model, ServiceSettingsState& state, settings::WallTime pcNow);

// For the log after a read with unread settings:
// "[SERVICE] Не прочитано: Принтер, Клише \"Подвал\". Эти настройки не будут записаны."
std::optional<std::string> unreadSettingsLogLine(const ServiceSettingsState& state);

// A recalculation may run: not loading, and settings were read.
bool recalcAllowed(const ServiceSettingsState& state);

// From the submitted form: currentSettings and pendingChanges (Compare of
// the settings as read and the form, less the changes of unread settings).
// Returns false, doing nothing, when !recalcAllowed.
bool recalcChanges(ServiceViewModel& model, ServiceSettingsState& state);

// Compare(initialSettings, currentSettings) without the changes of unread
// settings.
std::vector<settings::Change> readableChanges(const ServiceSettingsState& state);

// The form back to the settings as read, the edited lines of the headers not
// on screen dropped too; then recalculates (nothing pending). No-op before a
// read.
void restoreInitialSettings(ServiceViewModel& model, ServiceSettingsState& state);

// The register went away, or another one came: the form, both snapshots,
// the pending changes and the unread queries of the register before are
// dropped, and a read or write of it under way no longer counts (the loading
// flag clears). The device clock reads "Нет подключения"; the time to set,
// "Авто (ПК)" and the header chosen stay, the user's and not the register's.
// Returns how many pending changes were dropped.
size_t forgetDevice(ServiceViewModel& model, ServiceSettingsState& state, settings::WallTime pcNow);

// For the log when forgetDevice dropped changes:
// "[SERVICE] Подключена другая ККТ: отменено изменений: 3" (`connected`), or
// "[SERVICE] ККТ отключена: отменено изменений: 3"; nothing when none were.
std::optional<std::string> droppedChangesLogLine(bool connected, size_t dropped);

}  // namespace ts::app
