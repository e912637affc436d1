// The register's settings, kept as the attribute texts its GET answers carry.
// One table says which attributes each group has, which are numbers and what
// the factory puts in them; GET and SET of every group go through it.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ts::sim {

struct SettingAttribute {
    const char* name;
    bool integer;
    int64_t min, max;     // checked for integers only
    const char* factory;  // value after a technological reset
};

struct SettingsGroup {
    const char* key;  // the GET/SET attribute naming the group: OFD, LAN, ...
    bool writable;    // the tax rates are read only
    std::vector<SettingAttribute> attributes;
};

using GroupValues = std::map<std::string, std::string>;
using SettingsValues = std::map<std::string, GroupValues>;

const std::vector<SettingsGroup>& settingsGroups();
const SettingsGroup* findSettingsGroup(const std::string& key);

// Factory values of every group; the OFD address points at `ofdHost:ofdPort`.
SettingsValues factorySettings(const std::string& ofdHost, int ofdPort);

}  // namespace ts::sim
