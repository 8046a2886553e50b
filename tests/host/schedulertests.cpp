// The frame scheduler on a machine of its own: both CPUs run NOPs from plain
// arrays through handlers that record what the scheduler did around them.
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/log.h"
#include "hostfixtures.h"

namespace {

const uint8_t nop = 0xEA, badop = 0x02;

struct fetch {
    bool sound;
    uint16_t scanline;
    uint8_t port3;
};

struct rendered {
    uint16_t scanline;
    uint8_t port0, port1, port2, port3;
    bool nmipending;
};

struct machine {
    std::vector<uint8_t> main = std::vector<uint8_t>(0x10000, nop);
    std::vector<uint8_t> sound = std::vector<uint8_t>(0x10000, nop);
    bool record = true;
    std::vector<fetch> fetches;
    std::vector<rendered> renders;
    int nmis = 0; // reads of the NMI vector's low byte
};
machine *m;

uint8_t mainfetch(unsigned a) {
    if (m->record) m->fetches.push_back({false, theapp->m_scanline, port3});
    return m->main[a & 0xFFFF];
}
uint8_t mainread(unsigned a) {
    if ((a & 0xFFFF) == 0xFFFA) m->nmis++;
    return m->main[a & 0xFFFF];
}
// Writes (the stack of an NMI) are dropped, so the NOPs stay NOPs.
void mainwrite(unsigned, uint8_t) {}
uint8_t soundfetch(unsigned a) {
    if (m->record) m->fetches.push_back({true, theapp->m_scanline, port3});
    return m->sound[a & 0xFFFF];
}
uint8_t soundread(unsigned a) { return m->sound[a & 0xFFFF]; }
void soundwrite(unsigned, uint8_t) {}
void render(uint8_t *) {
    if (m->record)
        m->renders.push_back(
            {theapp->m_scanline, port0, port1, port2, port3, (maincpu.pending & 1) != 0});
}
void nothing() {}

const romset testset = {
    "test",    nullptr,   0,          0,       1500000, 500000, mainread,
    soundread, mainwrite, soundwrite, nothing, nothing, render, {{0, 0, 0, nullptr}}};

class schedulertest : public ::testing::Test, public appfixture {
  protected:
    machine mach;
    fakeblitter *screen = nullptr;

