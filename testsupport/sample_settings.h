// One register's service settings for the tests of the settings and the
// application layers; a test changes on top of them only what it is about.
#pragma once

#include "settings/snapshot.h"

namespace ts::testsupport {

// An OFD and a marking server by name, the register at 192.168.1.50:8200 in
// a /24 behind 192.168.1.1, UTC+3, an 80 mm printer, one header line.
inline settings::SettingsSnapshot sampleSettings() {
    settings::SettingsSnapshot s;
    s.Ofd = {"ofd.example.ru", 7777, "1", 30, 60};
    s.Oism = {"oism.example.ru", "okp.example.ru", 9000};
    s.Lan = {"192.168.1.50", 8200, "255.255.255.0", "8.8.8.8", "192.168.1.1"};
    s.Timezone = 3;
    s.Printer = {"1", 115200, 80, 0, 576, 0};
    s.Drawer = {5, 100, 100};
    s.Options = {0, 1, 0, 1, 0, 1, 0, 0, 0, 0};
    s.Cliches[1] = {{"ООО Ромашка", "010001"}};
    return s;
}

}  // namespace ts::testsupport
