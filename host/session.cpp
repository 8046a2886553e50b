#include "host/session.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/cmdline.h"
#include "host/internal.h"
#include "host/loader.h"
#include "host/log.h"
#include "host/rewind.h"
#include "host/savestate.h"

namespace {

const char dipskey[] = "Software\\Kelpmoor\\vemra\\dips";

void settitlename(CVemraApp &app) {
    char title[64];
    snprintf(title, sizeof title, "vemra - %s", app.m_romsetname);
    app.m_desktop.settitle(title);
}

// The six commands that follow the session.
void setsessioncommands(desktop &desk, bool start, bool stop, bool loaded) {
    desk.enablecommand(id_emu_start, start);
    desk.enablecommand(id_emu_stop, stop);
    desk.enablecommand(id_emu_reset, loaded);
    desk.enablecommand(id_emu_hardreset, loaded);
    desk.enablecommand(id_view_debugger, loaded);
    desk.enablecommand(id_view_dipswitches, loaded);
    for (unsigned id :
         {id_file_savescreenshot, id_emu_savestate, id_emu_loadstate, id_emu_savestateas,
          id_emu_loadstatefrom, id_emu_recordinputs, id_emu_playrecording})
        desk.enablecommand(id, loaded);
    desk.enablecommand(id_emu_stoprecording, false);
    desk.enablecommand(id_emu_stopplayback, false);
}

uint8_t **const regions[6] = {&mainmem, &soundmem, &opcodemem, &gfxrom, &bgtiles, &bgmap};

// All six are cleared, the graphics ones too, so that bytes no image covers
// read the same on every run.
bool allocregions() {
    for (int i = 0; i < 6; i++) {
        *regions[i] = (uint8_t *)calloc(regionsizes[i], 1);
        // Regions allocated before the failure stay in place; the next closeemu frees them, and
        // free accepts the null pointers among them.
        if (!*regions[i]) return false;
    }
    return true;
}

void clearpages(cpu6502 &cpu) {
    for (int i = 0; i < 32; i++) {
        cpu.oppage[i] = nullptr;
        cpu.readpage[i] = nullptr;
        cpu.writepage[i] = nullptr;
    }
}

} // namespace

int CVemraApp::findromset(const char *name) {
    const romset *set = setnamed(name);
    if (!set) {
        errorbox(m_desktop, "invalid rom set name");
        return 1;
    }
    currentromset = set;
    // memmove: name may be m_romsetname itself; a match has at most 11 characters.
    memmove(m_romsetname, name, strlen(name) + 1);
    return 0;
}

int CVemraApp::initemu(const char *directory, const char *name) {
    closeemu(true);
    rewindclear(*this);
    m_host->m_statedips = false;

    // directory may be m_romsdir itself, which is replaced only on success.
    char dir[sizeof m_romsdir];
    if (!copytext(dir, sizeof dir, directory, strlen(directory))) {
        errorbox(m_desktop, "roms directory too long (at most 511 characters)");
        return 1;
    }
    if (findromset(name) != 0) return 1;

    if (!allocregions()) {
        errorbox(m_desktop, "out of memory for the romset's memory regions");
        return 1;
    }
    logmsg("initemu: %s - %s\n", dir, m_romsetname);
    if (loadroms(m_desktop, dir, currentromset) != 0) return 1;
    const uint8_t *places[6] = {nullptr, mainmem, soundmem, gfxrom, bgtiles, bgmap};
    currentromcrc = romchecksum(currentromset, places);

    m_maincycles = currentromset->mainclock / framerate / framelines;
    m_soundcycles = currentromset->soundclock / framerate / framelines;
    maincpu.opread = maincpu.read = currentromset->mainread;
    maincpu.write = currentromset->mainwrite;
    soundcpu.opread = soundcpu.read = currentromset->soundread;
    soundcpu.write = currentromset->soundwrite;

    setsessioncommands(m_desktop, true, false, true);
    settitlename(*this);
    m_running = 0;
    clearpages(maincpu);
    clearpages(soundcpu);
    strcpy(m_romsdir, dir);
    memcpy(opcodemem, mainmem, opcodememsize);

    gameinfo = {&maincpu, &soundcpu,    currentromset, mainmem, soundmem, opcodemem,
                gfxrom,   bgtiles,      bgmap,         &port0,  &port1,   &port2,
                &port3,   hostsetcolor, curpc,         nextpc,  logmsg,   hostdipdialog};
    setgameinfo(&gameinfo);

    regkey *key = nullptr;
    if (m_registry.openkey(dipskey, &key) == 0) {
        loaddips(key);
        key->close();
        logmsg("dip switches loaded\n");
    } else {
        loaddips(nullptr);
        logmsg("error loading dip switches \n");
    }

    // A new board has set no colours yet.
    memset(shownpalette, 0, sizeof shownpalette);
    currentromset->init();
    emuloaded = true;
    if (m_ui.setloaded) m_ui.setloaded(*this);
    return 0;
}

