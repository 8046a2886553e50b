// The DIP switch store: both banks of each set persist as decimal text
// values "<set>_dip1" and "<set>_dip2" in the dips key the host opens.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "games/btime.h"
#include "platform/desktop.h"

namespace {

constexpr unsigned long valuebuffer = 256;

struct valuenames {
    char dip1[32];
    char dip2[32];
};

valuenames namesof(const romset *set) {
    valuenames names;
    std::snprintf(names.dip1, sizeof names.dip1, "%s_dip1", set->name);
    std::snprintf(names.dip2, sizeof names.dip2, "%s_dip2", set->name);
    return names;
}

// The bank keeps its value when the stored one cannot be read.
void loadbank(regkey *key, const char *name, uint8_t *bank) {
    char data[valuebuffer + 1];
    unsigned long size = valuebuffer;
    if (key->queryvalue(name, data, &size) != 0) return;
    // Stored bytes need not end in a NUL; strtol must stop inside the buffer.
    data[size < valuebuffer ? size : valuebuffer] = '\0';
    *bank = uint8_t(std::strtol(data, nullptr, 10));
}

void savebank(regkey *key, const char *name, uint8_t bank) {
    char text[8];
    std::snprintf(text, sizeof text, "%ld", long(bank));
    if (storevalue(key, name, text, (unsigned long)std::strlen(text) + 1)) return;
    char message[96];
    std::snprintf(message, sizeof message, "error trying to write key %s to registry", name);
    platformmessagebox(message, "error", mb_ok);
}

} // namespace

void loaddips(regkey *key) {
    dip1 = info->romset->dip1default;
    dip2 = info->romset->dip2default;
    if (!key) return;
    valuenames names = namesof(info->romset);
    loadbank(key, names.dip1, &dip1);
    loadbank(key, names.dip2, &dip2);
}

const dipbanks *getdipbanks() {
    static dipbanks banks;
    banks = {{&dip1, &dip2},
             {info->romset->dip1default, info->romset->dip2default},
             {dip1seen, dip2seen}};
    return &banks;
}

const dipswitch *getdipswitches() {
    // The board hands each bank to the game as it is: what a switch means
    // is the game's own.
    const struct {
        uint16_t address;
        uint8_t seen;
        const char *effect;
    } banks[2] = {{dip1address, dip1seen, "read at 0x4003 by the game"},
                  {dip2address, dip2seen, "read at 0x4004 by the game"}};
    static dipswitch switches[dipswitchcount + 1];
    int i = 0;
    for (uint8_t bank = 0; bank < 2; bank++) {
        for (uint8_t n = 0; n < 8; n++, i++) {
            bool seen = (banks[bank].seen >> n) & 1;
            switches[i] = {bank, uint8_t(n + 1), banks[bank].address, seen,
                           seen ? banks[bank].effect : "the board never reads this switch"};
        }
    }
    switches[i] = {};
    return switches;
}

void savedips(regkey *key) {
    // Without a key there is nowhere to write; the host reports that itself.
    if (!key) return;
    valuenames names = namesof(info->romset);
    savebank(key, names.dip1, dip1);
    savebank(key, names.dip2, dip2);
}
