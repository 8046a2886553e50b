#include <cstdio>

#include "cpu/cpudebug.h"
#include "host/capture.h"
#include "host/internal.h"
#include "host/log.h"
#include "host/rewind.h"
#include "host/settings.h"
#include "host/vemra.h"

namespace {

// How long before a frame's deadline the paced loop wakes to spin. A period
// may end at most 0.1 ms late, so the margin covers all but the rarest
// wake-ups: bench/pacing/wakelate finds the paced sleep's lateness about
// 25-40 us at the median and 50-120 us at the 99th percentile even with
// three runnable threads per core, beyond which lie stalls of milliseconds
// that no margin short of a spin covers. Each microsecond of it is spun.
const int64_t spinmarginus = 200;

// Waits until a whole frame period has passed since the last frame: sleeps
// through most of it and spins on the counter for the last stretch, so the
// boundary lands within a tick or so of the target, as a spin alone gives.
void pace(CVemraApp &app, int64_t ticks) {
    app.m_now = app.m_desktop.perfcounter();
    const uint64_t elapsed = (uint64_t)(app.m_now - app.m_lastframe);
    const uint64_t period = (uint64_t)ticks;
    const uint64_t margin = (uint64_t)app.m_perffreq * spinmarginus / 1000000;
    if (elapsed < period && period - elapsed > margin)
        app.m_desktop.sleepuntil(app.m_lastframe + (int64_t)(period - margin));
    while ((uint64_t)(app.m_now - app.m_lastframe) < period)
        app.m_now = app.m_desktop.perfcounter();
}

// Whether a pad button is among those held; pad_none never is.
bool padpressed(uint32_t held, uint8_t button) {
    return button < padbuttoncount && (held & padbit(button)) != 0;
}

// One sample per frame: the game keeps seeing it until the next one. Each
// input is its key or its pad button; the key is queried first, always, so
// its pressed-since-last-query state is taken as before.
void samplekeys(CVemraApp &app) {
    desktop &desk = app.m_desktop;
    uint32_t pad = app.m_pads ? padheld(app.m_pads->poll()) : 0;
    const uint8_t *buttons = app.m_padbuttons;
    auto pressed = [&](uint8_t key, int input) {
        return desk.keystate(key) || padpressed(pad, buttons[input]);
    };
    unsigned keys = 0;
    // The same order of queries as the inputs' own, each once.
    const uint8_t *codes[9] = {&app.coina, &app.coinb, &app.start1, &app.start2, &app.right1,
                               &app.left1, &app.up1,   &app.down1,  &app.button1};
    const int bits[9] = {0, 1, 2, 3, 7, 6, 4, 5, 8};
    for (int i = 0; i < 9; i++)
        if (pressed(*codes[i], bits[i])) keys |= 1u << bits[i];
    // A recording being played replaces them; one being made keeps them.
    unsigned held = frameinputs(app, keys);
    app.m_heldinputs = held;

    port0 = 0xFF;
    port1 = 0xFF;
    port2 = 0x03;
    // Coin bits are active high and each raises an NMI; two coins still make
    // one, as the request is a pending bit.
    if (held & 0x01) {
        selectcpu(&maincpu);
        cpunmi();
        port2 |= 0x40;
    }
    if (held & 0x02) {
        selectcpu(&maincpu);
        cpunmi();
        port2 |= 0x80;
    }
    if (held & 0x04) port2 &= ~0x01;
    if (held & 0x08) port2 &= ~0x02;
    if (held & 0x80) port0 &= ~0x01;
    if (held & 0x40) port0 &= ~0x02;
    if (held & 0x10) port0 &= ~0x04;
    if (held & 0x20) port0 &= ~0x08;
    if (held & 0x100) port0 &= ~0x10;
}

// A CPU stopped on a bad opcode. Kept out of line, so that the scanline
// loop keeps its registers.
__attribute__((noinline, cold)) void badopcode(CVemraApp &app, int which) {
    if (which == 0)
        logmsg("main: bad opcode at %04x, stopping emulation", maincpu.pc);
    else
        logmsg("sound: bad opcode at %04x, stopping emulation", soundcpu.pc);
    app.stopemu();
}

// A CPU stopped in its slice: a bad opcode (false, said and stopped), or
// the debugger's checks between two instructions (true), when the slice's
// place is kept so that the next run goes on inside it. The CPU goes by
// number (0 main, 1 sound), so that the loop holds no address for it
// across cpurun.
__attribute__((noinline, cold)) bool cpuhalted(CVemraApp &app, int which, uint32_t before,
                                               uint32_t used) {
    if (!debugstopped(which == 0 ? &maincpu : &soundcpu)) {
        badopcode(app, which);
        return false;
    }
    app.m_host->m_slicecpu = uint8_t(which);
    app.m_host->m_sliceused = before + (used & ~cpustopped);
    return true;
}

// The end of a scanline of both CPUs: the picture and the key sample after
// the last visible line, the vertical blank and the frame's end after the
// last. False when the frame has ended (m_scanline back at 0) or the
// frame buffer failed (emulation stopped).
__attribute__((always_inline)) inline bool endscanline(CVemraApp &app) {
    app.m_scanline++;

    if (app.m_scanline == vblankline) {
        samplekeys(app);
        // Fast forward draws most frames without showing them.
        uint8_t *framebuffer =
            app.m_host->m_skipframe ? app.m_speed.skipped.data() : app.m_blitter->framestart();
        if (!framebuffer) {
            logmsg("m_blitter->framestart returned 0");
            app.stopemu();
            return false;
        }
        currentromset->render(framebuffer);
        if (!app.m_host->m_skipframe) {
            app.m_blitter->blit();
            app.m_speed.presents++;
        }
        app.setshownframe(framebuffer);
        port3 = 0x00;
    }

    if (app.m_scanline >= framelines) {
        port3 = 0x80;
        if (app.m_host->m_frameperiod ? app.m_host->m_frameperiod > 0
                                      : (settings::framelimit || app.m_limitfps))
            pace(app,
                 app.m_host->m_frameperiod > 0 ? app.m_host->m_frameperiod : app.m_ticksperframe);
        app.m_now = app.m_desktop.perfcounter();
        // The title keeps the set's name while the debugger runs the machine.
        if ((app.m_framecount & 63) == 0 && app.m_running) {
            int64_t elapsed = app.m_now - app.m_lastframe;
            if (elapsed != 0) {
                // A recording or a playback in place of the rate: the
                // title bar of a 1x window holds one of them whole.
                char title[80];
                snprintf(title, sizeof title, "vemra - %5.1f fps",
                         (double)app.m_perffreq / (double)elapsed);
                if (app.m_player || app.m_recorder)
                    snprintf(title, sizeof title, "vemra - %s",
                             app.m_player ? "playback" : "recording");
                app.m_desktop.settitle(title);
            }
        }
        app.m_lastframe = app.m_now;
        app.m_framecount++;
        app.m_scanline = 0;
        if (app.m_recorder) recordingprogress(app);
        return false;
    }
    return true;
}

} // namespace

