// Rewind on the test romset: stepping back shows the frames that were
// played, and playing on from there with the same inputs gives the frames
// of a run that never went back; the history keeps to its limits.
#include <algorithm>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "host/rewind.h"
#include "host/savestate.h"
#include "host/settings.h"
#include "tests/e2e/e2e.h"

namespace {

uint32_t framecrc(machinerun &m) {
    const auto &fb = m.blitter().framebuffer;
    return (uint32_t)crc32(0L, fb.data(), (uInt)fb.size());
}

const char keys[] = "coina@20,start1@50,right1@70-160,button1@90,up1@150-190,left1@200-260";

// The CRC of every frame of a run that never went back.
std::vector<uint32_t> straightrun(const char *set, uint32_t frames) {
    machinerun m;
    std::vector<uint32_t> crcs;
    if (!m.start(set, keys)) return crcs;
    for (uint32_t f = 0; f < frames; f++) {
        if (!m.runto(f + 1)) break;
        crcs.push_back(framecrc(m));
    }
    return crcs;
}

struct rewindcase {
    const char *set;
    uint32_t until, back; // played to frame until, then back so many frames
};

TEST(rewind, SteppingBackShowsThePlayedFramesAndPlayingOnGivesTheSameOnes) {
    const rewindcase cases[] = {{"btime", 180, 60}, {"btime2", 240, 1}, {"btimem", 300, 150}};
    for (const rewindcase &c : cases) {
        SCOPED_TRACE(c.set);
        std::vector<uint32_t> straight = straightrun(c.set, 320);
        ASSERT_EQ(straight.size(), 320u);
        machinerun m;
        ASSERT_TRUE(m.start(c.set, keys));
        for (uint32_t f = 0; f < c.until; f++) {
            ASSERT_TRUE(m.runto(f + 1));
            rewindrecord(*m.app);
        }
        for (uint32_t k = 1; k <= c.back; k++) {
            ASSERT_TRUE(rewindstep(*m.app));
            uint32_t frame = c.until - k;
            ASSERT_EQ(m.app->m_framecount, frame);
            // The picture of the frame gone back to: frame - 1 was the last drawn.
            ASSERT_EQ(framecrc(m), straight[frame - 1]) << "at frame " << frame;
        }
        for (uint32_t f = m.app->m_framecount; f < 320; f++) {
            ASSERT_TRUE(m.runto(f + 1));
            rewindrecord(*m.app);
            ASSERT_EQ(framecrc(m), straight[f]) << "frame " << f << " after going back";
        }
    }
}

// A pad whose rewind button the test holds.
class heldpad : public gamepads {
  public:
    bool held = false;
    padstate poll() override {
        padstate s;
        if (held) s.buttons = padbit(settings::rewindpad);
        return s;
    }
};

TEST(rewind, TheHeldButtonGoesBackAtTheFramePaceAndStopsAtTheOldestFrame) {
    machinerun m;
    ASSERT_TRUE(m.start("btime", keys));
    heldpad pad;
    m.app->m_pads = &pad;
    ASSERT_EQ(settings::rewind, 1) << "rewind is on by default";
    for (int i = 0; i < 40; i++) {
        m.desk.frame = m.app->m_framecount;
        m.app->idlestep(0);
    }
    ASSERT_EQ(m.app->m_framecount, 40u);
    pad.held = true;
    int64_t start = m.desk.perfcounter();
    for (int i = 0; i < 10; i++)
        m.app->idlestep(0);
    EXPECT_EQ(m.app->m_framecount, 30u);
    // Ten frames at 57 a second.
    EXPECT_GE(m.desk.perfcounter() - start, 9 * m.app->m_ticksperframe);
    ASSERT_FALSE(m.desk.notes.empty());
    EXPECT_EQ(m.desk.notes.back(), "rewind");
    // Held on, the machine stays at the oldest frame kept (the first played).
    for (int i = 0; i < 40; i++)
        m.app->idlestep(0);
    EXPECT_EQ(m.app->m_framecount, 1u);
    pad.held = false;
    m.desk.frame = m.app->m_framecount;
    m.app->idlestep(0);
    EXPECT_EQ(m.app->m_framecount, 2u);

    // Off, the button does nothing and nothing is kept.
    settings::rewind = 0;
    rewindclear(*m.app);
    for (int i = 0; i < 5; i++) {
        m.desk.frame = m.app->m_framecount;
        m.app->idlestep(0);
    }
    pad.held = true;
    m.app->idlestep(0);
    EXPECT_EQ(m.app->m_framecount, 8u);
    settings::rewind = 1;
    m.app->m_pads = nullptr;
}

TEST(rewind, TheHistoryKeepsToItsFramesAndItsBytes) {
    struct limitcase {
        size_t frames, bytes;
        size_t kept; // of the 49 steps back that 50 states give
    };
    // Each difference here costs 4 + 16 bytes and the bookkeeping around it.
    const limitcase cases[] = {{100, 1u << 20, 49}, {10, 1u << 20, 10}, {100, 1000 + 1, 0}};
    for (const limitcase &c : cases) {
        rewindhistory h(c.frames, c.bytes);
        std::vector<std::vector<uint8_t>> states;
        std::vector<uint8_t> state(1000);
        for (int i = 0; i < 50; i++) {
            // Every state differs from the one before in a few bytes.
            state[(size_t)i * 7 % state.size()] = (uint8_t)(i + 1);
            state[(size_t)i * 13 % state.size()] ^= 0x5A;
            states.push_back(state);
            h.record(state);
            EXPECT_LE(h.bytes(), std::max<size_t>(c.bytes, 1000));
        }
        EXPECT_EQ(h.frames(), c.kept);
        std::vector<uint8_t> back;
        for (size_t k = 1; k <= c.kept; k++) {
            ASSERT_TRUE(h.stepback(&back));
            ASSERT_TRUE(back == states[49 - k]) << "step back to state " << 49 - k;
        }
        EXPECT_FALSE(h.stepback(&back));
    }
}

} // namespace
