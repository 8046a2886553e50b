// The machine session: loading, the state table, the menu states and titles,
// and the open, close, reset and hard reset commands.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/log.h"
#include "host/session.h"
#include "hostfixtures.h"

namespace {

// Tests drive the session through app or its menu commands, then look at two places: the globals a
// load fills, such as emuloaded, currentromset and mainmem, and the fakes, where desk records
// titles, menus and message boxes and store records the settings calls.
class sessiontest : public ::testing::Test, public appfixture {
  protected:
    tempdir roms;

    // The current directory is set before start because a session that has loaded nothing yet
    // opens its file dialog there. The tags differ so that a byte of memory tells which archive
    // was loaded: a btime written with 0x20 shows 0x20 at 0xC000.
    void SetUp() override {
        desk.currentdir = roms.path();
        desk.step = 1;
        writeset("btime", 0x10);
        writeset("btime2", 0x40);
        writeset("btimem", 0x60);
        ASSERT_TRUE(start(""));
    }
    // A failed ASSERT returns from this helper only, so SetUp carries on to its next line with the
    // test already marked as failed.
    void writeset(const char *name, uint8_t tag) {
        ASSERT_TRUE(
            writezip(roms.file(std::string(name) + ".zip"), setentries(setnamed(name), tag)));
    }
    // The six regions go with emuloaded: all are allocated while a set is loaded and all are null
    // otherwise. Running is a separate state, since a loaded set may be stopped.
    void expectstate(bool loaded, bool running) {
        EXPECT_EQ(emuloaded, loaded);
        EXPECT_EQ(app->m_running != 0, running);
        for (uint8_t *region : {mainmem, soundmem, opcodemem, gfxrom, bgtiles, bgmap})
            EXPECT_EQ(region != nullptr, loaded);
    }
    // Compares whole entries. The log stores a line feed as a space, so the text of a message that
    // ended in one must be given with a trailing space.
    bool logged(const std::string &entry) const {
        for (const std::string &e : messagelog)
            if (e == entry) return true;
        return false;
    }
};

TEST_F(sessiontest, StateTableWithMenusAndTitles) {
    expectstate(false, false);

    ASSERT_EQ(app->initemu(roms.path().c_str(), "btime"), 0);
    expectstate(true, false);
    // One character per menu item, E for an enabled one. The first two swap between stopped and
    // running, the other four need only a loaded set, and without a set all six are off.
    EXPECT_EQ(sessionmenu(desk), "E-EEEE");
    EXPECT_EQ(desk.title(), "vemra - btime");

    app->startemu();
    expectstate(true, true);
    EXPECT_EQ(sessionmenu(desk), "-EEEEE");

    app->stopemu();
    expectstate(true, false);
    EXPECT_EQ(sessionmenu(desk), "E-EEEE");
    EXPECT_EQ(desk.title(), "vemra - btime");

    app->startemu();
    // Closed while still running, without a stop before it: the close has to end the run as well
    // as free the memory.
    app->closeemu(true);
    expectstate(false, false);
    EXPECT_EQ(sessionmenu(desk), "------");
    EXPECT_EQ(desk.title(), "vemra");
}

TEST_F(sessiontest, StartWhileRunningAndStopWhileStoppedChangeNothing) {
    app->loadandstart(roms.path().c_str(), "btime");
    ASSERT_TRUE(app->m_running);
    // With the record emptied, a single menu update by the second start would show up in it. The
    // frame time is compared too, because the fake counter moves on with every read and a repeated
    // start must not restart the pacing.
    desk.enabled.clear();
    size_t titles = desk.titles.size();
    int64_t lastframe = app->m_lastframe;
    app->startemu();
    EXPECT_TRUE(desk.enabled.empty());
    EXPECT_EQ(app->m_lastframe, lastframe);

    app->stopemu();
    desk.enabled.clear();
    titles = desk.titles.size();
    app->stopemu();
    EXPECT_TRUE(desk.enabled.empty());
    EXPECT_EQ(desk.titles.size(), titles);

    // Neither acts without a set.
    app->closeemu(true);
    desk.enabled.clear();
    app->startemu();
    app->resetemu();
    EXPECT_TRUE(desk.enabled.empty());
    EXPECT_FALSE(app->m_running);
}

// Closing a running set leaves its last picture to fade, as a stop does;
// closing a stopped one whose fade is over leaves the idle handler no work.
TEST_F(sessiontest, CloseOfARunningSetWakesTheFade) {
    app->loadandstart(roms.path().c_str(), "btime");
    ASSERT_TRUE(app->m_running);
    fakeblitter *screen = madebyui.blitter;
    // A component of 2 takes two fade steps, 2 to 1 to 0, each with a blit. The third call finds
    // nothing to lower and returns false without showing anything, hence exactly two more blits
    // below.
    screen->palette[2][1] = 2;
    int wakes = desk.wakes;
    app->closeemu(true);
    EXPECT_EQ(desk.wakes, wakes + 1);
    int blits = screen->blits;
    while (app->idlestep(0)) {
    }
    EXPECT_EQ(screen->palette[2][1], 0);
    EXPECT_EQ(screen->blits, blits + 2);

    // Nothing is loaded and the picture is already black, so this close must not wake the idle
    // handler: the count stays at the one wake of the first close.
    app->closeemu(true);
    EXPECT_EQ(desk.wakes, wakes + 1);
    EXPECT_FALSE(app->idlestep(0));
    EXPECT_EQ(screen->blits, blits + 2);
}

// The fade after a stop darkens the blitter's palette only; start puts back
// what the board set, including what it set while stopped (the debugger's
// steps); entries it never set are black. A new load starts with no colours
// of the board.
TEST_F(sessiontest, StartAfterAStopShowsTheBoardsColoursAgain) {
    app->loadandstart(roms.path().c_str(), "btime");
    ASSERT_TRUE(app->m_running);
    fakeblitter *screen = madebyui.blitter;
    // hostsetcolor both shows a colour and keeps it as the board's. The direct write to entry 9
    // further down reaches only the blitter's palette, so the next start turns that entry black
    // instead of bringing 77 back.
    hostsetcolor(3, 200, 100, 50);
    hostsetcolor(7, 1, 2, 3);
    screen->palette[9][0] = screen->palette[9][1] = screen->palette[9][2] = 77;

    // The wait is switched off after each stop because every start works out the ticks per frame
    // again. The brightest component, 255, is black after 255 steps, so 256 calls are enough for
    // any palette, and the bound keeps a fade that never ends from hanging the test.
    auto fade = [&] {
        app->stopemu();
        app->m_ticksperframe = 0; // the steps without their wait
        for (int step = 0; step < 256 && app->idlestep(0); step++) {
        }
        for (int i = 0; i < 256; i++)
            ASSERT_EQ(screen->palette[i][0] | screen->palette[i][1] | screen->palette[i][2], 0)
                << i;
    };
    auto colour = [&](int i) {
        return std::vector<int>{screen->palette[i][0], screen->palette[i][1],
                                screen->palette[i][2]};
    };
    fade();
    // Set while stopped: it must show at once and also replace 1, 2, 3 as the colour that the next
    // start puts back.
    hostsetcolor(7, 9, 8, 7);
    EXPECT_EQ(colour(7), (std::vector<int>{9, 8, 7}));
    app->startemu();
    EXPECT_EQ(colour(3), (std::vector<int>{200, 100, 50}));
    EXPECT_EQ(colour(7), (std::vector<int>{9, 8, 7}));
    EXPECT_EQ(colour(9), (std::vector<int>{0, 0, 0}));

    fade();
    // A hard reset loads the set anew, which forgets the board's colours, so entry 3 is black
    // although a plain start would have restored it.
    app->oncommand(id_emu_hardreset);
    ASSERT_TRUE(app->m_running);
    EXPECT_EQ(colour(3), (std::vector<int>{0, 0, 0}));
}

TEST_F(sessiontest, LoadWiresTheMachineAndHandsItToTheLibrary) {
    desk.frequency = 3579545;
    app->loadandstart(roms.path().c_str(), "btime2");
    ASSERT_TRUE(emuloaded);
    const romset *set = setnamed("btime2");
    EXPECT_EQ(currentromset, set);
    EXPECT_EQ(app->m_maincycles, 96u);
    EXPECT_EQ(app->m_soundcycles, 32u);
    // 3,579,545 ticks a second at 57 frames a second make 62,799 ticks a frame, with the fraction
    // dropped.
    EXPECT_EQ(app->m_ticksperframe, 62799);
    EXPECT_EQ(maincpu.opread, set->mainread);
    EXPECT_EQ(maincpu.read, set->mainread);
    EXPECT_EQ(maincpu.write, set->mainwrite);
    EXPECT_EQ(soundcpu.opread, set->soundread);
    EXPECT_EQ(soundcpu.read, set->soundread);
    EXPECT_EQ(soundcpu.write, set->soundwrite);
    EXPECT_EQ(0, memcmp(opcodemem, mainmem, 0x10000));
    // The init handler mapped the program ROM for opcode fetches.
    EXPECT_EQ(maincpu.oppage[0xC000 >> 11], opcodemem + 0xC000);
    // The shift by 11 means pages of 2 KB, so 0xC000 is page 24. Page 0 has no direct write
    // pointer after the load.
    EXPECT_EQ(maincpu.writepage[0], nullptr);

    // The values stand in the order of the struct's fields and are taken after the load, when the
    // regions exist. A field added to gameinfo but not listed here is null in expected, so the
    // comparison fails once a load fills it.
    struct gameinfo expected = {&maincpu, &soundcpu,    set,   mainmem, soundmem, opcodemem,
                                gfxrom,   bgtiles,      bgmap, &port0,  &port1,   &port2,
                                &port3,   hostsetcolor, curpc, nextpc,  logmsg,   hostdipdialog};
    EXPECT_EQ(0, memcmp(&gameinfo, &expected, sizeof expected));
    // A palette write of the game reaches the blitter through gameinfo.
    gameinfo.setcolor(3, 1, 2, 3);
    EXPECT_EQ(madebyui.blitter->palette[3][2], 3);
    EXPECT_STREQ(app->m_romsdir, roms.path().c_str());

    // The program started from the reset vector at 0xFFFC of btime's last main image.
    EXPECT_EQ(maincpu.pc, 0x1313);
    EXPECT_EQ(port3, 0x80);
    EXPECT_EQ(app->m_framecount, 0u);
    // The dips key did not exist yet.
    EXPECT_TRUE(logged("error loading dip switches  "));
    EXPECT_FALSE(logged("dip switches loaded "));
    EXPECT_EQ(store.openhandles, 0);
}

TEST_F(sessiontest, SetNameIsCaseSensitive) {
    app->loadandstart(roms.path().c_str(), "btime");
    ASSERT_TRUE(emuloaded);
    desk.boxes.clear();
    const romset *before = currentromset;

    // An unknown name still costs the loaded set: it is closed, while the set pointer, name and
    // directory keep their old values. So emuloaded, not currentromset, tells whether a set is
    // loaded.
    EXPECT_EQ(app->initemu("/elsewhere", "BTIME"), 1);
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, "invalid rom set name");
    EXPECT_EQ(desk.boxes[0].caption, "error");
    EXPECT_EQ(desk.boxes[0].flags, (unsigned)mb_iconerror);
    EXPECT_EQ(currentromset, before);
    EXPECT_STREQ(app->m_romsetname, "btime");
    EXPECT_STREQ(app->m_romsdir, roms.path().c_str());
    expectstate(false, false);
}

