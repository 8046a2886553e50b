/*
 * Defines the globals that the emulator shares and drives the application object from start to
 * exit. The constructor loads the settings and makes the blitter, InitInstance reads the command
 * line, opens the window and starts a romset if one is named, and oncommand turns menu ids into
 * calls. Free functions such as hostsetcolor reach the object through theapp, which is null
 * outside its lifetime. Optional windows come from the hooks in m_ui, which are tested for null
 * before use. The destructor ends a recording first and closes the emulation only after the
 * settings are saved.
 */
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "host/capture.h"
#include "host/cmdline.h"
#include "host/internal.h"
#include "host/log.h"
#include "host/savestate.h"
#include "host/session.h"
#include "host/vemra.h"

uint8_t *mainmem, *soundmem, *opcodemem, *gfxrom, *bgtiles, *bgmap;
// Same order as the six region pointers above, so an index means the same region in both.
const size_t regionsizes[6] = {mainmemsize, soundmemsize, opcodememsize,
                               gfxromsize,  bgtilessize,  bgmapsize};
cpu6502 maincpu, soundcpu;
uint8_t port0, port1, port2, port3;
struct gameinfo gameinfo;
const romset *currentromset;
bool emuloaded;
uint32_t currentromcrc;
CVemraApp *theapp;
uint32_t shownpalette[256];

void hostsetcolor(int index, uint8_t r, uint8_t g, uint8_t b) {
    // Packed as 0x00RRGGBB: red 0x12, green 0x34 and blue 0x56 become 0x123456. It is stored even
    // when there is no blitter, because screenpicture rebuilds the colours of a screenshot from
    // this table.
    if (index >= 0 && index < 256) shownpalette[index] = (uint32_t)r << 16 | g << 8 | b;
    // The blitter of the moment: the settings dialog may have replaced it.
    if (!theapp || !theapp->m_blitter) return;
    theapp->m_blitter->setcolor(index, r, g, b);
    // Written while stopped (the debugger steps the game): fade it too.
    if (!theapp->m_running) theapp->wakeidle();
}

void errorbox(desktop &desk, const char *text) { desk.messagebox(text, "error", mb_iconerror); }

// Unlike the overload above, this one also puts the text in the log.
void errorbox(CVemraApp &app, const std::string &text) {
    logmsg("%s\n", text.c_str());
    errorbox(app.m_desktop, text.c_str());
}

void hostdipdialog() {
    if (theapp && theapp->m_ui.rundips) theapp->m_ui.rundips(*theapp);
}

namespace {

// A recording and a playback end; what was recorded so far is kept.
void endcapture(CVemraApp &app, const char *why) {
    // The reason ends up in the note that stoprecording shows, as in "recording ended by load:
    // name". Both calls do nothing harmful when there is nothing to end.
    stoprecording(app, why);
    stopplaying(app);
}

// Has the plain signature loadstatefile takes as a callback, which leaves no room for a reason, so
// the reason is fixed here.
void endcaptureforload(CVemraApp &app) { endcapture(app, "load"); }

// Installed as logsink while the messages window exists; togglemessages and the destructor remove
// it again.
void tomessages(const char *text) {
    if (theapp && theapp->m_messages) theapp->m_messages->addline(text);
}

// Save or load the current slot's state; a load that is taken ends a
// recording or a playback first, as the inputs alone no longer tell what
// happened. A refused one leaves both going.
void statecommand(CVemraApp &app, bool save) {
    // Without a loaded set there may be no currentromset to take the name of the slot file from.
    if (!emuloaded) return;
    if (app.m_datahome.empty()) {
        errorbox(app.m_desktop, save ? "error saving state, there is no data folder"
                                     : "error loading state, there is no data folder");
        return;
    }
    std::string path = slotpath(app.m_datahome, currentromset->name, app.m_stateslot);
    std::string slot = std::to_string(app.m_stateslot);
    if (save) {
        if (savestatefile(app, path) == 0)
            app.m_desktop.shownote(("state " + slot + " saved").c_str());
        return;
    }
    // Only a name that does not exist counts as an empty slot. lstat does not follow links, so a
    // link to nowhere is not taken for an empty slot; it goes on to the load, as does any other
    // lstat failure.
    struct stat s {};
    if (lstat(path.c_str(), &s) != 0 && errno == ENOENT) {
        std::string text = "slot " + slot + " is empty";
        logmsg("%s\n", text.c_str());
        app.m_desktop.shownote(text.c_str());
        return;
    }
    // A recording the load ended says so in the note that stays.
    const bool recording = app.m_recorder != nullptr;
    // If a recording was running and is now gone, stoprecording has just shown its own note, and a
    // second one here would replace it. With no recording before, or one still running, the load
    // is announced as usual.
    if (loadstatefrom(app, path) == 0 && (app.m_recorder || !recording))
        app.m_desktop.shownote(("state " + slot + " loaded").c_str());
}

const char usagetext[] = "-roms pathname = load roms from this dir\n"
                         "-romset name   = specify romset (only btime is supported now)\n";

} // namespace

