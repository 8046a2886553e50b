// Start-up, the application's own commands and its teardown.
#include <string>

#include <gtest/gtest.h>

#include "host/internal.h"
#include "host/log.h"
#include "hostfixtures.h"

namespace {

// Each test drives an app against a fake desktop and settings store, then checks what it left in
// them. make stops short of InitInstance, so a test can alter the fakes first; start takes the
// command line as well. A test that starts the app more than once calls ExitInstance and then
// app.reset before the next start.
class apptest : public ::testing::Test, public appfixture {
  protected:
    tempdir roms;
    // Without -roms the app looks for sets in the current directory, so every test gets an empty
    // one of its own.
    void SetUp() override { desk.currentdir = roms.path(); }
    // The 0x10 given here is the byte the loading test later expects at mainmem[0xC000]. A failed
    // ASSERT in this helper returns only from the helper, and the calling test goes on.
    void writebtime() {
        ASSERT_TRUE(writezip(roms.file("btime.zip"), setentries(setnamed("btime"), 0x10)));
    }
};

TEST_F(apptest, NoArgumentsOpensTheWindowWithNothingLoaded) {
    ASSERT_TRUE(start(""));
    EXPECT_TRUE(desk.framecreated);
    EXPECT_TRUE(desk.frameshown);
    EXPECT_EQ(desk.title(), "vemra");
    // One character per session command, E for enabled and - for gray. The first is start, the
    // second stop and the fourth hard reset; a running set gives "-EEEEE", since only start has
    // nothing to do.
    EXPECT_EQ(sessionmenu(desk), "------");
    EXPECT_TRUE(desk.moves.empty()); // x and y are -1 on a first run
    EXPECT_EQ(desk.clientsizes, (std::vector<std::pair<int, int>>{{256, 256}}));
    ASSERT_TRUE(madebyui.blitter);
    EXPECT_EQ(madebyui.blitter->inits, 1);
    EXPECT_EQ(madebyui.blitter->window, desk.mainwindow());
    EXPECT_FALSE(emuloaded);
    EXPECT_EQ(mainmem, nullptr);
    EXPECT_STREQ(app->m_romsdir, roms.path().c_str());
    EXPECT_STREQ(app->m_host->m_argv[0], "/usr/bin/vemra");
    EXPECT_EQ(app->m_host->m_argc, 1);
    EXPECT_TRUE(desk.boxes.empty());
}

// With no set loaded nothing wakes the idle handler, and a call finds no
// work: nothing is drawn, no colour read, no counter read.
TEST_F(apptest, WithNothingLoadedTheIdleHandlerHasNoWork) {
    ASSERT_TRUE(start(""));
    EXPECT_EQ(desk.wakes, 0);
    // Start-up may read the counter itself, so the test compares against this count and not
    // against zero.
    int reads = desk.counterreads;
    EXPECT_FALSE(app->OnIdle(0));
    EXPECT_EQ(madebyui.blitter->framestarts, 0);
    EXPECT_EQ(madebyui.blitter->blits, 0);
    EXPECT_EQ(madebyui.blitter->getcolors, 0);
    EXPECT_EQ(desk.counterreads, reads);
}

// The set would be looked for in a current directory that does not fit in
// m_romsdir: the box of an over-long -roms, and nothing is loaded (no archive
// is looked for at the root of the file system).
TEST_F(apptest, ACurrentDirectoryTooLongLoadsNothing) {
    // The slash and 600 letters make 601 characters, past the limit of 511.
    desk.currentdir = "/" + std::string(600, 'c');
    ASSERT_TRUE(start("-romset btime"));
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, "roms directory too long (at most 511 characters)");
    EXPECT_EQ(desk.boxes[0].caption, "error");
    EXPECT_FALSE(emuloaded);
    EXPECT_EQ(desk.title(), "vemra");
    EXPECT_EQ(sessionmenu(desk), "------");
    // rfind with position 0 matches only at the start of the line, so this asks whether any entry
    // begins with "initemu:".
    for (const std::string &line : messagelog)
        EXPECT_EQ(line.rfind("initemu:", 0), std::string::npos) << line;
}

