/*
 * Carries settings and DIP values between a loadedstate and a registry store, so that a loaded
 * state can be saved and loaded again for comparison. settingsinit must run first, since confpath
 * and writeconf use the path it sets. loadall and saveall both work through program-wide state:
 * the settings variables, the nine key bytes here and the game info of the selected set, so each
 * call overwrites what the one before left there.
 */
#include "testsupport/settingsfile.h"

#include <QCoreApplication>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

#include "games/games.h"
#include "host/settings.h"
#include "platform/fake/fakeplatform.h"
#include "platform/registry.h"
#include "testsupport/check.h"
#include "testsupport/support.h"

namespace {

const char dipspath[] = "Software\\Kelpmoor\\vemra\\dips";

// keyset() hands out pointers to these bytes, so loadsettings fills them and savesettings reads
// them without a copy in between.
uint8_t keys[9];
keycodes keyset() {
    return {
        {&keys[0], &keys[1], &keys[2], &keys[3], &keys[4], &keys[5], &keys[6], &keys[7], &keys[8]}};
}

// The board reads the DIP banks at 0x4003 (bits 0-6 of dip1) and 0x4004.
uint8_t port3value = 0;
uint8_t ports[3] = {0xFF, 0xFF, 0x03};
cpu6502 nocpu;
void nocolour(int, uint8_t, uint8_t, uint8_t) {}
uint16_t pcnone() { return 0; }
void nolog(const char *, ...) {}

struct gameinfo infofor(const romset *set) {
    struct gameinfo info {};
    info.maincpu = &nocpu;
    info.soundcpu = &nocpu;
    info.romset = set;
    info.port0 = &ports[0];
    info.port1 = &ports[1];
    info.port2 = &ports[2];
    info.port3 = &port3value;
    info.setcolor = nocolour;
    info.curpc = pcnone;
    info.nextpc = pcnone;
    info.logmsg = nolog;
    return info;
}

// setgameinfo receives the address of this object, which is why it lives at file level and not
// inside selectset.
struct gameinfo current;

void selectset(const romset *set) {
    current = infofor(set);
    setgameinfo(&current);
}

void loaddipsfrom(registry &store) {
    regkey *key = nullptr;
    if (store.openkey(dipspath, &key) == 0) {
        loaddips(key);
        key->close();
    } else {
        // A store without the DIP key still goes through loaddips, with a null key; there is then
        // nothing to close.
        loaddips(nullptr);
    }
}

std::string *path;

} // namespace

bool loadedstate::operator==(const loadedstate &o) const {
    for (int i = 0; i < 17; i++)
        if (values[i] != o.values[i]) return false;
    // Bit 7 of dip1 is masked on both sides, so 0x85 and 0x05 count as equal; describe() masks it
    // too, and equal states give equal text.
    for (int s = 0; s < 3; s++)
        if ((dips[s][0] & 0x7F) != (o.dips[s][0] & 0x7F) || dips[s][1] != o.dips[s][1])
            return false;
    return true;
}

std::string loadedstate::describe() const {
    std::string text;
    for (int i = 0; i < 17; i++)
        text += std::to_string(values[i]) + " ";
    for (int s = 0; s < 3; s++)
        text += "| " + std::to_string(dips[s][0] & 0x7F) + " " + std::to_string(dips[s][1]) + " ";
    return text;
}

void settingsinit() {
    // path doubles as the mark that the setup is done, so a second call changes nothing.
    if (path) return;
    std::string base = scratchdir();
    std::string config = base + "/config", runtime = base + "/runtime";
    mkdir(config.c_str(), 0700);
    mkdir((config + "/Kelpmoor").c_str(), 0700);
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    path = new std::string(config + "/Kelpmoor/vemra.conf");
    // QCoreApplication keeps a reference to argc and uses argv for as long as it lives, so both
    // are static; the object itself is never deleted.
    static int argc = 1;
    static char name[] = "vemra-fuzz";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
}

const std::string &confpath() { return *path; }

void writeconf(const uint8_t *data, size_t size) {
    static long serial = 0;
    if (!writefile(*path, data, size)) std::abort();
    // The access time is left alone and the modification time moves on one second per call:
    // 1000000001, then 1000000002. Two inputs of equal size therefore still differ in time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000L + ++serial, 0}};
    if (utimensat(AT_FDCWD, path->c_str(), times, 0) != 0) std::abort();
}

loadedstate loadall(registry &store) {
    loadedstate state{};
    loadsettings(store, keyset());
    // The order here fixes the meaning of values[0] to values[7], with the keys in 8 to 16;
    // saveall unpacks by the same indices.
    const int32_t words[8] = {settings::blitter,    settings::sound, settings::samplerate,
                              settings::framelimit, settings::x,     settings::y,
                              settings::w,          settings::h};
    for (int i = 0; i < 8; i++)
        state.values[i] = words[i];
    for (int i = 0; i < 9; i++)
        state.values[8 + i] = keys[i];
    const romset *const *sets = getromsets();
    for (int s = 0; s < 3; s++) {
        // The set is selected before its DIPs are loaded and read back, so both steps run with
        // that set's game info.
        selectset(sets[s]);
        loaddipsfrom(store);
        state.dips[s][0] = sets[s]->mainread(0x4003) & 0x7F;
        state.dips[s][1] = sets[s]->mainread(0x4004);
    }
    return state;
}

unsigned long saveall(registry &store, const loadedstate &state) {
    quietdesktop desk;
    // The DIP store shows its error box on the program-wide desktop.
    setplatformdesktop(&desk);
    // The casts keep the low 8 bits: a value of 256 is stored as 0. States that come from loadall
    // hold key values of 0 to 255.
    settings::blitter = (uint8_t)state.values[0];
    settings::sound = (uint8_t)state.values[1];
    settings::samplerate = state.values[2];
    settings::framelimit = (uint8_t)state.values[3];
    settings::x = state.values[4];
    settings::y = state.values[5];
    settings::w = state.values[6];
    settings::h = state.values[7];
    for (int i = 0; i < 9; i++)
        keys[i] = (uint8_t)state.values[8 + i];
    savesettings(store, desk, keyset());

    // The banks are the library's own: set them the way a load does, from a
    // store that holds exactly the wanted values.
    const romset *const *sets = getromsets();
    for (int s = 0; s < 3; s++) {
        selectset(sets[s]);
        // A new store for each set, so it holds just this set's two values, written as decimal
        // text under the set's name.
        fakeregistry wanted;
        std::string name = sets[s]->name;
        wanted.keys[dipspath][name + "_dip1"] = std::to_string(state.dips[s][0]);
        wanted.keys[dipspath][name + "_dip2"] = std::to_string(state.dips[s][1]);
        loaddipsfrom(wanted);
        regkey *key = nullptr;
        fuzzcheck(store.createkey(dipspath, &key) == 0, "the dips key cannot be created");
        savedips(key);
        key->close();
    }
    // desk is a local object, so the program-wide pointer to it must be cleared before the return.
    setplatformdesktop(nullptr);
    return desk.boxcount;
}