void storedips(CVemraApp &app) {
    // Switches a loaded state set are the state's: the player's are stored,
    // unless the player has changed the switches since.
    const dipbanks *banks = getdipbanks();
    uint8_t live[2] = {*banks->value[0], *banks->value[1]};
    bool fromstate = app.m_host->m_statedips && live[0] == app.m_host->m_statebanks[0] &&
                     live[1] == app.m_host->m_statebanks[1];
    if (fromstate) {
        *banks->value[0] = app.m_host->m_playerdips[0];
        *banks->value[1] = app.m_host->m_playerdips[1];
    }
    regkey *key = nullptr;
    if (app.m_registry.createkey(dipskey, &key) == 0) {
        savedips(key);
        logmsg(key->close() == 0 ? "dip switches saved\n" : "error saving dip switches\n");
    } else {
        logmsg("error saving dip switches\n");
    }
    *banks->value[0] = live[0];
    *banks->value[1] = live[1];
}

void CVemraApp::closeemu(bool updatewindow) {
    // What was recorded so far is kept; the recording ends with the machine.
    if (m_endcapture) m_endcapture(*this, "close");
    setshownframe(nullptr);
    rewindclear(*this);
    if (emuloaded) {
        currentromset->exit();
        storedips(*this);
    }
    emuloaded = false;
    for (uint8_t **region : regions) {
        free(*region);
        *region = nullptr;
    }
    // The init handler pointed these into the regions just freed.
    clearpages(maincpu);
    clearpages(soundcpu);
    // The last picture fades as after a stop.
    if (m_running) wakeidle();
    m_running = 0;

    if (updatewindow) {
        m_desktop.settitle("vemra");
        setsessioncommands(m_desktop, false, false, false);
    }
}

void CVemraApp::resetemu() {
    if (!emuloaded) return;
    if (m_endcapture) m_endcapture(*this, "reset");
    selectcpu(&maincpu);
    cpureset();
    selectcpu(&soundcpu);
    cpureset();
    m_framecount = 0;
    // The place in a slice the debugger stopped in means nothing after a reset.
    m_host->m_slicecpu = 0;
    m_host->m_sliceused = 0;
    port3 = 0x80;
    logmsg("reset\n");
}

void CVemraApp::startemu() {
    if (m_running || !emuloaded) return;
    m_running = 1;
    // The fade after a stop darkened only the blitter's palette.
    for (int i = 0; i < 256 && m_blitter; i++)
        m_blitter->setcolor(i, (uint8_t)(shownpalette[i] >> 16), (uint8_t)(shownpalette[i] >> 8),
                            (uint8_t)shownpalette[i]);
    m_desktop.enablecommand(id_emu_start, false);
    m_desktop.enablecommand(id_emu_stop, true);
    m_perffreq = m_desktop.perffrequency();
    m_now = m_desktop.perfcounter();
    m_lastframe = m_now;
    m_ticksperframe = m_perffreq / framerate;
    m_desktop.wakeidle();
    // Unpaced, a first start runs thousands of frames a second: a tap of a
    // key lasts dozens of them. Said once a run, on the picture.
    if (!settings::framelimit && !m_limitfps && !m_toldunthrottled) {
        m_toldunthrottled = true;
        logmsg("running unthrottled: view > settings > limit fps\n");
        m_desktop.shownote("running unthrottled: view > settings > limit fps");
    }
}

void CVemraApp::stopemu() {
    if (!m_running) return;
    m_running = 0;
    m_desktop.enablecommand(id_emu_start, true);
    m_desktop.enablecommand(id_emu_stop, false);
    // Puts the set's name back where runframe showed the frame rate.
    settitlename(*this);
    wakeidle();
}

void CVemraApp::loadandstart(const char *directory, const char *name) {
    closeemu(true);
    if (initemu(directory, name) != 0) {
        // A failed initemu may leave some or all regions allocated; this frees them and disables
        // the session commands.
        closeemu(true);
        return;
    }
    resetemu();
    startemu();
}

void opencommand(CVemraApp &app) {
    static const char *const filters[] = {"romsets (*.zip)", "*.zip", "romsets (*.*)", "*",
                                          nullptr};
    // The dialog starts where the roms are: the roms directory in use.
    char initialdir[sizeof app.m_romsdir];
    strcpy(initialdir, app.m_romsdir);
    if (!initialdir[0] && !app.m_desktop.currentdirectory(initialdir, sizeof initialdir))
        initialdir[0] = 0;
    // Room for a longer path than any roms directory, which may have 511.
    char path[1024];
    if (!app.m_desktop.openfile("open romset", filters, initialdir, path, sizeof path)) return;
    if (strlen(path) >= sizeof path - 1) {
        errorbox(app.m_desktop, "path of the chosen file too long");
        return;
    }
    openarchive(app, path);
}

void openarchive(CVemraApp &app, const char *path) {
    const char *slash = strrchr(path, '/');
    if (!slash) return;
    const char *file = slash + 1;
    const char *dot = strrchr(file, '.');
    if (!dot) return;

    char directory[sizeof app.m_romsdir];
    char name[12];
    if (!copytext(directory, sizeof directory, path, (size_t)(slash - path))) {
        errorbox(app.m_desktop, "roms directory too long (at most 511 characters)");
        return;
    }
    // A romset record holds at most 11 characters, so a longer name is no set.
    if (!copytext(name, sizeof name, file, (size_t)(dot - file))) {
        errorbox(app.m_desktop, "romset name too long (at most 11 characters)");
        return;
    }
    app.loadandstart(directory, name);
}

void hardresetcommand(CVemraApp &app) {
    char directory[sizeof app.m_romsdir], name[sizeof app.m_romsetname];
    strcpy(directory, app.m_romsdir);
    strcpy(name, app.m_romsetname);
    if (app.m_endcapture) app.m_endcapture(app, "hard reset");
    app.loadandstart(directory, name);
}
