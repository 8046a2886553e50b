/*
 * Keeps one saved machine state, the last stop, and takes the debugger back to it or one frame
 * back through rewind's history. notestop stores the state with its set's name, which havestop
 * compares before backtostopcommand checks and applies the state. Both commands end in
 * showmachine, so the view follows the restored CPU.
 */
#include "debug/stepback.h"

#include "host/log.h"
#include "host/rewind.h"
#include "host/savestate.h"
#include "host/settings.h"

namespace {

struct stopstate {
    std::vector<uint8_t> state;
    std::string set;
    uint32_t frame = 0;
};

stopstate laststop;

void showmachine(debugger &d) {
    if (d.m_cpu) {
        selectcpu(d.m_cpu);
        d.m_viewaddr = d.m_cpu->pc;
    }
    buildview(d);
}

// A state is only of a whole load: every region there, and the games
// library working on them.
bool wholemachine() {
    return emuloaded && currentromset && mainmem && soundmem && opcodemem && gfxrom && bgtiles &&
           bgmap && gameinfo.mainmem == mainmem && gameinfo.gfxrom == gfxrom;
}

} // namespace

void notestop(CVemraApp &app) {
    // An incomplete machine leaves the previous stop in place.
    if (!wholemachine()) return;
    laststop.state = writestate(app);
    laststop.set = currentromset->name;
    laststop.frame = app.m_framecount;
}

bool havestop() {
    return emuloaded && currentromset && !laststop.state.empty() &&
           laststop.set == currentromset->name;
}

void debuggerframe(CVemraApp &app) {
    // A frame cut short by a stop is not a frame's end.
    if (app.m_scanline == 0) rewindrecord(app);
}

bool framebackcommand(debugger &d, CVemraApp &app, std::string *why) {
    if (!machineloaded(d)) {
        *why = "no romset loaded";
        return false;
    }
    if (!settings::rewind) {
        *why = "rewind is off (view > settings): no frames are kept";
        return false;
    }
    if (!rewindframeback(app)) {
        *why = "no frame to go back to";
        return false;
    }
    logmsg("back to frame %u", app.m_framecount);
    showmachine(d);
    return true;
}

bool backtostopcommand(debugger &d, CVemraApp &app, std::string *why) {
    if (!machineloaded(d) || !havestop()) {
        *why = "no stop to go back to";
        return false;
    }
    statefields fields{};
    std::string reason;
    // Checked before anything is changed, so a refused state leaves the machine, a running capture
    // and the history alone.
    if (checkstate(laststop.state.data(), laststop.state.size(), &fields, &reason) != 0) {
        *why = "the last stop " + reason;
        return false;
    }
    if (app.m_endcapture) app.m_endcapture(app, "step back");
    applystate(app, fields);
    // Drops the history after the stop, which belongs to the run just left. laststop itself stays,
    // so the command can be repeated.
    rewindforgetafter(app, laststop.frame);
    logmsg("back to the last stop, frame %u line %u", app.m_framecount, unsigned(app.m_scanline));
    showmachine(d);
    return true;
}
