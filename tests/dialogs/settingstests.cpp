// The settings dialog's OK: frame limiting, and the blitter switch that
// carries the palette over to a new blitter of the chosen kind.
#include <gtest/gtest.h>

#include "host/settings.h"
#include "host/vemra.h"
#include "platform/fake/fakeplatform.h"
#include "ui/logic/uilogic.h"

namespace {

// The old and the new blitter write into one list, so a test can check the order of calls across
// both.
struct blitterlog {
    std::vector<std::string> calls; // of every blitter, in order: "kind:call"
};
// makerecording has no access to the fixture, so the log is reached through this global. While it
// is null, blitters work but record nothing.
blitterlog *journal = nullptr;

class recordingblitter : public blitter {
  public:
    recordingblitter(int kind, int initresult) : kind(kind), initresult(initresult) {}
    ~recordingblitter() override { note("delete"); }
    int init(int w, int h, int colours, windowhandle window) override {
        note("init " + std::to_string(w) + "," + std::to_string(h) + "," + std::to_string(colours) +
             (window ? ",window" : ",none"));
        return initresult;
    }
    void shutdown() override { note("shutdown"); }
    void setcolor(int, uint8_t, uint8_t, uint8_t) override {}
    void getcolor(int, uint8_t *, uint8_t *, uint8_t *) override {}
    void updaterect() override {}
    uint8_t *framestart() override { return nullptr; }
    void blit() override {}
    // The first palette byte carries the kind: kind 0 saves 0x10, which is 16, and kind 1 would
    // save 17. A later "restorepalette 16" thus shows that the colours came from a blitter of kind
    // 0.
    void savepalette(palettecopy **out) override {
        note("savepalette");
        *out = new palettecopy{32, {uint8_t(0x10 + kind), 0x22, 0x33, 0x00}};
    }
    void restorepalette(const palettecopy *copy) override {
        note("restorepalette " + std::to_string(copy->bytes[0]));
    }

    int kind, initresult;

  private:
    void note(const std::string &call) {
        if (journal) journal->calls.push_back(std::to_string(kind) + ":" + call);
    }
};

// The init result given to the next blitter made; existing blitters keep theirs.
int nextinit = 32;

blitter *makerecording(int kind) {
    if (journal) journal->calls.push_back("make " + std::to_string(kind));
    return new recordingblitter(kind, nextinit);
}

class settingstest : public ::testing::Test {
  protected:
    // The app is constructed before journal is set, so making its first blitter is not recorded
    // and each test starts with an empty log.
    settingstest() : app(desk, store, factory()) {
        journal = &log;
        desk.createmainframe();
        nextinit = 32;
    }
    // This body runs before the members are destroyed, so nothing the app does to its blitter on
    // the way out is recorded.
    ~settingstest() override { journal = nullptr; }

    static uifactory factory() {
        uifactory ui{};
        ui.makeblitter = makerecording;
        return ui;
    }

    // The app's blitter, made as the setting said when it was constructed.
    recordingblitter *current() { return static_cast<recordingblitter *>(app.m_blitter); }

    fakedesktop desk;
    fakeregistry store;
    blitterlog log;
    // Declared last because it is built from desk and store; it is also destroyed first, while
    // both still exist.
    CVemraApp app;
};

TEST_F(settingstest, SameBlitterChangesOnlyFrameLimiting) {
    ASSERT_EQ(settings::blitter, 0);
    blitter *before = app.m_blitter;
    size_t storecalls = store.calls.size();
    // The limit is stored as one byte, so 0x101 ends up as 1.
    for (int limit : {0, 1, 0x101}) {
        settingsok(app, 0, limit);
        EXPECT_EQ(settings::framelimit, (uint8_t)limit);
    }
    EXPECT_EQ(app.m_blitter, before);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(desk.boxes.empty());
    EXPECT_EQ(store.calls.size(), storecalls); // only "&save settings" writes them
}

TEST_F(settingstest, OtherBlitterIsMadeAndGetsTheOldPalette) {
    size_t storecalls = store.calls.size();
    settingsok(app, 1, 0);
    EXPECT_EQ(store.calls.size(), storecalls);
    EXPECT_EQ(settings::blitter, 1);
    EXPECT_EQ(settings::framelimit, 0);
    ASSERT_NE(current(), nullptr);
    EXPECT_EQ(current()->kind, 1);
    // The palette must be saved while the old blitter still exists, and restored only after the
    // new one's init. The old one is gone before the new one is made, so the two never share the
    // window.
    EXPECT_EQ(log.calls,
              (std::vector<std::string>{"0:savepalette", "0:shutdown", "0:delete", "make 1",
                                        "1:init 256,256,256,window", "1:restorepalette 16"}));
    EXPECT_TRUE(desk.boxes.empty());
}

// Stopped, the colours carried over go on fading on the new blitter; while
// running, the frames show them anyway.
TEST_F(settingstest, ASwitchWhileStoppedWakesTheFade) {
    // The stopped pass switches from 0 to 1 and the running pass from 1 back to 0, so both passes
    // really change the blitter.
    for (bool running : {false, true}) {
        app.m_running = running;
        int wakes = desk.wakes;
        settingsok(app, running ? 0 : 1, 0);
        EXPECT_EQ(desk.wakes, running ? wakes : wakes + 1) << running;
    }
    app.m_running = 0;
}

TEST_F(settingstest, NoSelectionAlwaysMakesANewGdiBlitter) {
    // -1 is no selection and 5 lies outside the list. The second pass replaces the kind 0 blitter
    // made by the first, hence the same calls again.
    for (int index : {-1, 5}) {
        log.calls.clear();
        settingsok(app, index, 1);
        EXPECT_EQ(settings::blitter, 0) << index;
        EXPECT_EQ(current()->kind, 0) << index;
        EXPECT_EQ(log.calls,
                  (std::vector<std::string>{"0:savepalette", "0:shutdown", "0:delete", "make 0",
                                            "0:init 256,256,256,window", "0:restorepalette 16"}))
            << index;
    }
}

TEST_F(settingstest, FailedInitIsReportedAndTheNewBlitterStaysInstalled) {
    // Set after the fixture has made the app, so only the blitter created by the switch fails.
    nextinit = 0;
    settingsok(app, 1, 1);
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, "error initing blitter");
    EXPECT_EQ(desk.boxes[0].caption, "error");
    EXPECT_EQ(desk.boxes[0].flags, (unsigned)mb_iconerror);
    EXPECT_EQ(current()->kind, 1);
    EXPECT_EQ(settings::blitter, 1);
    EXPECT_EQ(log.calls.back(), "1:init 256,256,256,window"); // nothing restored
}

} // namespace