    void SetUp() override {
        m = &mach;
        desk.step = 1;
        ASSERT_TRUE(start(""));
        screen = madebyui.blitter;
        settings::framelimit = 0;
        // This machine is no set of the games library, which a state needs.
        settings::rewind = 0;

        maincpu = cpu6502();
        maincpu.opread = mainfetch;
        maincpu.read = mainread;
        maincpu.write = mainwrite;
        soundcpu = cpu6502();
        soundcpu.opread = soundfetch;
        soundcpu.read = soundread;
        soundcpu.write = soundwrite;
        currentromset = &testset;
        emuloaded = true;
        app->resetemu(); // both CPUs at their reset vector 0xEAEA, port3 0x80
        strcpy(app->m_romsetname, "test");
        app->m_maincycles = 96;
        app->m_soundcycles = 32;
        app->m_scanline = 0;
        app->m_framecount = 0;
        app->startemu();
        mach.fetches.clear();
    }
    // A counter of frequency ticks a second, 1000 a read, that sleeps move on
    // as the real clock would, with the pace a start sets from it.
    void sleepingclock(int64_t frequency) {
        desk.frequency = frequency;
        desk.step = 1000;
        desk.sleepadvances = true;
        app->stopemu();
        app->startemu();
    }
    void TearDown() override {
        // Not a set of the games library: nothing of it to close.
        emuloaded = false;
        settings::rewind = 1;
        app->m_running = 0;
        currentromset = nullptr;
        m = nullptr;
    }
};

TEST_F(schedulertest, FrameGivesEachCpu272SlicesMainFirst) {
    uint32_t main0 = maincpu.cycles, sound0 = soundcpu.cycles;
    app->runframe();
    EXPECT_EQ(maincpu.cycles - main0, 272u * 96);
    EXPECT_EQ(soundcpu.cycles - sound0, 272u * 32);
    EXPECT_EQ(app->m_scanline, 0);
    EXPECT_EQ(app->m_framecount, 1u);
    EXPECT_EQ(port3, 0x80);

    ASSERT_FALSE(mach.fetches.empty());
    int lines[272] = {};
    for (size_t i = 0; i < mach.fetches.size(); i++) {
        const fetch &f = mach.fetches[i];
        ASSERT_LT(f.scanline, 272);
        lines[f.scanline] |= f.sound ? 2 : 1;
        // Vertical blank: bit 7 of port3 clear on lines 241 to 272.
        EXPECT_EQ(f.port3, f.scanline < 240 ? 0x80 : 0x00) << i;
        if (i > 0) {
            const fetch &prev = mach.fetches[i - 1];
            ASSERT_LE(prev.scanline, f.scanline);
            if (prev.scanline == f.scanline) {
                ASSERT_FALSE(prev.sound && !f.sound) << i;
            }
        }
    }
    for (int line = 0; line < 272; line++)
        ASSERT_EQ(lines[line], 3) << line;

    ASSERT_EQ(mach.renders.size(), 1u);
    EXPECT_EQ(mach.renders[0].scanline, 240);
    EXPECT_EQ(mach.renders[0].port3, 0x80); // cleared only after the blit
    EXPECT_EQ(screen->framestarts, 1);
    EXPECT_EQ(screen->blits, 1);
}

TEST_F(schedulertest, EveryKeySetsItsPortBit) {
    const struct {
        std::vector<uint8_t> keys;
        uint8_t port0, port2;
    } cases[] = {
        {{}, 0xFF, 0x03},
        {{0x70}, 0xFF, 0x43}, // coin A, active high
        {{0x71}, 0xFF, 0x83}, // coin B
        {{0x72}, 0xFF, 0x02}, // start 1
        {{0x73}, 0xFF, 0x01}, // start 2
        {{0x27}, 0xFE, 0x03}, // right
        {{0x25}, 0xFD, 0x03}, // left
        {{0x26}, 0xFB, 0x03}, // up
        {{0x28}, 0xF7, 0x03}, // down
        {{0x20}, 0xEF, 0x03}, // button
        {{0x26, 0x28}, 0xF3, 0x03},
        {{0x70, 0x71, 0x72, 0x73, 0x20, 0x25, 0x26, 0x27, 0x28}, 0xE0, 0xC0},
    };
    for (const auto &c : cases) {
        desk.keysdown = std::set<int>(c.keys.begin(), c.keys.end());
        mach.renders.clear();
        app->runframe();
        ASSERT_EQ(mach.renders.size(), 1u);
        EXPECT_EQ(mach.renders[0].port0, c.port0) << c.keys.size();
        EXPECT_EQ(mach.renders[0].port1, 0xFF);
        EXPECT_EQ(mach.renders[0].port2, c.port2) << int(c.port2);
    }
    // The key codes come from the settings, queried in their fixed order.
    app->coina = 0x41;
    app->button1 = 0x42;
    desk.keysdown = {0x42};
    desk.keyspressed = {0x41}; // pressed and released since the last query
    desk.keyqueries.clear();
    mach.renders.clear();
    app->runframe();
    EXPECT_EQ(desk.keyqueries,
              (std::vector<int>{0x41, 0x71, 0x72, 0x73, 0x27, 0x25, 0x26, 0x28, 0x42}));
    EXPECT_EQ(mach.renders[0].port0, 0xEF);
    EXPECT_EQ(mach.renders[0].port2, 0x43);
}

TEST_F(schedulertest, PadButtonsAndStickJoinTheKeys) {
    fakepads pads;
    app->m_pads = &pads;
    auto held = [](std::initializer_list<int> buttons) {
        uint32_t bits = 0;
        for (int b : buttons)
            bits |= padbit(b);
        return bits;
    };
    const struct {
        uint32_t buttons;
        int16_t leftx, lefty;
        std::set<int> keys;
        uint8_t port0, port2;
    } cases[] = {
        {0, 0, 0, {}, 0xFF, 0x03},
        {held({pad_back}), 0, 0, {}, 0xFF, 0x43},          // coin A
        {held({pad_rightshoulder}), 0, 0, {}, 0xFF, 0x83}, // coin B
        {held({pad_start}), 0, 0, {}, 0xFF, 0x02},         // start 1
        {held({pad_leftshoulder}), 0, 0, {}, 0xFF, 0x01},  // start 2
        {held({pad_dpright}), 0, 0, {}, 0xFE, 0x03},
        {held({pad_dpleft}), 0, 0, {}, 0xFD, 0x03},
        {held({pad_dpup}), 0, 0, {}, 0xFB, 0x03},
        {held({pad_dpdown}), 0, 0, {}, 0xF7, 0x03},
        {held({pad_a}), 0, 0, {}, 0xEF, 0x03},
        // Buttons no input has by default.
        {held({pad_b, pad_x, pad_y, pad_guide, pad_leftstick, pad_rightstick}),
         0,
         0,
         {},
         0xFF,
         0x03},
        // The stick beyond the dead zone, and within it.
        {0, 32767, 0, {}, 0xFE, 0x03},
        {0, -32768, 0, {}, 0xFD, 0x03},
        {0, 0, -32768, {}, 0xFB, 0x03},
        {0, 0, 32767, {}, 0xF7, 0x03},
        {0, -20000, 20000, {}, 0xF5, 0x03},
        {0, paddeadzone, -paddeadzone, {}, 0xFF, 0x03},
        {0, paddeadzone + 1, 0, {}, 0xFE, 0x03},
        // Keys and pad together.
        {held({pad_dpup}), 0, 0, {0x28, 0x70}, 0xF3, 0x43},
        {held({pad_a}), 0, 0, {0x20}, 0xEF, 0x03},
    };
    for (const auto &c : cases) {
        pads.state = {c.buttons, c.leftx, c.lefty};
        desk.keysdown = c.keys;
        mach.renders.clear();
        int polls = pads.polls;
        app->runframe();
        ASSERT_EQ(mach.renders.size(), 1u);
        EXPECT_EQ(pads.polls, polls + 1); // once a frame
        EXPECT_EQ(mach.renders[0].port0, c.port0) << std::hex << c.buttons << " " << c.leftx;
        EXPECT_EQ(mach.renders[0].port1, 0xFF);
        EXPECT_EQ(mach.renders[0].port2, c.port2) << std::hex << c.buttons;
    }

    // Rebound: the button of an input comes from m_padbuttons; pad_none is none.
    app->m_padbuttons[8] = pad_y;
    app->m_padbuttons[0] = pad_none;
    desk.keysdown.clear();
    for (const auto &c : {std::pair<uint32_t, uint8_t>{held({pad_a}), 0xFF},
                          {held({pad_y}), 0xEF},
                          {0xFFFFFFFFu, 0xE0}}) {
        pads.state = {c.first, 0, 0};
        mach.renders.clear();
        app->runframe();
        EXPECT_EQ(mach.renders[0].port0, c.second) << std::hex << c.first;
        EXPECT_EQ(mach.renders[0].port2 & 0x40, 0);
    }

    // Every key is still queried once a frame, in its order, while pads are held.
    desk.keyqueries.clear();
    app->runframe();
    EXPECT_EQ(desk.keyqueries,
              (std::vector<int>{0x70, 0x71, 0x72, 0x73, 0x27, 0x25, 0x26, 0x28, 0x20}));
    app->m_pads = nullptr;
}

TEST_F(schedulertest, CoinsRequestOneNmiPerFrame) {
    const struct {
        std::set<int> keys;
        int frames, nmis;
    } cases[] = {{{}, 2, 0}, {{0x70}, 3, 3}, {{0x70, 0x71}, 1, 1}, {{0x71}, 2, 2}};
    for (const auto &c : cases) {
        desk.keysdown = c.keys;
        mach.nmis = 0;
        for (int f = 0; f < c.frames; f++) {
            mach.renders.clear();
            app->runframe();
            ASSERT_EQ(mach.renders.size(), 1u);
            EXPECT_EQ(mach.renders[0].nmipending, !c.keys.empty());
            EXPECT_EQ((mach.renders[0].port2 & 0x40) != 0, c.keys.count(0x70) > 0);
        }
        desk.keysdown.clear();
        app->runframe(); // serves the NMI of the last coin frame
        EXPECT_EQ(mach.nmis, c.nmis) << c.keys.size() << " keys, " << c.frames << " frames";
    }
}

TEST_F(schedulertest, PacingWaitsAFullPeriodFromTheLastFrame) {
    desk.frequency = 3579545;
    desk.step = 1000;
    app->stopemu();
    app->startemu();
    EXPECT_EQ(app->m_ticksperframe, 62799);
    EXPECT_EQ(app->m_perffreq, 3579545);

    const struct {
        int framelimit;
        int64_t advance;
        const char *title;
    } cases[] = {
        // Waits until 63,000 ticks have passed, then reads the counter once more.
        {1, 64000, "vemra -  55.9 fps"},
        {0, 1000, "vemra - 3579.5 fps"},
    };
    for (const auto &c : cases) {
        settings::framelimit = uint8_t(c.framelimit);
        app->m_framecount = 0;
        int64_t last = app->m_lastframe;
        app->runframe();
        EXPECT_EQ(app->m_lastframe - last, c.advance);
        EXPECT_EQ(app->m_now, app->m_lastframe);
        EXPECT_EQ(desk.title(), c.title);
    }
}

TEST_F(schedulertest, FpsTitleAtFrameZeroAndEvery64th) {
    desk.frequency = 3579545;
    desk.step = 62799;
    app->stopemu();
    app->startemu();
    std::vector<int> titled;
    for (int f = 0; f < 130; f++) {
        size_t before = desk.titles.size();
        app->runframe();
        if (desk.titles.size() != before) titled.push_back(f);
    }
    EXPECT_EQ(titled, (std::vector<int>{0, 64, 128}));
    EXPECT_EQ(desk.title(), "vemra -  57.0 fps");

    // A reset restarts the count: the next frame writes the title again.
    app->resetemu();
    size_t before = desk.titles.size();
    app->runframe();
    EXPECT_EQ(desk.titles.size(), before + 1);
}

TEST_F(schedulertest, BadOpcodeStopsAndTheRestartedFrameGoesOn) {
    struct {
        bool sound;
        uint16_t address;
        uint16_t scanline; // lines completed when it stops
        const char *log;
    } cases[] = {
        {false, 0xEAEA + 48 * 10 + 5, 10, "main: bad opcode at eccf, stopping emulation"},
        {true, 0xEAEA + 16 * 20 + 3, 20, "sound: bad opcode at ec2d, stopping emulation"},
    };
    for (const auto &c : cases) {
        // Both CPUs from their reset vector 0xEAEA, one byte per NOP.
        app->resetemu();
        std::vector<uint8_t> &mem = c.sound ? mach.sound : mach.main;
        mem[c.address] = badop;
        app->m_scanline = 0;
        app->m_framecount = 5;
        app->startemu();
        uint32_t main0 = maincpu.cycles;
        mach.renders.clear();
        app->runframe();
        EXPECT_EQ(messagelog.back(), c.log);
        EXPECT_FALSE(app->m_running);
        EXPECT_EQ(desk.title(), "vemra - test");
        EXPECT_EQ(app->m_scanline, c.scanline);
        EXPECT_EQ(app->m_framecount, 5u);
        EXPECT_EQ(c.sound ? soundcpu.pc : maincpu.pc, c.address);
        if (c.sound) {
            EXPECT_EQ(maincpu.cycles - main0, 96u * (c.scanline + 1));
        }

        mem[c.address] = nop;
        app->startemu();
        uint32_t sound0 = soundcpu.cycles;
        app->runframe();
        // The rest of the frame: the lines after the last completed one.
        EXPECT_EQ(soundcpu.cycles - sound0, 32u * (272 - c.scanline)) << c.log;
        EXPECT_EQ(app->m_scanline, 0);
        EXPECT_EQ(app->m_framecount, 6u);
        EXPECT_EQ(mach.renders.size(), 1u);
    }
}

TEST_F(schedulertest, NullFrameBufferStopsAfterSampling) {
    screen->nullframe = true;
    desk.keysdown = {0x70, 0x27};
    app->runframe();
    EXPECT_EQ(messagelog.back(), "m_blitter->framestart returned 0");
    EXPECT_FALSE(app->m_running);
    EXPECT_EQ(app->m_scanline, 240);
    EXPECT_EQ(port0, 0xFE);
    EXPECT_EQ(port2, 0x43);
    EXPECT_TRUE(maincpu.pending & 1);
    EXPECT_TRUE(mach.renders.empty());
    EXPECT_EQ(screen->blits, 0);
}

TEST_F(schedulertest, StoppedIdleFadesToBlackWithin255Steps) {
    app->stopemu();
    app->m_ticksperframe = 0; // as before the first start: no wait
    const uint8_t start[4][3] = {{255, 255, 255}, {255, 128, 0}, {1, 2, 3}, {0, 0, 0}};
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            screen->palette[i][c] = start[i % 4][c];
    for (int step = 1; step <= 255; step++) {
        EXPECT_TRUE(app->idlestep(0));
        if (step == 1) {
            EXPECT_EQ(screen->palette[1][0], 254);
            EXPECT_EQ(screen->palette[1][1], 127);
            EXPECT_EQ(screen->palette[1][2], 0);
            EXPECT_EQ(screen->palette[2][0], 0);
        }
        if (step == 254) {
            EXPECT_EQ(screen->palette[0][0], 1);
        }
    }
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            ASSERT_EQ(screen->palette[i][c], 0) << i;
    EXPECT_EQ(screen->framestarts, 255);
    EXPECT_EQ(screen->blits, 255);
    EXPECT_TRUE(mach.renders.empty());
    EXPECT_EQ(app->m_framecount, 0u);
}

TEST_F(schedulertest, IdleStepIsPacedWhateverFramelimitSays) {
    app->stopemu();
    app->m_ticksperframe = 500;
    desk.step = 100;
    settings::framelimit = 0;
    screen->palette[7][1] = 9; // a colour to fade
    int64_t last = app->m_lastframe;
    app->idlestep(0);
    EXPECT_GE(app->m_lastframe - last, 500);
    EXPECT_LT(app->m_lastframe - last, 800);
    EXPECT_EQ(app->m_now, app->m_lastframe);
}

TEST_F(schedulertest, RunningIdleStepRunsOneFrame) {
    EXPECT_TRUE(app->OnIdle(0));
    EXPECT_EQ(app->m_framecount, 1u);
    EXPECT_EQ(screen->getcolors, 0);
    EXPECT_EQ(mach.renders.size(), 1u);
}

TEST_F(schedulertest, FramesAllocateNothing) {
    mach.record = false;
    desk.keysdown = {0x70, 0x27};
    desk.keyqueries.reserve(100000);
    fakepads pads;
    pads.state.buttons = padbit(pad_a);
    app->m_pads = &pads;
    settings::framelimit = 1;
    desk.step = 20000;
    app->runframe(); // frame 0 writes the title
    allocations = 0;
    countallocations = true;
    for (int f = 1; f < 60; f++)
        app->runframe();
    countallocations = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(app->m_framecount, 60u);
    app->m_pads = nullptr;
}

} // namespace