int loadstatefrom(CVemraApp &app, const std::string &path) {
    return loadstatefile(app, path, nullptr, endcaptureforload);
}

CVemraApp::CVemraApp(desktop &desk, registry &store, const uifactory &ui)
    : coina(0), coinb(0), start1(0), start2(0), up1(0), down1(0), left1(0), right1(0), button1(0),
      m_padbuttons(), m_maincycles(0), m_soundcycles(0), m_lastframe(0), m_ticksperframe(0),
      m_perffreq(0), m_now(0), m_framecount(0), m_scanline(0), m_romsdir(), m_romsetname(),
      m_running(0), m_messages(nullptr), m_debugger(nullptr), m_blitter(nullptr), m_desktop(desk),
      m_registry(store), m_ui(ui), m_host(new hostinternal) {
    // Set before anything else in the body, since hostsetcolor, hostdipdialog and tomessages all
    // find the object through it.
    theapp = this;
    // endcapture is local to this file, so code elsewhere can reach it only through this pointer.
    m_endcapture = endcapture;
    // The games library shows its boxes on the same desktop.
    setplatformdesktop(&desk);

    messagelog.clear();
    logmsg("vemra v1.00 (built %s %s)\n", __DATE__, __TIME__);
    loadsettings(m_registry, keys());
    // The slot chosen last, kept between runs.
    if (settings::slot < 0 || settings::slot >= stateslots) settings::slot = 0;
    m_stateslot = settings::slot;

    // A stored number above 1 falls back to blitter 0. m_blitter stays null when there is no hook
    // to make one, and InitInstance then reports the error.
    if (settings::blitter > 1) settings::blitter = 0;
    if (m_ui.makeblitter) m_blitter = m_ui.makeblitter(settings::blitter);

    emuloaded = false;
}

CVemraApp::~CVemraApp() {
    // While the last frame is still shown: a recording ends with its CRC.
    endcapture(*this, "close");
    if (m_blitter) {
        m_blitter->shutdown();
        delete m_blitter;
        m_blitter = nullptr;
    }
    savesettings(m_registry, m_desktop, keys());
    closeemu(false);
    if (m_messages) {
        // The sink goes before the window: m_messages is not yet null during the delete, so a line
        // logged then would still be passed to the dying window.
        logsink = nullptr;
        delete m_messages;
        m_messages = nullptr;
    }
    delete m_debugger;
    m_debugger = nullptr;
    // Both globals are cleared only if they still refer to this object, so one that another object
    // has set meanwhile is left alone.
    if (platformdesktop() == &m_desktop) setplatformdesktop(nullptr);
    if (theapp == this) theapp = nullptr;
}