TEST_F(apptest, BannerIsTheFirstEntryAfterTheLogIsEmptied) {
    // Logged before the app exists, so finding the banner at index 0 below proves that the old
    // entries were dropped.
    logmsg("from before\n");
    make();
    ASSERT_GE(messagelog.size(), 2u);
    // "vemra v1.00 (built Mmm dd yyyy hh:mm:ss) ": A upper case, a lower case,
    // 9 a digit, space allowed where the day has one digit.
    const std::string shape = "vemra v1.00 (built Aaa d9 9999 99:99:99) ";
    const std::string &banner = messagelog[0];
    // Equal lengths are required first, which keeps banner[i] in range for the whole of shape.
    bool matches = banner.size() == shape.size();
    for (size_t i = 0; matches && i < shape.size(); i++) {
        char c = banner[i];
        switch (shape[i]) {
        case 'A': matches = c >= 'A' && c <= 'Z'; break;
        case 'a': matches = c >= 'a' && c <= 'z'; break;
        case '9': matches = c >= '0' && c <= '9'; break;
        case 'd': matches = c == ' ' || (c >= '0' && c <= '3'); break;
        default: matches = c == shape[i]; break;
        }
    }
    EXPECT_TRUE(matches) << banner;
    // The store is still empty here, so reading the settings fails, and that is logged straight
    // after the banner. The trailing space stands where the message had its newline.
    EXPECT_EQ(messagelog[1], "error loading settings (maybe first time ran?  congratulation!) ");
}

// -1 in either coordinate means no stored position, while other negative values are real ones:
// -5,10 moves the frame, but -1,10 does not. The stored size is applied in both cases.
TEST_F(apptest, StoredPositionMovesTheFrameOnlyWhenBothAreSet) {
    const struct {
        const char *x, *y;
        bool moved;
    } cases[] = {{"-5", "10", true}, {"-1", "10", false}, {"10", "-1", false}, {"0", "0", true}};
    for (const auto &c : cases) {
        // desk outlives each app, so the calls recorded in the previous pass must go before the
        // next start.
        desk.moves.clear();
        desk.clientsizes.clear();
        store.keys[settingspath]["x"] = c.x;
        store.keys[settingspath]["y"] = c.y;
        store.keys[settingspath]["w"] = "512";
        store.keys[settingspath]["h"] = "300";
        ASSERT_TRUE(start(""));
        if (c.moved)
            EXPECT_EQ(desk.moves, (std::vector<std::pair<int, int>>{{atoi(c.x), atoi(c.y)}}));
        else
            EXPECT_TRUE(desk.moves.empty()) << c.x << " " << c.y;
        EXPECT_EQ(desk.clientsizes, (std::vector<std::pair<int, int>>{{512, 300}}));
        app->ExitInstance();
        app.reset();
    }
}

TEST_F(apptest, BlitterSettingChoosesTheKindAndAnOddOneBecomesGdi) {
    // 257 comes out as 1, its low byte (257 - 256), while 7 is still no known kind after that and
    // falls back to 0. The corrected value is also what ends up in the store.
    const struct {
        const char *stored;
        int kind;
        const char *saved;
    } cases[] = {{"0", 0, "0"}, {"1", 1, "1"}, {"7", 0, "0"}, {"257", 1, "1"}};
    for (const auto &c : cases) {
        store.keys[settingspath]["blitter"] = c.stored;
        make();
        EXPECT_EQ(madebyui.blitterkinds, std::vector<int>{c.kind}) << c.stored;
        app.reset();
        EXPECT_EQ(store.value(settingspath, "blitter"), c.saved) << c.stored;
    }
}

TEST_F(apptest, BlitterThatFailsToInitEndsStartUp) {
    make();
    // The blitter already exists after make but is initialised only in InitInstance, so its result
    // can still be changed here.
    madebyui.blitter->initresult = 0;
    EXPECT_FALSE(app->InitInstance(""));
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, "error initing blitter");
    EXPECT_EQ(desk.boxes[0].caption, "error");
    EXPECT_EQ(desk.boxes[0].flags, (unsigned)mb_iconerror);
}

