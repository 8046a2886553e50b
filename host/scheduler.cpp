#include <cstdio>

#include "cpu/cpudebug.h"
#include "host/capture.h"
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

// A CPU stopped: a bad opcode, or a breakpoint or watchpoint of the
// debugger between two instructions (the hit has said why in the log).
// Kept out of line, so that the scanline loop keeps its registers.
// The CPU goes by number (0 main, 1 sound), so that the loop holds no
// address for it across cpurun.
__attribute__((noinline, cold)) void cpuhalted(CVemraApp &app, int which) {
    const bool main = which == 0;
    cpu6502 &cpu = main ? maincpu : soundcpu;
    if (debugstopped(&cpu)) {
        app.stopemu();
        if (!app.m_debugger) app.toggledebugger();
        if (app.m_debugger) app.m_debugger->showstop(which);
        return;
    }
    if (main)
        logmsg("main: bad opcode at %04x, stopping emulation", cpu.pc);
    else
        logmsg("sound: bad opcode at %04x, stopping emulation", cpu.pc);
    app.stopemu();
}

} // namespace

void CVemraApp::runframe() {
    // Continues a frame cut short by a bad opcode or a failed framestart.
    for (;;) {
        selectcpu(&maincpu);
        if (cpurun(m_maincycles) & cpustopped) return cpuhalted(*this, 0);
        selectcpu(&soundcpu);
        if (cpurun(m_soundcycles) & cpustopped) return cpuhalted(*this, 1);
        m_scanline++;

        if (m_scanline == vblankline) {
            samplekeys(*this);
            // Fast forward draws most frames without showing them.
            uint8_t *framebuffer = m_skipframe ? m_speed.skipped.data() : m_blitter->framestart();
            if (!framebuffer) {
                logmsg("m_blitter->framestart returned 0");
                stopemu();
                return;
            }
            currentromset->render(framebuffer);
            if (!m_skipframe) {
                m_blitter->blit();
                m_speed.presents++;
            }
            setshownframe(framebuffer);
            port3 = 0x00;
        }

        if (m_scanline >= framelines) {
            port3 = 0x80;
            if (m_frameperiod ? m_frameperiod > 0 : settings::framelimit != 0)
                pace(*this, m_frameperiod > 0 ? m_frameperiod : m_ticksperframe);
            m_now = m_desktop.perfcounter();
            // A frame advanced while stopped leaves the set's name in the title.
            if ((m_framecount & 63) == 0 && m_running) {
                int64_t elapsed = m_now - m_lastframe;
                if (elapsed != 0) {
                    char title[80];
                    snprintf(title, sizeof title, "vemra - %5.1f fps%s",
                             (double)m_perffreq / (double)elapsed,
                             m_player ? " - playing a recording" : "");
                    m_desktop.settitle(title);
                }
            }
            m_lastframe = m_now;
            m_framecount++;
            m_scanline = 0;
            if (m_recorder) recordingprogress(*this);
            return;
        }
    }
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
    if (!m_fading) return false;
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
        m_fading = false;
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
    m_fading = true;
    m_desktop.wakeidle();
}