int CVemraApp::runtostop() {
    // A frame the debugger stopped goes on inside the slice it cut: the CPU
    // gets the rest of its budget, as if the slice had never been cut (no
    // interrupt can come due in between but one the debugger asks for).
    // Otherwise it continues a frame cut short by a bad opcode or a failed
    // framestart, from the next scanline's start.
    if (__builtin_expect(m_host->m_slicecpu | m_host->m_sliceused, 0)) {
        const int which = m_host->m_slicecpu;
        const uint32_t left = (which ? m_soundcycles : m_maincycles) - m_host->m_sliceused;
        m_host->m_slicecpu = 0;
        m_host->m_sliceused = 0;
        if (which == 0) {
            selectcpu(&maincpu);
            uint32_t used = cpurun(left);
            if (used & cpustopped) return cpuhalted(*this, 0, m_maincycles - left, used) ? 0 : -2;
        }
        selectcpu(&soundcpu);
        uint32_t used = cpurun(which ? left : m_soundcycles);
        if (used & cpustopped)
            return cpuhalted(*this, 1, which ? m_soundcycles - left : 0, used) ? 1 : -2;
        if (!endscanline(*this)) return m_scanline ? -2 : -1;
    }
    for (;;) {
        selectcpu(&maincpu);
        uint32_t used = cpurun(m_maincycles);
        if (used & cpustopped) return cpuhalted(*this, 0, 0, used) ? 0 : -2;
        selectcpu(&soundcpu);
        used = cpurun(m_soundcycles);
        if (used & cpustopped) return cpuhalted(*this, 1, 0, used) ? 1 : -2;
        if (!endscanline(*this)) return m_scanline ? -2 : -1;
    }
}

void CVemraApp::runframe() {
    int stopped = runtostop();
    if (stopped < 0) return;
    // A breakpoint or watchpoint: the debugger shows where (the hit has said why).
    stopemu();
    if (!m_debugger) toggledebugger();
    if (m_debugger) m_debugger->showstop(stopped);
}

namespace {

// The rewind key or the rewind pad button, while rewind is on.
bool rewindheld(CVemraApp &app) {
    if (!settings::rewind) return false;
    if (settings::rewindkey && app.m_desktop.keystate(settings::rewindkey)) return true;
    return app.m_pads && padpressed(padheld(app.m_pads->poll()), settings::rewindpad);
}

} // namespace

bool CVemraApp::idlestep(long count) {
    (void)count;
    if (m_running) {
        // Held, the rewind key steps back a frame at the frame pace, and
        // holds the oldest frame kept once there is none before it.
        if (rewindheld(*this)) {
            rewindstep(*this);
            pace(*this, m_ticksperframe);
            m_now = m_desktop.perfcounter();
            m_lastframe = m_now;
            return true;
        }
        const int speed = speedof(*this);
        if (speed != speed_normal) {
            speedframe(*this, speed);
            return true;
        }
        if (m_speed.mode != speed_normal) normalspeed(*this);
        runframe();
        if (m_running) rewindrecord(*this);
        return true;
    }
    if (!m_host->m_fading) return false;
    normalspeed(*this);

    // Fade one step and show the last picture again with it. A step that
    // lowers nothing would show the same picture: the fade is over, and the
    // idle handler has nothing to do until wakeidle.
    bool lowered = false;
    for (int i = 0; i < 256; i++) {
        uint8_t r = 0, g = 0, b = 0;
        m_blitter->getcolor(i, &r, &g, &b);
        if (!(r | g | b)) continue;
        lowered = true;
        if (r) r--;
        if (g) g--;
        if (b) b--;
        m_blitter->setcolor(i, r, g, b);
    }
    if (!lowered) {
        m_host->m_fading = false;
        return false;
    }
    m_blitter->framestart();
    m_blitter->blit();
    m_speed.presents++;

    // Paced whatever framelimit says; before the first start there is no pace.
    pace(*this, m_ticksperframe);
    m_now = m_desktop.perfcounter();
    m_lastframe = m_now;
    return true;
}

void CVemraApp::wakeidle() {
    m_host->m_fading = true;
    m_desktop.wakeidle();
}
