// The inside of the simulated register shared by its command families: the
// remembered state, what lives only until a restart, the paper, and the
// table entry that ties a command to its handler.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "sim/command_xml.h"
#include "sim/device_clock.h"
#include "sim/paper_roll.h"
#include "sim/register_state.h"

namespace ts::sim {

struct OpenReceipt {
    struct Item {
        std::string name;
        int64_t totalKopecks = 0;
        std::string quantity, price;  // as sent, for the paper
        int64_t tax = 0;
    };
    enum class Stage { Items, Totalled, Ended };
    int64_t type = 1;
    int64_t taxSystem = 0;
    bool correction = false;
    std::vector<Item> items;
    std::array<int64_t, 5> paymentsKopecks{};  // PA .. PE
    Stage stage = Stage::Items;
};

// Lost on a restart of the register.
struct Session {
    std::optional<std::vector<uint8_t>> ofdMessage;  // a read of the first unsent message is open
    std::optional<OpenReceipt> receipt;
    std::vector<std::string> pendingPrint;  // what the next PRINT prints
    std::map<int64_t, std::vector<uint8_t>> flash;  // image uploads not yet committed
};

struct Device {
    RegisterState state;
    Session session;
    PaperRoll paper;
    std::string factoryOfdHost = "127.0.0.1";
    int factoryOfdPort = 7777;
    // A restart (job 0) leaves the register silent this long.
    std::chrono::milliseconds rebootDowntime{0};
    std::chrono::steady_clock::time_point downUntil{};
    // Documents whose archive blocks are read with damaged hex data.
    std::set<int64_t> damagedDocuments;
    // While set, the register's clock stands at this time: documents of an
    // archive made in one go are dated by it.
    std::optional<int64_t> stoppedClock;
    // While set, the FN status leaves out the last document's number (a
    // fault the register's handle() sets for one command).
    bool omitLastNumber = false;

    int64_t now() const { return stoppedClock ? *stoppedClock : hostWallSeconds() + state.clockOffset; }
    const std::string& setting(const std::string& group, const std::string& name) { return state.settings[group][name]; }
};

using Handler = std::string (*)(Device&, const Command&);

// A command is routed by its element name (letter case ignored: Do and DO),
// its first attribute's name and, where given, that attribute's value.
struct Route {
    const char* element;
    const char* key;    // nullptr: any first attribute, or none
    const char* value;  // nullptr: any value
    Handler handler;
    bool changesState;  // save the state after a successful answer
};

const std::vector<Route>& queryRoutes();     // register_get.cpp
const std::vector<Route>& settingsRoutes();  // register_set.cpp
const std::vector<Route>& fiscalRoutes();    // register_fiscal.cpp
const std::vector<Route>& ofdRoutes();       // register_ofd.cpp
const std::vector<Route>& printRoutes();     // register_print.cpp

// The registration the registration tab sends, for the register's own
// serial number and the user's INN (register_aging.cpp).
std::string registrationCommand(const std::string& serial, const std::string& inn);

// The route of a command; nullptr when the register knows no such command.
const Route* findRoute(const Command& command);  // register.cpp
bool isErrorAnswer(const std::string& answer);   // register.cpp

// The answer to a GET of a settings group (also OPTION without attributes).
std::string answerSettingsGroup(Device& d, const std::string& key);

// Money in kopecks from "12.50"; empty on anything else.
std::optional<int64_t> parseKopecks(const std::string& text);
std::string formatKopecks(int64_t kopecks);

}  // namespace ts::sim