TEST_F(sessiontest, FailedLoadStillClosesTheOldSetAndKeepsTheOldDirectory) {
    tempdir other;
    ASSERT_TRUE(writezip(other.file("btime2.zip"), setentries(setnamed("btime2"), 0x40)));
    app->loadandstart(roms.path().c_str(), "btime");
    ASSERT_TRUE(app->m_running);
    store.calls.clear();

    // btime2 needs btime.zip beside it.
    app->loadandstart(other.path().c_str(), "btime2");
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text,
              "error opening zip file btime.zip, you need this to run this game");
    ASSERT_FALSE(store.calls.empty());
    // The first store call of the new load belongs to the old set, whose switches are saved before
    // anything else is attempted.
    EXPECT_EQ(store.calls[0], "create Software\\Kelpmoor\\vemra\\dips");
    EXPECT_EQ(store.value(dipspath, "btime_dip1"), "63");
    EXPECT_TRUE(logged("dip switches saved "));
    expectstate(false, false);
    // The set pointer and name have already moved to btime2 when its archives fail to open. The
    // directory changes only after a load that succeeds, so it still names the old one.
    EXPECT_EQ(currentromset, setnamed("btime2"));
    EXPECT_STREQ(app->m_romsetname, "btime2");
    EXPECT_STREQ(app->m_romsdir, roms.path().c_str());
    EXPECT_EQ(desk.title(), "vemra");
    EXPECT_EQ(sessionmenu(desk), "------");

    // Closing again has nothing left to do.
    store.calls.clear();
    size_t titles = desk.titles.size();
    app->oncommand(id_file_close);
    EXPECT_TRUE(store.calls.empty());
    EXPECT_EQ(desk.titles.size(), titles + 1);
    EXPECT_EQ(desk.title(), "vemra");
    EXPECT_EQ(sessionmenu(desk), "------");
}

