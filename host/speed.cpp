#include "host/speed.h"

#include <cstdio>
#include <cstring>

#include "host/internal.h"
#include "host/rewind.h"
#include "host/settings.h"
#include "host/vemra.h"

const uint8_t fastforwardrates[4] = {2, 4, 8, 0};
const uint8_t slowmotionrates[2] = {2, 4};

namespace {

// At most this many pictures a second in fast forward: no more than a
// screen of 60 Hz shows.
const int presentrate = 60;

bool padheldnow(uint32_t held, uint8_t button) {
    return button < padbuttoncount && (held & padbit(button)) != 0;
}

// The pads as held now, polled only when a speed has a button.
uint32_t padsnow(CVemraApp &app) {
    if (!app.m_pads) return 0;
    for (int i = 0; i < speedinputs; i++)
        if (*speedpads[i] < padbuttoncount) return padheld(app.m_pads->poll());
    return 0;
}

bool held(CVemraApp &app, uint8_t key, uint8_t button, uint32_t pads) {
    return (key && app.m_desktop.keystate(key)) || padheldnow(pads, button);
}

// The rate of fast forward as a multiple of the board's pace; 0 for as
// fast as it goes. A stored value of no rate of the menu is 4x.
int fastrate() {
    for (uint8_t r : fastforwardrates)
        if (settings::fastforwardrate == r) return r;
    return 4;
}

int slowrate() { return settings::slowmotionrate == 4 ? 4 : 2; }

// "fast forward 4x", "fast forward 23x" (the rate reached, as fast as it
// goes) or "slow motion 1/2", again every second the speed lasts.
void speednote(CVemraApp &app, int mode, bool begun) {
    speedstate &s = app.m_speed;
    const int64_t now = app.m_desktop.perfcounter();
    if (!begun && now - s.notedat < app.m_perffreq) return;
    char text[48];
    if (mode == speed_slow)
        snprintf(text, sizeof text, "slow motion 1/%d", slowrate());
    else if (fastrate() != 0)
        snprintf(text, sizeof text, "fast forward %dx", fastrate());
    else if (begun)
        snprintf(text, sizeof text, "fast forward");
    else {
        const double fps = (double)(app.m_framecount - s.notedframe) * (double)app.m_perffreq /
                           (double)(now - s.notedat);
        snprintf(text, sizeof text, "fast forward %.0fx", fps / framerate);
    }
    app.m_desktop.shownote(text);
    s.notedat = now;
    s.notedframe = app.m_framecount;
}

// The game's colours back in the blitter's palette, which a fade lowered.
void showncolours(CVemraApp &app) {
    for (int i = 0; i < 256 && app.m_blitter; i++)
        app.m_blitter->setcolor(i, (uint8_t)(shownpalette[i] >> 16),
                                (uint8_t)(shownpalette[i] >> 8), (uint8_t)shownpalette[i]);
}

// The last frame drawn, if fast forward did not show it.
void showskipped(CVemraApp &app) {
    speedstate &s = app.m_speed;
    if (s.skipped.empty() || app.shownframe() != s.skipped.data()) return;
    uint8_t *framebuffer = app.m_blitter->framestart();
    if (!framebuffer) return;
    memcpy(framebuffer, s.skipped.data(), s.skipped.size());
    app.m_blitter->blit();
    app.setshownframe(framebuffer);
    s.presents++;
    s.presentedat = app.m_desktop.perfcounter();
}

} // namespace

int speedof(CVemraApp &app) {
    const uint32_t pads = padsnow(app);
    // Each key is asked every time, so that a press between two calls counts.
    const bool fast = held(app, settings::fastforwardkey, settings::fastforwardpad, pads);
    const bool slow = held(app, settings::slowmotionkey, settings::slowmotionpad, pads);
    if (fast || app.m_speed.fastforward) return speed_fast;
    if (slow || app.m_speed.slowmotion) return speed_slow;
    return speed_normal;
}

