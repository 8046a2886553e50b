// The settings and DIP stores over the real registry store (qtregistry, so
// QSettings in its native format) reading a configuration file that a fuzz
// input supplies. XDG_CONFIG_HOME points into the scratch folder before Qt
// looks at it, so the file is <scratch>/config/Kelpmoor/vemra.conf.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class registry;

// The 17 settings and the DIP banks of the three sets, as loaded. Bit 7 of
// dip1 never shows through the board (0x4003), so it is not compared.
struct loadedstate {
    int32_t values[17];
    uint8_t dips[3][2];
    bool operator==(const loadedstate &o) const;
    std::string describe() const;
};

// Once per process: environment, QCoreApplication, the config folder.
void settingsinit();
const std::string &confpath();
// Writes the file and gives it a modification time it has never had, so that
// QSettings, which keeps files it read and checks their size and time, reads
// this one afresh.
void writeconf(const uint8_t *data, size_t size);

// loadsettings, then loaddips for btime, btime2 and btimem, through store.
loadedstate loadall(registry &store);
// Sets every setting and DIP bank from state, then savesettings and savedips
// for each set through store; returns the number of error boxes shown.
unsigned long saveall(registry &store, const loadedstate &state);