TEST_F(sessiontest, DipKeyProblemsAreOnlyLogged) {
    // Only creating the key fails here; opening it to read still works. The load therefore finds
    // the 7, seen at 0x4004, and the save on close is what fails.
    store.failcreate.insert(dipspath);
    store.keys[dipspath]["btime_dip2"] = "7";
    app->loadandstart(roms.path().c_str(), "btime");
    ASSERT_TRUE(emuloaded);
    EXPECT_TRUE(logged("dip switches loaded "));
    EXPECT_EQ(currentromset->mainread(0x4004), 7);
    app->closeemu(true);
    EXPECT_TRUE(logged("error saving dip switches "));
    EXPECT_TRUE(desk.boxes.empty());
    EXPECT_EQ(store.openhandles, 0);
}

TEST_F(sessiontest, DipSaveThatFailsOnCloseIsLoggedAsFailed) {
    // Writing the values succeeds and only closing the key fails, so success may not be logged
    // before the close has returned.
    store.failclose.insert(dipspath);
    app->loadandstart(roms.path().c_str(), "btime");
    ASSERT_TRUE(emuloaded);
    app->closeemu(true);
    EXPECT_TRUE(logged("error saving dip switches "));
    EXPECT_FALSE(logged("dip switches saved "));
    EXPECT_EQ(store.openhandles, 0);
}