void speedframe(CVemraApp &app, int mode) {
    speedstate &s = app.m_speed;
    const bool begun = s.mode != mode;
    s.mode = mode;
    if (mode == speed_slow) {
        showskipped(app);
        app.m_host->m_frameperiod = app.m_ticksperframe * slowrate();
        app.runframe();
    } else {
        const int rate = fastrate();
        app.m_host->m_frameperiod = rate ? app.m_ticksperframe / rate : -1;
        // A picture at most every 1/60 s; the frames between are drawn
        // into the host's buffer only.
        const int64_t now = app.m_desktop.perfcounter();
        app.m_host->m_skipframe = !begun && now - s.presentedat < app.m_perffreq / presentrate;
        if (app.m_host->m_skipframe && s.skipped.empty()) s.skipped.resize(256 * 256);
        app.runframe();
        if (!app.m_host->m_skipframe) s.presentedat = now;
        app.m_host->m_skipframe = false;
    }
    app.m_host->m_frameperiod = 0;
    speednote(app, mode, begun);
    if (app.m_running) rewindrecord(app);
}

void normalspeed(CVemraApp &app) {
    app.m_speed.mode = speed_normal;
    showskipped(app);
}

void speedcommands(CVemraApp &app) {
    desktop &d = app.m_desktop;
    d.checkcommand(id_speed_fastforward, app.m_speed.fastforward);
    d.checkcommand(id_speed_slowmotion, app.m_speed.slowmotion);
    for (int i = 0; i < 4; i++)
        d.checkcommand(id_speed_fast0 + i, fastforwardrates[i] == fastrate());
    for (int i = 0; i < 2; i++)
        d.checkcommand(id_speed_slow0 + i, slowmotionrates[i] == slowrate());
}

bool speedcommand(CVemraApp &app, unsigned id) {
    speedstate &s = app.m_speed;
    if (id == id_speed_fastforward)
        s.fastforward = !s.fastforward;
    else if (id == id_speed_slowmotion)
        s.slowmotion = !s.slowmotion;
    else if (id == id_speed_frameadvance)
        frameadvance(app);
    else if (id >= id_speed_fast0 && id < id_speed_fast0 + 4)
        settings::fastforwardrate = fastforwardrates[id - id_speed_fast0];
    else if (id >= id_speed_slow0 && id < id_speed_slow0 + 2)
        settings::slowmotionrate = slowmotionrates[id - id_speed_slow0];
    else
        return false;
    speedcommands(app);
    return true;
}

bool frameadvance(CVemraApp &app) {
    if (!emuloaded || app.m_running || app.m_debugger) return false;
    normalspeed(app);
    showncolours(app);
    app.m_host->m_fading = false;
    app.m_host->m_frameperiod = -1;
    app.runframe();
    app.m_host->m_frameperiod = 0;
    app.m_now = app.m_desktop.perfcounter();
    app.m_lastframe = app.m_now;
    rewindrecord(app);
    return true;
}

bool frameadvancepoll(CVemraApp &app) {
    speedstate &s = app.m_speed;
    const uint32_t pads = padsnow(app);
    if (!held(app, settings::frameadvancekey, settings::frameadvancepad, pads)) {
        s.advanceheld = false;
        return false;
    }
    const int64_t now = app.m_desktop.perfcounter();
    const int64_t ms = app.m_desktop.perffrequency() / 1000;
    if (!s.advanceheld) {
        s.advanceheld = true;
        s.advancenext = now + advancedelayms * ms;
        frameadvance(app);
    } else if (now >= s.advancenext) {
        s.advancenext = now + advancerepeatms * ms;
        frameadvance(app);
    }
    return true;
}

void frameadvancepress(CVemraApp &app) {
    speedstate &s = app.m_speed;
    s.advanceheld = true;
    s.advancenext =
        app.m_desktop.perfcounter() + advancedelayms * (app.m_desktop.perffrequency() / 1000);
    frameadvance(app);
}
