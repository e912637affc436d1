// The service tab's fixed tables: the item lists of its combo boxes, the
// labels of the "Параметры" page, and which labels each change sets in bold
// and which read query each change depends on.
#pragma once

#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "app/combo_item.h"
#include "settings/change.h"

namespace ts::app {

// Name → Code, in list order. "Баз. СНО:" has no fixed list: its items are
// the view model's OptB9_SNO.
struct ServiceComboItems {
    std::vector<NV> OfdClient;        // "Клиент:"
    std::vector<NV> Timezone;         // "Пояс:"
    std::vector<NV> PrintModel;       // "Модель:"
    std::vector<NV> PrintPaper;       // "Ширина:" of the printer group
    std::vector<NV> PrintFont;        // "Шрифт:" of the printer group
    std::vector<NV> PrintBaud;        // "Бод:"
    std::vector<NV> DrawerTrig;       // "Ящик:"
    std::vector<NV> QRPos;            // "QR:"
    std::vector<NV> Rounding;         // "Округл.:"
    std::vector<NV> ClicheType;       // "Редактировать:"
    std::vector<NV> ClicheAlign;      // "Выравнивание:"
    std::vector<NV> ClicheFont;       // "Шрифт:" of the line editor
    std::vector<NV> ClicheUnderline;  // "Подчеркивание:"
};
const ServiceComboItems& serviceComboItems();

// The labels of the label/control pairs of the "Параметры" page, each a
// separate label object the tab sets bold or regular.
enum class ServiceLabel {
    Ofd, OfdClient, Oism, TimerFN, Timezone, TimerOFD,
    PrintModel, Cut, DrawerTrig, PrintPaper, NearEnd, DrawerPin, PrintFont, AutoTest, DrawerRise,
    PrintBaud, DrawerFall,
    LanAddr, LanMask, LanGw, LanPort,
    QRPos, TextQR, CountInCheck, Rounding, FullX, BaseTax,
};

struct ServiceLabelInfo {
    ServiceLabel label;
    const char* caption;  // "Модель:"
};
// Every label, in the page's order.
std::span<const ServiceLabelInfo> serviceLabels();

// One setting that Compare reports: the labels it highlights, and the read
// query whose failure makes it unread ("GetPrinterSettings"; the names of
// DeviceSettings::Failures).
struct ChangeLabels {
    const char* changeId;
    const char* query;
    std::vector<ServiceLabel> labels;
};
// Every change ID but the cliche lines, in Compare's order.
std::span<const ChangeLabels> changeLabels();

// The labels to set bold for these changes; cliche lines have none (the
// cliche table marks their rows).
std::set<ServiceLabel> boldLabels(const std::vector<settings::Change>& changes);

// The labels of the settings these queries read (the unread groups of a read).
std::set<ServiceLabel> labelsOfQueries(const std::set<std::string>& queries);

// The read query a change ID depends on: its table row's, or
// "GetHeader(h)" for "Cliche_h_j"; none for an unknown ID.
std::optional<std::string> readQueryOf(const std::string& changeId);

// The query that reads header h: "GetHeader(h)".
std::string headerQuery(int header);

// What the user reads about an unread query: "Принтер", "Клише \"Подвал\"";
// the query's own name for one not in the tables.
std::string readQueryName(const std::string& query);

}  // namespace ts::app