TEST_F(sessiontest, HardResetSavesAndReloadsTheDipSwitches) {
    store.keys[dipspath]["btime_dip1"] = "21";
    app->loadandstart(roms.path().c_str(), "btime");
    ASSERT_EQ(currentromset->mainread(0x4003) & 0x7F, 21);
    mainmem[0x0100] = 0x99; // RAM is rebuilt from scratch
    store.calls.clear();

    app->oncommand(id_emu_hardreset);
    std::vector<std::string> dipcalls;
    for (const std::string &call : store.calls)
        if (call.find("btime_dip1") != std::string::npos) dipcalls.push_back(call);
    // The order matters: the close writes 21 before the load asks for it. Calls for other values
    // are left out of the comparison.
    std::vector<std::string> expected = {"set btime_dip1=21", "query btime_dip1"};
    EXPECT_EQ(dipcalls, expected);
    EXPECT_EQ(currentromset->mainread(0x4003) & 0x7F, 21);
    EXPECT_EQ(mainmem[0x0100], 0);
    EXPECT_TRUE(app->m_running);
    EXPECT_STREQ(app->m_romsdir, roms.path().c_str());
    EXPECT_STREQ(app->m_romsetname, "btime");
}

TEST_F(sessiontest, ResetKeepsRunningAndRestartsTheFrameCount) {
    app->loadandstart(roms.path().c_str(), "btime");
    // The frame count, port and program counter get values a reset must replace, so none of the
    // checks can pass by leaving things alone.
    app->m_framecount = 77;
    port3 = 0;
    maincpu.pc = 0x1234;
    app->oncommand(id_emu_reset);
    EXPECT_TRUE(app->m_running);
    EXPECT_EQ(app->m_framecount, 0u);
    EXPECT_EQ(port3, 0x80);
    // Both bytes of the reset vector are 0x13 in the btime written with tag 0x10.
    EXPECT_EQ(maincpu.pc, 0x1313);
    EXPECT_EQ(messagelog.back(), "reset ");
}

TEST_F(sessiontest, OpenCommandLoadsTheChosenArchiveWhateverItsExtension) {
    tempdir other;
    ASSERT_TRUE(writezip(other.file("btime.zip"), setentries(setnamed("btime"), 0x20)));
    desk.cancelfile = false;
    // No btime.bin exists, only btime.zip. The load uses the directory and the name before the
    // extension, then looks for the zip of that name. The 0x20 at 0xC000 shows that it came from
    // this directory and not from roms, whose btime has 0x10.
    desk.chosenfile = other.file("btime.bin");
    app->oncommand(id_file_open);
    EXPECT_EQ(desk.filetitle, "open romset");
    EXPECT_EQ(desk.filefilters,
              (std::vector<std::string>{"romsets (*.zip)", "*.zip", "romsets (*.*)", "*"}));
    EXPECT_EQ(desk.fileinitialdir, roms.path());
    ASSERT_TRUE(app->m_running);
    EXPECT_STREQ(app->m_romsdir, other.path().c_str());
    EXPECT_EQ(mainmem[0xC000], 0x20);
}

