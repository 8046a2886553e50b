// The debugger after its romset is closed or replaced. The window stays open,
// bound to the romset it was opened on, while the file menu closes the set,
// loads another or loads the same one again; every command must then keep off
// the freed regions (the AddressSanitizer build of this suite judges that)
// and run nothing: the listing says so, the CPUs stay as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "debug/debugger.h"
#include "host/log.h"
#include "host/session.h"
#include "host/vemra.h"
#include "platform/fake/fakeplatform.h"
#include "testsupport/support.h"

namespace {

blitter *makememblitter(int) { return new checkedblitter; }

// Main images start with a loop that keeps writing RAM and calling a
// subroutine, so a CPU that ran would show it, and end with the vectors; the
// sound CPU jumps to itself.
uint8_t imagebyte(const rom &r, unsigned i) {
    static const uint8_t loop[] = {0xA2, 0x00, 0x8A, 0x9D, 0x00, 0x02, 0xE8, 0x20,
                                   0x0E, 0xC0, 0x4C, 0x02, 0xC0, 0x00, 0x60, 0x40};
    static const uint8_t mainvectors[6] = {0x0F, 0xC0, 0x00, 0xC0, 0x0F, 0xC0};
    static const uint8_t soundloop[3] = {0x4C, 0x00, 0xF0};
    static const uint8_t soundvectors[6] = {0x00, 0xF0, 0x00, 0xF0, 0x00, 0xF0};
    bool top = i >= r.size - 6u;
    switch (r.memplace) {
    case 1: return top ? mainvectors[i - (r.size - 6)] : i < sizeof loop ? loop[i] : 0xEA;
    case 2: return top ? soundvectors[i - (r.size - 6)] : i < 3 ? soundloop[i] : 0xEA;
    default: return (uint8_t)(i * 5 + r.memplace);
    }
}

bool writeset(const std::string &dir, const romset *set) {
    return writezip(dir + "/" + set->name + ".zip", setimages(set, [set](int k, unsigned i) {
                        return imagebyte(set->roms[k], i);
                    }));
}

class debuggerclose : public ::testing::Test {
  public:
    void SetUp() override {
        dir = scratchdir();
        for (const char *name : {"btime", "btime2", "btimem"})
            ASSERT_TRUE(writeset(dir, setnamed(name))) << name;
        app = std::make_unique<CVemraApp>(
            desk, store, uifactory{makememblitter, nullptr, nullptr, nullptr, nullptr, nullptr});
        ASSERT_TRUE(app->InitInstance(""));
    }
    void TearDown() override {
        if (app) app->ExitInstance();
        app.reset();
    }

    void load(const char *name) {
        app->loadandstart(dir.c_str(), name);
        ASSERT_TRUE(emuloaded) << name << ": "
                               << (desk.boxes.empty() ? "" : desk.boxes.back().text);
        app->stopemu(); // opening the debugger stops emulation
    }

    // The debugger as the window opens it, on the main CPU, having stepped.
    void open(debugger &d) {
        setmachine(d, &maincpu, &soundcpu, currentromset);
        d.currentcpu = 0;
        selectview(d, desk);
        buildview(d);
        d.m_stepcount = "20";
        ASSERT_TRUE(stepcommand(d, desk));
        ASSERT_TRUE(machineloaded(d));
        ASSERT_EQ(d.m_lines.size(), (size_t)listinglines);
    }

    // Every command of the window, on both tabs; none may run a CPU.
    void everycommand(debugger &d) {
        const cpu6502 main = maincpu, sound = soundcpu;
        desk.keysdown.insert(vk_f1); // a break that ran would end at once
        for (int tab : {0, 1, 0}) {
            selecttab(d, tab, desk);
            d.m_stepcount = "100";
            d.m_breakaddr = "$c000";
            d.m_jumpaddr = "$fffc";
            EXPECT_TRUE(stepcommand(d, desk));
            EXPECT_TRUE(breakcommand(d, desk));
            EXPECT_TRUE(jumpcommand(d));
            EXPECT_TRUE(viewupcommand(d));
            EXPECT_TRUE(viewdowncommand(d));
            EXPECT_TRUE(resetcommand(d));
            irqcommand(d);
            nmicommand(d);
            buildview(d);
            EXPECT_FALSE(machineloaded(d));
            ASSERT_EQ(d.m_lines.size(), 1u) << "tab " << tab;
            EXPECT_EQ(d.m_lines[0], nomachinetext);
            EXPECT_EQ(d.m_selected, -1);
        }
        EXPECT_EQ(std::memcmp(&main, &maincpu, sizeof main), 0) << "the main CPU changed";
        EXPECT_EQ(std::memcmp(&sound, &soundcpu, sizeof sound), 0) << "the sound CPU changed";
    }

    std::string dir;
    fakedesktop desk;
    fakeregistry store;
    std::unique_ptr<CVemraApp> app;
};

struct replacement {
    const char *name;
    const char *opened; // the set loaded when the debugger opens
    std::function<void(debuggerclose &)> after;
};

TEST_F(debuggerclose, CommandsKeepOffTheClosedSet) {
    const replacement cases[] = {
        {"closed", "btime", [](debuggerclose &t) { t.app->closeemu(true); }},
        {"closed twice", "btimem",
         [](debuggerclose &t) {
             t.app->closeemu(true);
             t.app->closeemu(true);
         }},
        {"another set", "btime", [](debuggerclose &t) { t.load("btimem"); }},
        {"a clone's parent", "btime2", [](debuggerclose &t) { t.load("btime"); }},
        {"the same set again", "btime", [](debuggerclose &t) { t.load("btime"); }},
        {"hard reset", "btime2", [](debuggerclose &t) { hardresetcommand(*t.app); }},
        {"a load that fails", "btime",
         [](debuggerclose &t) { t.app->loadandstart("/no/such/folder", "btime"); }},
        {"closed then loaded", "btimem",
         [](debuggerclose &t) {
             t.app->closeemu(true);
             t.load("btime2");
         }},
    };
    for (const replacement &c : cases) {
        SCOPED_TRACE(c.name);
        load(c.opened);
        debugger d;
        open(d);
        c.after(*this);
        if (HasFatalFailure()) return;
        // A hard reset or a second load may hand back the same addresses;
        // then the set is loaded again and the window may use it.
        if (machineloaded(d)) {
            EXPECT_TRUE(emuloaded);
            EXPECT_EQ(currentromset, d.m_romset);
            continue;
        }
        everycommand(d);
    }
}

// A window opened while nothing was loaded is bound to no set, and stays so
// after a load: the machine is there, yet every command keeps off it.
TEST_F(debuggerclose, OpenedWithNothingLoaded) {
    app->closeemu(true);
    ASSERT_FALSE(emuloaded);
    debugger d;
    setmachine(d, &maincpu, &soundcpu, currentromset);
    selecttab(d, 0, desk);
    EXPECT_EQ(d.m_romset, nullptr);
    EXPECT_FALSE(machineloaded(d));
    EXPECT_EQ(d.m_lines, std::vector<std::string>{nomachinetext});
    load("btime");
    ASSERT_NE(currentromset, nullptr);
    EXPECT_EQ(d.m_romset, nullptr);
    everycommand(d);
}

} // namespace
