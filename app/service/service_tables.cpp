/*
 * Holds the service tab's fixed tables and the lookups over them. changeLabels is the single table
 * that ties each non-cliche change ID to the read query it depends on and the labels it
 * highlights. boldLabels, labelsOfQueries and readQueryOf all scan it, and readQueryOf falls back
 * to parsing cliche IDs into a header query. readQueryName turns queries into names for the user,
 * either from kQueryNames or from the header's name. Every table is a function-local static
 * returned by reference, so spans and references to them stay valid for the program's life.
 */
#include "app/service/service_tables.h"

#include "common/text.h"
#include "settings/compare.h"

namespace ts::app {
namespace {

using L = ServiceLabel;

// Cliche line IDs begin with this text. readQueryOf strips it to reach the header number.
constexpr const char* kClichePrefix = "Cliche_";

// The queries of ReadAllSettings whose failure leaves settings unread.
struct QueryName {
    const char* query;
    const char* name;
};
// Names for the group queries only. Header queries are not listed here; headerQuery builds them
// and readQueryName names them.
constexpr QueryName kQueryNames[] = {
    {"GetOfdSettings", "ОФД"},
    {"GetOismSettings", "ОИСМ"},
    {"GetLanSettings", "Сеть (LAN)"},
    {"GetPrinterSettings", "Принтер"},
    {"GetMoneyDrawerSettings", "Денежный ящик"},
    {"GetOptions", "Опции"},
    {"GetTimezone", "Часовой пояс"},
};

}  // namespace

const ServiceComboItems& serviceComboItems() {
    // Each pair is Name then Code, and the Code is the text the bound form field holds: choosing
    // "UTC+3 (Мск)" stores "3".
    static const ServiceComboItems items{
        .OfdClient = {{"Внешний", "1"}, {"Встроенный (LAN)", "0"}},
        .Timezone = {{"UTC+2 (Клд)", "2"}, {"UTC+3 (Мск)", "3"}, {"UTC+4 (Смр)", "4"},
                     {"UTC+5 (Екб)", "5"}, {"UTC+6 (Омск)", "6"}, {"UTC+7 (Крсн)", "7"},
                     {"UTC+8 (Ирк)", "8"}, {"UTC+9 (Якт)", "9"}, {"UTC+10 (Влд)", "10"},
                     {"UTC+11 (Маг)", "11"}, {"UTC+12 (Кам)", "12"}, {"Не настроено", "254"}},
        .PrintModel = {{"RP-809", "1"}, {"F80", "2"}},
        .PrintPaper = {{"80мм", "80"}, {"57мм", "57"}},
        .PrintFont = {{"A", "0"}, {"B", "1"}},
        .PrintBaud = {{"9600", "9600"}, {"19200", "19200"}, {"38400", "38400"}, {"57600", "57600"},
                      {"115200", "115200"}},
        .DrawerTrig = {{"Нет", "0"}, {"Наличные", "1"}, {"Безнал", "2"}, {"Всегда", "3"}},
        .QRPos = {{"Слева", "0"}, {"По центру", "1"}, {"Справа", "2"}},
        .Rounding = {{"Нет", "0"}, {"0.10", "1"}, {"0.50", "2"}, {"1.00", "3"}},
        .ClicheType = {{"1 - Заголовок (Клише)", "1"}, {"2 - После пользователя", "2"},
                       {"3 - Подвал (Реклама)", "3"}, {"4 - Конец чека", "4"}},
        .ClicheAlign = {{"Слева", "0"}, {"Центр", "1"}, {"Справа", "2"}},
        .ClicheFont = {{"A", "0"}, {"B", "1"}},
        .ClicheUnderline = {{"Нет", "0"}, {"Текст", "1"}, {"Вся строка", "2"}},
    };
    return items;
}

std::span<const ServiceLabelInfo> serviceLabels() {
    static constexpr ServiceLabelInfo labels[] = {
        {L::Ofd, "ОФД:"},          {L::OfdClient, "Клиент:"},   {L::Oism, "ОИСМ:"},
        {L::TimerFN, "Т. ФН:"},    {L::Timezone, "Пояс:"},      {L::TimerOFD, "Т. ОФД:"},
        {L::PrintModel, "Модель:"}, {L::Cut, "Отрезчик:"},      {L::DrawerTrig, "Ящик:"},
        {L::PrintPaper, "Ширина:"}, {L::NearEnd, "Звук:"},      {L::DrawerPin, "PIN:"},
        {L::PrintFont, "Шрифт:"},  {L::AutoTest, "Тест:"},      {L::DrawerRise, "Rise:"},
        {L::PrintBaud, "Бод:"},    {L::DrawerFall, "Fall:"},    {L::LanAddr, "IP:"},
        {L::LanMask, "Mask:"},     {L::LanGw, "GW:"},           {L::LanPort, "Port:"},
        {L::QRPos, "QR:"},         {L::TextQR, "Текст QR:"},    {L::CountInCheck, "Покупок:"},
        {L::Rounding, "Округл.:"}, {L::FullX, "X-Отчет:"},      {L::BaseTax, "Баз. СНО:"},
    };
    return labels;
}

std::span<const ChangeLabels> changeLabels() {
    // One change may highlight several labels: "Drawer_Settings" bolds PIN, Rise and Fall
    // together, and "Opt_B9" bolds both base tax and X-report. The rows hold vectors, so the table
    // is a static vector rather than constexpr.
    static const std::vector<ChangeLabels> table{
        {"Printer_Model", "GetPrinterSettings", {L::PrintModel}},
        {"Printer_Baud", "GetPrinterSettings", {L::PrintBaud}},
        {"Printer_Paper", "GetPrinterSettings", {L::PrintPaper}},
        {"Printer_Font", "GetPrinterSettings", {L::PrintFont}},
        {"Drawer_Settings", "GetMoneyDrawerSettings", {L::DrawerPin, L::DrawerRise, L::DrawerFall}},
        {"Timezone", "GetTimezone", {L::Timezone}},
        {"Opt_QRPos", "GetOptions", {L::QRPos}},
        {"Opt_Rounding", "GetOptions", {L::Rounding}},
        {"Opt_Cut", "GetOptions", {L::Cut}},
        {"Opt_AutoTest", "GetOptions", {L::AutoTest}},
        {"Opt_DrawerTrig", "GetOptions", {L::DrawerTrig}},
        {"Opt_NearEnd", "GetOptions", {L::NearEnd}},
        {"Opt_TextQR", "GetOptions", {L::TextQR}},
        {"Opt_CountInCheck", "GetOptions", {L::CountInCheck}},
        {"Opt_B9", "GetOptions", {L::BaseTax, L::FullX}},
        {"Ofd_Addr", "GetOfdSettings", {L::Ofd}},
        {"Ofd_Client", "GetOfdSettings", {L::OfdClient}},
        {"Ofd_Timers", "GetOfdSettings", {L::TimerFN, L::TimerOFD}},
        {"Oism_Addr", "GetOismSettings", {L::Oism}},
        {"Lan_Settings", "GetLanSettings", {L::LanAddr, L::LanMask, L::LanGw, L::LanPort}},
    };
    return table;
}

std::set<ServiceLabel> boldLabels(const std::vector<settings::Change>& changes) {
    std::set<ServiceLabel> bold;
    for (const settings::Change& change : changes) {
        // Every change scans the whole table; an ID with no row, such as a cliche line, adds no
        // label.
        for (const ChangeLabels& row : changeLabels()) {
            if (change.ID == row.changeId) bold.insert(row.labels.begin(), row.labels.end());
        }
    }
    return bold;
}

std::set<ServiceLabel> labelsOfQueries(const std::set<std::string>& queries) {
    std::set<ServiceLabel> labels;
    for (const ChangeLabels& row : changeLabels()) {
        // A query can cover many rows: {"GetOptions"} yields the ten labels of the nine Opt_ rows.
        if (queries.count(row.query)) labels.insert(row.labels.begin(), row.labels.end());
    }
    return labels;
}

std::string headerQuery(int header) { return "GetHeader(" + std::to_string(header) + ")"; }

std::optional<std::string> readQueryOf(const std::string& changeId) {
    for (const ChangeLabels& row : changeLabels()) {
        if (changeId == row.changeId) return row.query;
    }
    // "Cliche_h_j"
    if (changeId.rfind(kClichePrefix, 0) != 0) return std::nullopt;
    const std::string rest = changeId.substr(std::char_traits<char>::length(kClichePrefix));
    // For "Cliche_3_7", rest is "3_7", so the header text is "3" and the query is "GetHeader(3)".
    // For "Cliche_3", substr up to npos still parses "3", but the npos test rejects the ID. Any
    // signed decimal header number passes, including ones outside 1 to 4.
    const auto header = decimalValue(rest.substr(0, rest.find('_')), kSigned);
    if (!header || rest.find('_') == std::string::npos) return std::nullopt;
    return headerQuery(static_cast<int>(*header));
}

std::string readQueryName(const std::string& query) {
    for (const QueryName& q : kQueryNames) {
        if (query == q.query) return q.name;
    }
    // Only headers 1 to 4 get a cliche name; "GetHeader(5)" falls through and is shown as the raw
    // query.
    for (int header = 1; header <= 4; ++header) {
        if (query == headerQuery(header)) return "Клише \"" + settings::clicheHeaderName(header) + "\"";
    }
    return query;
}

}  // namespace ts::app