bool CVemraApp::InitInstance(const char *cmdline) {
    m_host->m_argc = 0;
    // Empty entries must be null, because ExitInstance runs delete[] over the whole array,
    // whatever number of arguments was filled in.
    for (char *&arg : m_host->m_argv)
        arg = nullptr;
    m_host->m_argv[0] = new char[260];
    if (!m_desktop.modulefilename(m_host->m_argv[0], 260)) m_host->m_argv[0][0] = 0;
    if (!m_desktop.currentdirectory(m_romsdir, sizeof m_romsdir)) m_romsdir[0] = 0;
    m_romsetname[0] = 0;
    m_host->m_argc = 1;

    // Arguments are added after the program path in entry 0, hence the count of 1 set before. Too
    // many of them bring only a warning, and the start goes on.
    if (!splitcommandline(cmdline, m_host->m_argv, &m_host->m_argc))
        m_desktop.messagebox("too many command line parameters, what are you doing?", "warning",
                             mb_ok);

    commandline cl;
    // The current directory and an empty set name go in first as defaults, and whatever the parser
    // leaves in cl is copied back.
    strcpy(cl.romsdir, m_romsdir);
    strcpy(cl.romsetname, m_romsetname);
    parsecommandline(m_host->m_argc, m_host->m_argv, m_desktop, &cl);
    strcpy(m_romsdir, cl.romsdir);
    strcpy(m_romsetname, cl.romsetname);
    if (cl.usage) {
        m_desktop.messagebox(usagetext, "usage", mb_ok);
        return false;
    }

    m_desktop.createmainframe();
    // A -1 in either coordinate leaves the placing of the window to the desktop.
    if (settings::x != -1 && settings::y != -1) m_desktop.movemainframe(settings::x, settings::y);
    m_desktop.setclientsize(settings::w, settings::h);
    m_desktop.settitle("vemra");
    m_desktop.showmainframe();
    m_desktop.checkcommand(id_emu_slot0 + m_stateslot, true);
    speedcommands(*this);
    m_desktop.checkcommand(id_view_inputdisplay, settings::inputdisplay != 0);

    // Must succeed before a set is started below. On failure false is returned with the main frame
    // already created.
    if (!m_blitter || !m_blitter->init(256, 256, 256, m_desktop.mainwindow())) {
        errorbox(m_desktop, "error initing blitter");
        return false;
    }

    if (m_romsetname[0]) {
        // initemu copies into m_romsdir and m_romsetname: hand it copies.
        char directory[sizeof m_romsdir], name[sizeof m_romsetname];
        strcpy(directory, m_romsdir);
        strcpy(name, m_romsetname);
        loadandstart(directory, name);
    } else {
        // With no set named, this brings the commands into their closed state.
        closeemu(true);
    }
    return true;
}

int CVemraApp::ExitInstance() {
    // Entries are released with delete[], so each must come from new char[]. Nulling them makes a
    // second call harmless.
    for (char *&arg : m_host->m_argv) {
        delete[] arg;
        arg = nullptr;
    }
    m_host->m_argc = 0;
    return 0;
}

bool CVemraApp::OnIdle(long count) { return idlestep(count); }

// Gives out pointers to the members, not copies, so the settings code works on the live key codes.
keycodes CVemraApp::keys() {
    return {{&coina, &coinb, &start1, &start2, &up1, &down1, &left1, &right1, &button1},
            m_padbuttons};
}

// The first half closes an open debugger and gives the commands back; the second opens one. While
// it is open, start, stop and both resets are gray.
void CVemraApp::toggledebugger() {
    if (m_debugger) {
        // With no set loaded (closed while the window was open) start and
        // reset stay gray as closeemu left them, having no machine to run;
        // hard reset loads the last set again whenever there was one.
        if (emuloaded) {
            // Exactly one of start and stop is enabled, depending on whether the machine runs.
            m_desktop.enablecommand(id_emu_start, !m_running);
            m_desktop.enablecommand(id_emu_stop, m_running != 0);
            m_desktop.enablecommand(id_emu_reset, true);
        }
        m_desktop.enablecommand(id_emu_hardreset, emuloaded || m_romsetname[0] != 0);
        m_desktop.checkcommand(id_view_debugger, false);
        delete m_debugger;
        m_debugger = nullptr;
        return;
    }
    if (!m_ui.makedebugger) return;
    // The machine is stopped before the debugger is made, so the window never opens on a running
    // one.
    stopemu();
    m_debugger = m_ui.makedebugger(*this);
    if (!m_debugger) return;
    m_desktop.checkcommand(id_view_debugger, true);
    m_desktop.enablecommand(id_emu_start, false);
    m_desktop.enablecommand(id_emu_stop, false);
    m_desktop.enablecommand(id_emu_reset, false);
    m_desktop.enablecommand(id_emu_hardreset, false);
}