TEST_F(apptest, HelpShowsUsageAndEndsBeforeAnythingLoads) {
    writebtime();
    for (const char *line : {"-romset btime -h", "-help", "-?"}) {
        // A fresh desktop drops the last pass's box, but also the directory from SetUp, which is
        // why that is set again. The first line names a set that is really there, so nothing
        // loaded means that help won.
        desk = fakedesktop();
        desk.currentdir = roms.path();
        EXPECT_FALSE(start(line)) << line;
        ASSERT_EQ(desk.boxes.size(), 1u);
        EXPECT_EQ(desk.boxes[0].text,
                  "-roms pathname = load roms from this dir\n-romset name   = specify romset "
                  "(only btime is supported now)\n");
        EXPECT_EQ(desk.boxes[0].caption, "usage");
        EXPECT_EQ(desk.boxes[0].flags, (unsigned)mb_ok);
        EXPECT_FALSE(desk.framecreated);
        EXPECT_FALSE(emuloaded);
        app->ExitInstance();
        app.reset();
    }
}

TEST_F(apptest, TooManyWordsWarnAndTheFirst63AreUsed) {
    writebtime();
    std::string line = "-romset btime";
    // Two words and 61 fillers make 63, so the second -romset is word 64 and is cut off. Had it
    // been used, "missing" would have replaced btime and no set would have loaded.
    for (int i = 0; i < 61; i++)
        line += " filler";
    line += " -romset missing";
    ASSERT_TRUE(start(line.c_str()));
    ASSERT_FALSE(desk.boxes.empty());
    EXPECT_EQ(desk.boxes[0].text, "too many command line parameters, what are you doing?");
    EXPECT_EQ(desk.boxes[0].caption, "warning");
    EXPECT_EQ(desk.boxes[0].flags, (unsigned)mb_ok);
    // The program's own path takes slot 0, so 63 words give a count of 64.
    EXPECT_EQ(app->m_host->m_argc, 64);
    EXPECT_STREQ(app->m_host->m_argv[63], "filler"); // word 64 was the second -romset
    EXPECT_EQ(desk.boxes.size(), 1u);
    EXPECT_TRUE(emuloaded);
    app->ExitInstance();
    // ExitInstance must clear every slot, used or not; the check comes before app.reset because it
    // reads the app.
    for (char *arg : app->m_host->m_argv)
        EXPECT_EQ(arg, nullptr);
}

TEST_F(apptest, RomsetInTheCurrentDirectoryLoadsAndStarts) {
    writebtime();
    ASSERT_TRUE(start("-romset btime"));
    EXPECT_TRUE(emuloaded);
    EXPECT_TRUE(app->m_running);
    EXPECT_EQ(sessionmenu(desk), "-EEEEE");
    EXPECT_STREQ(app->m_romsetname, "btime");
    EXPECT_EQ(mainmem[0xC000], 0x10);
}

TEST_F(apptest, UnknownRomsetKeepsRunningWithNothingLoaded) {
    // A set that fails to load is reported in a box, but start-up itself still succeeds.
    ASSERT_TRUE(start("-romset nosuchset"));
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, "invalid rom set name");
    EXPECT_EQ(desk.title(), "vemra");
    EXPECT_EQ(sessionmenu(desk), "------");
}

TEST_F(apptest, TeardownShutsTheBlitterSavesAndClosesTheSession) {
    writebtime();
    ASSERT_TRUE(start("-romset btime"));
    // Both windows are opened so that teardown has to deal with them as well as with the loaded
    // set.
    app->oncommand(id_view_messages);
    app->oncommand(id_view_debugger);
    bool deleted = false;
    fakeblitter *b = madebyui.blitter;
    // The flag lives in the test because the blitter is gone by the time it is checked.
    b->deleted = &deleted;
    app->ExitInstance();
    app.reset();
    EXPECT_TRUE(deleted);
    EXPECT_EQ(store.value(settingspath, "w"), "256");
    // 63 is 0x3F, the set's default for the first DIP bank, saved though nobody changed it.
    EXPECT_EQ(store.value(dipspath, "btime_dip1"), "63");
    EXPECT_FALSE(emuloaded);
    EXPECT_EQ(mainmem, nullptr);
    EXPECT_EQ(logsink, nullptr);
    EXPECT_EQ(theapp, nullptr);
    EXPECT_EQ(store.openhandles, 0);
}

