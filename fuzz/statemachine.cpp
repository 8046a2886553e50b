/*
 * Drives one emulator session that outlives many inputs. The constructor settles the archive
 * folder and initialises the app, aborting the process if either fails; load then switches sets in
 * that same app, and run steps it frame by frame.
 */
#include "fuzz/statemachine.h"

#include <cstdlib>
#include <cstring>

namespace {

blitter *makememblitter(int) { return new checkedblitter; }

// The shift keeps the bytes from repeating every 256: image 1 gives 29 at offset 0 and 30 at
// offset 512.
uint8_t madeup(int image, unsigned i) { return (uint8_t)(image * 29 + i * 7 + (i >> 9)); }

} // namespace

statemachine::statemachine() {
    const char *built = getenv("VEMRA_ROMS");
    // An empty variable counts as unset.
    if (built && *built) {
        roms = built;
    } else {
        roms = scratchdir();
        for (const char *name : {"btime", "btime2", "btimem"}) {
            const romset *set = setnamed(name);
            if (!writezip(roms + "/" + name + ".zip", setimages(set, madeup))) std::abort();
        }
    }
    desk.step = 1000000;
    app.reset(
        new CVemraApp(desk, store, {makememblitter, nullptr, nullptr, nullptr, nullptr, nullptr}));
    if (!app->InitInstance("")) std::abort();
}

statemachine::~statemachine() {
    app->ExitInstance();
    app.reset();
}

bool statemachine::load(const char *set) {
    // The set already loaded skips its archives but still goes through startemu; emuloaded is
    // tested first, so currentromset is read only once something is loaded.
    if (emuloaded && strcmp(currentromset->name, set) == 0) {
        app->startemu();
        return true;
    }
    app->loadandstart(roms.c_str(), set);
    return emuloaded;
}

void statemachine::run(unsigned frames, unsigned bits) {
    const uint8_t *codes[9] = {&app->coina, &app->coinb, &app->start1, &app->start2, &app->up1,
                               &app->down1, &app->left1, &app->right1, &app->button1};
    // Bit i presses codes[i]: 0x180 holds right1 and button1.
    for (int i = 0; i < 9; i++) {
        if ((bits >> i) & 1)
            desk.keysdown.insert(*codes[i]);
        else
            desk.keysdown.erase(*codes[i]);
    }
    for (unsigned f = 0; f < frames && app->m_running; f++)
        app->runframe();
    // No key stays down into the next run.
    desk.keysdown.clear();
}