void CVemraApp::togglemessages() {
    if (m_messages) {
        m_desktop.checkcommand(id_view_messages, false);
        logsink = nullptr;
        delete m_messages;
        m_messages = nullptr;
        return;
    }
    if (!m_ui.makemessages) return;
    m_messages = m_ui.makemessages(*this);
    if (!m_messages) return;
    // Set only once the window exists, as tomessages writes straight to it.
    logsink = tomessages;
    m_desktop.checkcommand(id_view_messages, true);
}

void CVemraApp::oncommand(unsigned id) {
    switch (id) {
    case id_file_open: opencommand(*this); break;
    case id_file_close: closeemu(true); break;
    case id_file_savesettings: savesettings(m_registry, m_desktop, keys()); break;
    case id_emu_start: startemu(); break;
    case id_emu_stop: stopemu(); break;
    case id_emu_reset:
        resetemu();
        // An open debugger would otherwise go on showing the machine as it was before the reset.
        if (m_debugger) m_debugger->refreshview();
        break;
    case id_emu_hardreset: hardresetcommand(*this); break;
    case id_view_romviewer:
        if (m_ui.runromviewer) m_ui.runromviewer(*this);
        break;
    case id_view_debugger: toggledebugger(); break;
    case id_view_settings:
        if (m_ui.runsettings) m_ui.runsettings(*this);
        break;
    case id_view_messages: togglemessages(); break;
    case id_view_memory:
        if (m_ui.runmemory) m_ui.runmemory(*this);
        break;
    case id_view_breakpoints:
        if (m_ui.runbreakpoints) m_ui.runbreakpoints(*this);
        break;
    case id_view_video:
        if (m_ui.runvideo) m_ui.runvideo(*this);
        break;
    case id_view_dipswitches: dipsettings(); break;
    case id_view_input:
        if (m_ui.runinput) m_ui.runinput(*this);
        break;
    case id_window_1x:
    case id_window_2x:
    case id_window_3x:
    case id_window_4x: {
        // The four ids follow one another, so id_window_3x gives 256 * 3 = 768. The fitted size is
        // used for both sides, which keeps the window square.
        int size = m_desktop.fitclientsize(256 * (int)(id - id_window_1x + 1));
        m_desktop.setclientsize(size, size);
        break;
    }
    case id_app_about:
        if (m_ui.runabout) m_ui.runabout(*this);
        break;
    case id_file_savescreenshot: savescreenshot(*this); break;
    case id_emu_savestate:
    case id_emu_loadstate: statecommand(*this, id == id_emu_savestate); break;
    case id_emu_stoprecording: stoprecording(*this); break;
    case id_emu_stopplayback: stopplaybackcommand(*this); break;
    case id_view_inputdisplay:
        settings::inputdisplay = !settings::inputdisplay;
        m_desktop.checkcommand(id, settings::inputdisplay != 0);
        break;
    default:
        // Speed commands are offered first; ids they do not take are tried as slots. With slot 2
        // chosen, id_emu_slot0 + 4 unchecks slot 2, makes 4 current, stores it in the settings for
        // the next run and checks it.
        if (speedcommand(*this, id)) break;
        if (id >= id_emu_slot0 && id < id_emu_slot0 + stateslots) {
            m_desktop.checkcommand(id_emu_slot0 + m_stateslot, false);
            m_stateslot = (int)(id - id_emu_slot0);
            settings::slot = m_stateslot;
            m_desktop.checkcommand(id, true);
        }
        // e&xit closes the main frame, record inputs... and play recording...
        // choose their files there and come back through capture.h.
        break;
    }
}