TEST_F(apptest, MessagesWindowFollowsTheLogWhileOpen) {
    ASSERT_TRUE(start(""));
    app->oncommand(id_view_messages);
    ASSERT_TRUE(madebyui.messages);
    EXPECT_EQ(app->m_messages, madebyui.messages);
    EXPECT_TRUE(desk.ischecked(id_view_messages));
    logmsg("seen\n");
    // Only what is logged after the window opens arrives here; the start-up entries are not among
    // its lines.
    EXPECT_EQ(madebyui.messages->lines, std::vector<std::string>{"seen "});

    app->oncommand(id_view_messages);
    EXPECT_EQ(app->m_messages, nullptr);
    EXPECT_FALSE(desk.ischecked(id_view_messages));
    EXPECT_EQ(logsink, nullptr);
    logmsg("after\n"); // must not reach the deleted window
    EXPECT_EQ(messagelog.back(), "after ");
}

TEST_F(apptest, DebuggerStopsEmulationAndOwnsFourCommandsWhileOpen) {
    writebtime();
    ASSERT_TRUE(start("-romset btime"));
    ASSERT_TRUE(app->m_running);

    app->oncommand(id_view_debugger);
    ASSERT_TRUE(madebyui.debugger);
    EXPECT_FALSE(app->m_running);
    EXPECT_TRUE(desk.ischecked(id_view_debugger));
    // The first four commands, start to hard reset, go gray while the debugger is open; the last
    // two stay enabled.
    EXPECT_EQ(sessionmenu(desk), "----EE");
    EXPECT_EQ(desk.title(), "vemra - btime");

    // The command is sent directly, so it runs although its menu item is gray, and the debugger
    // must then redraw once.
    app->oncommand(id_emu_reset);
    EXPECT_EQ(madebyui.debugger->refreshes, 1);

    app->oncommand(id_view_debugger);
    EXPECT_EQ(app->m_debugger, nullptr);
    EXPECT_FALSE(desk.ischecked(id_view_debugger));
    EXPECT_EQ(sessionmenu(desk), "E-EEEE"); // stopped: stop stays gray
    EXPECT_FALSE(app->m_running);
}

// Closed after "&close": start and reset have no machine to run, but hard
// reset loads the last set again; without a set name all stay gray.
TEST_F(apptest, DebuggerClosedAfterTheSetWasClosedOffersHardResetOfTheLastSet) {
    writebtime();
    struct {
        const char *cmdline, *menu;
    } cases[] = {{"-romset btime", "---E--"}, {"", "------"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cmdline);
        ASSERT_TRUE(start(c.cmdline));
        app->oncommand(id_view_debugger);
        app->oncommand(id_file_close);
        // The same command closes the debugger again, and that is when the menu has to be worked
        // out without a loaded set.
        app->oncommand(id_view_debugger);
        EXPECT_EQ(sessionmenu(desk), c.menu);
        app->ExitInstance();
        app.reset();
    }

    // The loop checked only the menu; this run shows that the hard reset it offers works, and that
    // it also starts emulation, which the debugger had stopped.
    ASSERT_TRUE(start("-romset btime"));
    app->oncommand(id_view_debugger);
    app->oncommand(id_file_close);
    app->oncommand(id_view_debugger);
    app->oncommand(id_emu_hardreset);
    EXPECT_TRUE(emuloaded);
    EXPECT_TRUE(app->m_running);
    EXPECT_EQ(sessionmenu(desk), "-EEEEE");
    EXPECT_EQ(desk.title(), "vemra - btime");
}

TEST_F(apptest, WindowSizeAndSaveCommands) {
    ASSERT_TRUE(start(""));
    // Start-up has already set a size of 256 by 256, which would otherwise head the list compared
    // below.
    desk.clientsizes.clear();
    for (unsigned id : {id_window_1x, id_window_2x, id_window_3x, id_window_4x})
        app->oncommand(id);
    EXPECT_EQ(desk.clientsizes,
              (std::vector<std::pair<int, int>>{{256, 256}, {512, 512}, {768, 768}, {1024, 1024}}));

    // Changed in memory only, so the stored "1" must come from the save command and not from
    // teardown.
    settings::framelimit = 1;
    app->oncommand(id_file_savesettings);
    EXPECT_EQ(store.value(settingspath, "framelimit"), "1");
    EXPECT_EQ(messagelog.back(), "settings saved ");
}

} // namespace
