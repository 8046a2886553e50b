// Fast forward, slow motion and frame advance on the test romset: the frames
// are those of a run at the board's pace, so a recording made while they
// were used replays to its CRC; fast forward shows at most 60 pictures a
// second of the program's clock, slow motion paces at half the board's pace,
// and frame advance runs exactly one frame while emulation is stopped.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "host/capture.h"
#include "host/files.h"
#include "host/settings.h"
#include "host/speed.h"
#include "tests/e2e/e2e.h"

namespace {

uint32_t framecrc(machinerun &m) {
    const auto &fb = m.blitter().framebuffer;
    return (uint32_t)crc32(0L, fb.data(), (uInt)fb.size());
}

// A pad whose fast forward and slow motion buttons the test holds.
class speedpad : public gamepads {
  public:
    bool fast = false, slow = false, advance = false;
    padstate poll() override {
        padstate s;
        if (fast) s.buttons |= padbit(settings::fastforwardpad);
        if (slow) s.buttons |= padbit(settings::slowmotionpad);
        if (advance) s.buttons |= padbit(settings::frameadvancepad);
        return s;
    }
};

// One idle call with the key script at the machine's frame.
void idle(machinerun &m) {
    m.desk.frame = m.app->m_framecount;
    m.app->idlestep(0);
}

class speedtest : public scratchcase {
  protected:
    void TearDown() override {
        settings::fastforwardrate = 4;
        settings::slowmotionrate = 2;
        scratchcase::TearDown();
    }
};

const char keys[] = "coina@20-22,start1@60,right1@70-400,button1@90-95,up1@150-190,left1@420-600,"
                    "coinb@610,button1@615-640";

TEST_F(speedtest, ARecordingMadeAtEverySpeedReplaysToItsCrc) {
    for (uint8_t rate : {(uint8_t)0, (uint8_t)8}) {
        SCOPED_TRACE(rate);
        machinerun m;
        ASSERT_TRUE(m.start("btime", keys));
        // After the start, which reads the settings.
        settings::fastforwardrate = rate;
        speedpad pad;
        m.app->m_pads = &pad;
        const std::string path = dir + "/speeds" + std::to_string(rate) + ".keys";
        ASSERT_EQ(startrecording(*m.app, path, true), 0);
        for (int i = 0; i < 50; i++)
            idle(m);
        pad.fast = true; // held
        for (int i = 0; i < 200; i++)
            idle(m);
        pad.fast = false;
        pad.slow = true;
        for (int i = 0; i < 8; i++)
            idle(m);
        pad.slow = false;
        ASSERT_TRUE(speedcommand(*m.app, id_speed_fastforward)); // toggled
        for (int i = 0; i < 150; i++)
            idle(m);
        speedcommand(*m.app, id_speed_fastforward);
        speedcommand(*m.app, id_speed_slowmotion);
        for (int i = 0; i < 5; i++)
            idle(m);
        speedcommand(*m.app, id_speed_slowmotion);
        // Stopped, frame by frame through held keys.
        m.app->stopemu();
        for (int i = 0; i < 30; i++) {
            m.desk.frame = m.app->m_framecount;
            ASSERT_TRUE(frameadvance(*m.app));
        }
        m.app->startemu();
        for (int i = 0; i < 100; i++)
            idle(m);
        const uint32_t frames = m.app->m_framecount, crc = framecrc(m);
        ASSERT_GT(frames, 540u);
        ASSERT_EQ(stoprecording(*m.app), 0);
        m.app->m_pads = nullptr;

        std::vector<uint8_t> bytes;
        std::string why;
        ASSERT_EQ(readregularfile(path, 1 << 20, &bytes, &why), 0) << why;
        recordinginfo info;
        ASSERT_EQ(parserecording(std::string(bytes.begin(), bytes.end()), &info, &why), 0) << why;
        EXPECT_EQ(info.first, 0u);
        EXPECT_EQ(info.frames, frames);
        EXPECT_EQ(info.crc, crc);
        // Replayed as vemra-headless -keys @FILE replays it.
        machinerun replay;
        ASSERT_TRUE(replay.start("btime", formatkeyscript(info.script).c_str()));
        ASSERT_TRUE(replay.runto(info.frames));
        EXPECT_EQ(framecrc(replay), info.crc);
        // And so does the run of the script itself at the board's pace.
        machinerun straight;
        ASSERT_TRUE(straight.start("btime", keys));
        ASSERT_TRUE(straight.runto(frames));
        EXPECT_EQ(framecrc(straight), crc);
    }
}

TEST_F(speedtest, FastForwardShowsAtMostSixtyPicturesASecond) {
    machinerun m;
    ASSERT_TRUE(m.start("btime", keys));
    settings::fastforwardrate = 0;
    m.app->m_speed.fastforward = true;
    idle(m); // the first frame of fast forward is shown
    const uint32_t frames = m.app->m_framecount, presents = m.app->m_speed.presents;
    const int64_t start = m.desk.perfcounter();
    for (int i = 0; i < 2000; i++)
        idle(m);
    const int64_t elapsed = m.desk.perfcounter() - start;
    EXPECT_EQ(m.app->m_framecount - frames, 2000u);
    const uint32_t shown = m.app->m_speed.presents - presents;
    EXPECT_LE(shown, 1 + elapsed * 60 / m.desk.perffrequency()) << "in " << elapsed << " ns";
    // Its first note, as fast as it goes, names no rate yet.
    EXPECT_NE(std::find(m.desk.notes.begin(), m.desk.notes.end(), "fast forward"),
              m.desk.notes.end());
    // The frames between were drawn all the same: the last is the picture,
    // and back at the board's pace the blitter is given it.
    machinerun straight;
    ASSERT_TRUE(straight.start("btime", keys));
    ASSERT_TRUE(straight.runto(m.app->m_framecount));
    EXPECT_EQ(shownframecrc(*m.app), framecrc(straight));
    m.app->m_speed.fastforward = false;
    m.app->stopemu();
    idle(m); // a fade step shows the last frame drawn
    EXPECT_EQ(framecrc(m), framecrc(straight));
}

TEST_F(speedtest, RatesPaceFramesWithFrameLimitingOnOrOff) {
    struct ratecase {
        bool fast;
        uint8_t rate;
        double period; // in frame periods of the board
        const char *note;
    };
    const ratecase cases[] = {{true, 2, 0.5, "fast forward 2x"},
                              {true, 4, 0.25, "fast forward 4x"},
                              {false, 2, 2, "slow motion 1/2"},
                              {false, 4, 4, "slow motion 1/4"}};
    for (uint8_t limit : {(uint8_t)0, (uint8_t)1})
        for (const ratecase &c : cases) {
            SCOPED_TRACE(std::string(c.note) + (limit ? ", limited" : ", unlimited"));
            machinerun m;
            ASSERT_TRUE(m.start("btime"));
            settings::framelimit = limit;
            (c.fast ? settings::fastforwardrate : settings::slowmotionrate) = c.rate;
            (c.fast ? m.app->m_speed.fastforward : m.app->m_speed.slowmotion) = true;
            idle(m);
            const int frames = c.fast ? 24 : 6;
            const int64_t start = m.desk.perfcounter();
            for (int i = 0; i < frames; i++)
                idle(m);
            const int64_t elapsed = m.desk.perfcounter() - start;
            // Paced: never faster than the rate asks.
            EXPECT_GE(elapsed, (int64_t)(frames * c.period * m.app->m_ticksperframe) -
                                   m.app->m_ticksperframe / 10);
            ASSERT_FALSE(m.desk.notes.empty());
            EXPECT_EQ(m.desk.notes.back(), c.note);
        }
    settings::framelimit = 0;
}

TEST_F(speedtest, FrameAdvanceRunsExactlyOneFrameWhileStopped) {
    machinerun m;
    ASSERT_TRUE(m.start("btime", keys));
    for (int i = 0; i < 65; i++)
        idle(m);
    EXPECT_FALSE(frameadvance(*m.app)) << "only while stopped";
    m.app->stopemu();
    ASSERT_EQ(m.desk.title, "vemra - btime");
    // Through frame 127, whose frame count of 128 would write the rate.
    for (uint32_t f = m.app->m_framecount; f < 130; f++) {
        m.desk.frame = f;
        ASSERT_TRUE(frameadvance(*m.app));
        ASSERT_EQ(m.app->m_framecount, f + 1);
        EXPECT_FALSE(m.app->m_running);
    }
    EXPECT_EQ(m.desk.title, "vemra - btime");
    // The picture is the frame's, in the game's colours, and no fade follows.
    machinerun straight;
    ASSERT_TRUE(straight.start("btime", keys));
    ASSERT_TRUE(straight.runto(130));
    EXPECT_EQ(framecrc(m), framecrc(straight));
    EXPECT_EQ(m.blitter().picture(), straight.blitter().picture());
    EXPECT_FALSE(m.app->idlestep(0));
    // No set: nothing to run.
    m.app->closeemu(true);
    EXPECT_FALSE(frameadvance(*m.app));
}

// Held (here its pad button), frame advance runs a frame at once, waits,
// then repeats slowly; let go and pressed again, it runs one at once again.
TEST_F(speedtest, FrameAdvanceHeldRepeatsAfterADelayAtItsSlowPace) {
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    speedpad pad;
    m.app->m_pads = &pad;
    m.app->stopemu();
    const uint32_t first = m.app->m_framecount;
    EXPECT_FALSE(frameadvancepoll(*m.app));
    EXPECT_EQ(m.app->m_framecount, first);
    pad.advance = true;
    const int64_t start = m.desk.perfcounter(), ms = m.desk.perffrequency() / 1000;
    EXPECT_TRUE(frameadvancepoll(*m.app));
    EXPECT_EQ(m.app->m_framecount, first + 1) << "one frame at once";
    while (m.desk.perfcounter() - start < (advancedelayms - 50) * ms)
        frameadvancepoll(*m.app);
    EXPECT_EQ(m.app->m_framecount, first + 1) << "none before the delay";
    while (m.desk.perfcounter() - start < (advancedelayms + 3 * advancerepeatms + 50) * ms)
        frameadvancepoll(*m.app);
    // After the delay one, then one each repeat: four at most; a late poll
    // only puts the next one off.
    const uint32_t repeated = m.app->m_framecount - first - 1;
    EXPECT_GE(repeated, 2u);
    EXPECT_LE(repeated, 4u);
    pad.advance = false;
    EXPECT_FALSE(frameadvancepoll(*m.app));
    pad.advance = true;
    const uint32_t before = m.app->m_framecount;
    EXPECT_TRUE(frameadvancepoll(*m.app));
    EXPECT_EQ(m.app->m_framecount, before + 1);
    EXPECT_FALSE(m.app->m_running);
    m.app->m_pads = nullptr;
}

} // namespace