TEST_F(sessiontest, OpenDialogStartsInTheRomsDirectoryInUse) {
    tempdir other;
    ASSERT_TRUE(writezip(other.file("btime.zip"), setentries(setnamed("btime"), 0x20)));
    desk.currentdir = "/home/user";
    const struct {
        std::string romsdir, initialdir;
    } cases[] = {
        {roms.path(), roms.path()},
        {other.path(), other.path()},
        {"", "/home/user"}, // none known: the current directory
    };
    for (const auto &c : cases) {
        strcpy(app->m_romsdir, c.romsdir.c_str());
        // Emptied each time, so that the directory of the previous dialog cannot satisfy the
        // check.
        desk.fileinitialdir.clear();
        app->oncommand(id_file_open); // cancelled
        EXPECT_EQ(desk.fileinitialdir, c.initialdir) << c.romsdir;
    }
    // Opening a set elsewhere moves where the next dialog starts.
    desk.cancelfile = false;
    desk.chosenfile = other.file("btime.zip");
    app->oncommand(id_file_open);
    ASSERT_TRUE(app->m_running);
    desk.cancelfile = true;
    app->oncommand(id_file_open);
    EXPECT_EQ(desk.fileinitialdir, other.path());
}

TEST_F(sessiontest, OpenCommandThatPicksNothingUsableLeavesTheSetRunning) {
    app->loadandstart(roms.path().c_str(), "btime");
    ASSERT_TRUE(app->m_running);
    // A null box means a refusal without a message: a path with no directory, or a file with no
    // extension. The name twelvechars1 has 12 characters, one over the limit, and the long
    // directory has 521 with its slash.
    const struct {
        bool cancel;
        std::string chosen;
        const char *box;
    } cases[] = {
        {true, "", nullptr},
        {false, "btime.zip", nullptr},
        {false, roms.path() + "/btime", nullptr},
        {false, roms.path() + "/twelvechars1.zip", "romset name too long (at most 11 characters)"},
        {false, "/" + std::string(520, 'd') + "/btime.zip",
         "roms directory too long (at most 511 characters)"},
    };
    for (const auto &c : cases) {
        desk.boxes.clear();
        desk.cancelfile = c.cancel;
        desk.chosenfile = c.chosen;
        // These paths are refused before the running set is touched, unlike an unknown name given
        // to initemu, so the memory stays where it was.
        uint8_t *before = mainmem;
        app->oncommand(id_file_open);
        EXPECT_TRUE(app->m_running) << c.chosen;
        EXPECT_EQ(mainmem, before);
        EXPECT_EQ(desk.title(), "vemra - btime");
        if (c.box) {
            ASSERT_EQ(desk.boxes.size(), 1u);
            EXPECT_EQ(desk.boxes[0].text, c.box);
            EXPECT_EQ(desk.boxes[0].caption, "error");
        } else {
            EXPECT_TRUE(desk.boxes.empty()) << c.chosen;
        }
    }
}

// A front end without a file dialog names the archive itself: the same load
// as the open command's, and the same refusals, with no dialog asked for.
TEST_F(sessiontest, OpenArchiveLoadsWithoutAFileDialog) {
    tempdir other;
    ASSERT_TRUE(writezip(other.file("btime.zip"), setentries(setnamed("btime"), 0x20)));
    openarchive(*app, other.file("btime.zip").c_str());
    ASSERT_TRUE(app->m_running);
    EXPECT_STREQ(app->m_romsdir, other.path().c_str());
    EXPECT_STREQ(app->m_romsetname, "btime");
    EXPECT_EQ(mainmem[0xC000], 0x20);
    const struct {
        std::string path;
        const char *box;
    } cases[] = {
        {"btime.zip", nullptr},
        {roms.path() + "/btime", nullptr},
        {roms.path() + "/twelvechars1.zip", "romset name too long (at most 11 characters)"},
        {"/" + std::string(520, 'd') + "/btime.zip",
         "roms directory too long (at most 511 characters)"},
    };
    for (const auto &c : cases) {
        desk.boxes.clear();
        uint8_t *before = mainmem;
        openarchive(*app, c.path.c_str());
        EXPECT_TRUE(app->m_running) << c.path;
        EXPECT_EQ(mainmem, before);
        // Still the directory of the first load above: a refused path leaves no trace in it.
        EXPECT_STREQ(app->m_romsdir, other.path().c_str());
        ASSERT_EQ(desk.boxes.size(), c.box ? 1u : 0u) << c.path;
        if (c.box) {
            EXPECT_EQ(desk.boxes[0].text, c.box);
        }
    }
    // The fake desk would have recorded a title if any of these calls had asked for a file dialog.
    EXPECT_TRUE(desk.filetitle.empty());
}

} // namespace