namespace {

// A paced frame sleeps once, short of its deadline, and the counter decides
// where the period ends, as when it only spun: the first read at or past
// the deadline, then one read more.
TEST_F(schedulertest, PacedFrameSleepsShortOfTheDeadlineAndSpinsTheRest) {
    sleepingclock(3579545);
    settings::framelimit = 1;
    const struct {
        int64_t late; // how late the wake-up comes
        int sleeps;   // sleeps in the frame
        bool ontime;  // the period ends within two reads of the deadline
    } cases[] = {{0, 1, true}, {40, 1, true}, {80000, 1, false}};
    for (const auto &c : cases) {
        desk.sleeplate = c.late;
        desk.sleeps = 0;
        int64_t last = app->m_lastframe, deadline = last + app->m_ticksperframe;
        app->runframe();
        EXPECT_EQ(desk.sleeps, c.sleeps) << c.late;
        EXPECT_LT(desk.sleptuntil, deadline);
        // The margin is a small share of the period: most of it is slept.
        EXPECT_GT(desk.sleptuntil, deadline - app->m_ticksperframe / 10);
        int64_t over = app->m_lastframe - deadline;
        EXPECT_GE(over, 0);
        EXPECT_EQ(over <= 2 * desk.step, c.ontime) << c.late << ": " << over;
    }
}

// Only a paced frame with more than the spin's last stretch left sleeps:
// neither one that is late already, nor one about to end, nor an unpaced one.
TEST_F(schedulertest, OnlyAPacedFrameWithTimeLeftSleeps) {
    sleepingclock(1000000000);
    const int64_t period = app->m_ticksperframe;
    const struct {
        int framelimit;
        int64_t elapsed; // counter ticks from the last frame at the pace
        int sleeps;
    } cases[] = {{1, 1000, 1}, {0, 1000, 0}, {1, period + 5000000, 0}, {1, period - 2000, 0}};
    for (const auto &c : cases) {
        settings::framelimit = uint8_t(c.framelimit);
        desk.sleeps = 0;
        // A frame reads the counter first at its pace.
        desk.counter = app->m_lastframe + c.elapsed;
        app->runframe();
        EXPECT_EQ(desk.sleeps, c.sleeps) << c.framelimit << " " << c.elapsed;
    }
}

// After a stop the fade takes one step per frame period, each paced with a
// sleep, and ends with the first step that would lower nothing: that one
// shows nothing, and later calls do nothing at all until colours change.
TEST_F(schedulertest, StoppedFadeKeepsTheFramePaceAndEndsWhenNothingIsLeft) {
    sleepingclock(1000000000);
    app->stopemu();
    screen->palette[3][0] = 2;
    screen->palette[9][2] = 3;
    for (int step = 1; step <= 3; step++) {
        int64_t last = app->m_lastframe;
        desk.sleeps = 0;
        EXPECT_TRUE(app->idlestep(0)) << step;
        EXPECT_EQ(desk.sleeps, 1) << step;
        EXPECT_GE(app->m_lastframe - last, app->m_ticksperframe) << step;
        EXPECT_LE(app->m_lastframe - last, app->m_ticksperframe + 2 * desk.step) << step;
        EXPECT_EQ(screen->blits, step);
    }
    EXPECT_EQ(screen->palette[3][0], 0);
    EXPECT_EQ(screen->palette[9][2], 0);

    desk.sleeps = 0;
    int reads = desk.counterreads;
    EXPECT_FALSE(app->idlestep(0));
    EXPECT_FALSE(app->OnIdle(0));
    EXPECT_EQ(screen->framestarts, 3);
    EXPECT_EQ(screen->blits, 3);
    EXPECT_EQ(desk.sleeps, 0);
    EXPECT_EQ(desk.counterreads, reads);
    int asked = screen->getcolors;
    EXPECT_FALSE(app->idlestep(0));
    EXPECT_EQ(screen->getcolors, asked) << "a finished fade reads no colours";

    // A colour written while stopped (the debugger steps the game) fades too.
    int wakes = desk.wakes;
    hostsetcolor(5, 0, 1, 0);
    EXPECT_EQ(desk.wakes, wakes + 1);
    EXPECT_TRUE(app->idlestep(0));
    EXPECT_EQ(screen->palette[5][1], 0);
    EXPECT_EQ(screen->blits, 4);
    EXPECT_FALSE(app->idlestep(0));
}

// The front end is woken whenever the idle handler gets work: a start (a
// frame each call) and a stop (a fade).
TEST_F(schedulertest, LimitFpsPacesTheRunAndAnUnpacedStartSaysHowToPaceIt) {
    desk.frequency = 3579545;
    desk.step = 1000;
    const char note[] = "running unthrottled: view > settings > limit fps";
    const struct {
        int framelimit;
        bool limitfps;
        int64_t advance;
        bool told;
    } cases[] = {
        {0, true, 64000, false}, // --limit-fps: paced, the setting untouched
        {1, false, 64000, false},
        {0, false, 1000, true}, // said at the first start only
    };
    for (const auto &c : cases) {
        settings::framelimit = uint8_t(c.framelimit);
        app->m_limitfps = c.limitfps;
        app->m_toldunthrottled = false;
        desk.notes.clear();
        for (int start = 0; start < 2; start++) {
            app->stopemu();
            app->startemu();
        }
        EXPECT_EQ(desk.notes, c.told ? std::vector<std::string>{note} : std::vector<std::string>{})
            << c.framelimit << c.limitfps;
        int64_t last = app->m_lastframe;
        app->runframe();
        EXPECT_EQ(app->m_lastframe - last, c.advance) << c.framelimit << c.limitfps;
        EXPECT_EQ(settings::framelimit, c.framelimit);
    }
    app->m_limitfps = false;
}

TEST_F(schedulertest, StartAndStopWakeTheIdleHandler) {
    int wakes = desk.wakes;
    app->stopemu();
    EXPECT_EQ(desk.wakes, wakes + 1);
    screen->palette[1][0] = 1;
    EXPECT_TRUE(app->idlestep(0));
    EXPECT_FALSE(app->idlestep(0));

    app->startemu();
    EXPECT_EQ(desk.wakes, wakes + 2);
    EXPECT_TRUE(app->idlestep(0));
    EXPECT_EQ(app->m_framecount, 1u);
}

} // namespace
