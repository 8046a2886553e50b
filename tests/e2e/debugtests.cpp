// The debugger's tools on the test romset (testroms/main.s): where its
// breakpoints and watchpoints stop, stepping over and out of its routines
// and interrupts, the memory window's edits, and the labels its build writes.
//
// From the source: the coin NMI of the key script's frame is raised at line
// 240, when the scheduler samples the keys, and taken at the start of the
// main CPU's slice of that line; waitvblank returns as IN3's bit 7 falls,
// which is at line 240 too, so mainloop starts each frame there.
#include <cstring>
#include <filesystem>

#include <zlib.h>

#include "debug/debugger.h"
#include "debug/debugtools.h"
#include "host/internal.h"
#include "host/log.h"
#include "tests/e2e/e2e.h"

namespace {

// F1 is never down; its Nth query raises a coin NMI on the CPU being run,
// as a coin that arrives in the middle of a command.
class nmidesktop : public headlessdesktop {
  public:
    nmidesktop() : headlessdesktop(nullptr) {}
    int nmiat = -1;
    int queries = 0;
    int keystate(int vkey) override {
        if (vkey == vk_f1 && ++queries == nmiat) cpunmi();
        return 0;
    }
};

class debugrun : public ::testing::Test {
  protected:
    std::unique_ptr<machinerun> run;
    labelset &labels = debugtools.labels;

    void SetUp() override { fresh(); }
    void TearDown() override {
        releasebreakpoints(debugtools);
        stoptrace(debugtools);
        debugtools = debugsession();
    }
    // A new machine from its reset, with the labels of the build and no list.
    void fresh() {
        releasebreakpoints(debugtools);
        run.reset();
        debugtools = debugsession();
        std::string error;
        ASSERT_TRUE(loadlabelfile(romsdir() + "/btime.lbl", &labels, &error)) << error;
        run = std::make_unique<machinerun>();
        ASSERT_TRUE(run->start("btime", "coina@110,coina@112"));
        debugtools.frame = &run->app->m_framecount;
        debugtools.line = &run->app->m_scanline;
    }

    uint16_t at(const char *name) {
        uint16_t a = 0;
        std::string error;
        EXPECT_TRUE(parseaddress(name, labels, &a, &error)) << error;
        return a;
    }
    void add(const char *text) {
        breakpoint b;
        std::string error;
        ASSERT_TRUE(parsebreakpoint(text, labels, &b, &error)) << text << ": " << error;
        debugtools.list.push_back(b);
        applybreakpoints(debugtools, &maincpu, &soundcpu);
    }
    // Runs frames until a stop; the frame and line it came in.
    bool runtostop(uint32_t limit, uint32_t *frame, uint16_t *line) {
        while (run->app->m_framecount < limit) {
            run->desk.frame = run->app->m_framecount;
            run->app->runframe();
            if (!run->app->m_running) {
                *frame = run->app->m_framecount;
                *line = run->app->m_scanline;
                return true;
            }
        }
        return false;
    }
    // The debugger's runs go on over frames by themselves, with the keys of
    // the machine's own frame; coin A moves off F1, which ends a run.
    void rekey(const char *keys) {
        keyscript script;
        std::string error;
        ASSERT_EQ(parsekeyscript(keys, &script, &error), 0) << error;
        run->app->coina = 0x43;
        run->desk.setkeys(script, run->app->keys());
        run->desk.framefrom = &run->app->m_framecount;
    }
    void bind(debugger &d) {
        setmachine(d, &maincpu, &soundcpu, currentromset);
        d.currentcpu = 0;
        nmidesktop quiet;
        selectview(d, quiet);
    }
};

TEST_F(debugrun, BreakpointsAndWatchpointsStopAtTheInstructionsFramesAndLinesOfTheSource) {
    struct stopcase {
        const char *breakpoint;
        std::string message; // the messages window's line, or a part of it
        uint16_t pc;         // where the stop leaves pc
        uint32_t frame;      // 0: not checked
        uint16_t line;
    };
    const uint16_t nmi = at("nmi"), waitvblank = at("waitvblank");
    char text[64];
    // nmi: pha, inc nmicount, sed, lda credits, clc, adc #1 take 9 bytes to
    // "sta credits"; reset's clearing loop wrote credits first.
    snprintf(text, sizeof text, "write of 01 to 0012 at %04X", nmi + 9);
    const std::string coinwrite = text;
    // waitvblank: ldx #0, ldy #0, then "bit IN3" at @blank; the first read
    // of IN3 is the vertical blank test at the end of reset's self-tests.
    snprintf(text, sizeof text, " from 4003 at %04X", waitvblank + 4);
    const std::string vblankread = text;
    const stopcase cases[] = {
        {"main exec nmi", "break at F000", nmi, 110, 240},
        {"main write credits count 2", coinwrite, uint16_t(nmi + 11), 110, 240},
        {"main exec mainloop+3", "break at D003", 0xD003, 0, 240},
        {"main read $4003", vblankread, uint16_t(waitvblank + 7), 0, 0},
    };
    for (const stopcase &c : cases) {
        SCOPED_TRACE(c.breakpoint);
        fresh();
        add(c.breakpoint);
        uint32_t frame = 0;
        uint16_t line = 0;
        ASSERT_TRUE(runtostop(400, &frame, &line));
        EXPECT_EQ(maincpu.pc, c.pc);
        if (c.frame) {
            EXPECT_EQ(frame, c.frame);
        }
        if (c.line) {
            EXPECT_EQ(line, c.line);
        }
        EXPECT_NE(messagelog.back().find(c.message), std::string::npos) << messagelog.back();
        EXPECT_EQ(debugtools.reason, messagelog.back());
    }

    // Started again after a stop at nmi, the run passes it and the next
    // coin stops there again.
    fresh();
    add("main exec nmi");
    uint32_t frame = 0;
    uint16_t line = 0;
    ASSERT_TRUE(runtostop(400, &frame, &line));
    ASSERT_EQ(frame, 110u);
    run->app->startemu();
    ASSERT_TRUE(runtostop(400, &frame, &line));
    EXPECT_EQ(frame, 112u);
    EXPECT_EQ(line, 240);
    EXPECT_EQ(maincpu.pc, nmi);
    EXPECT_EQ(debugtools.list[0].hits, 2u);
}

TEST_F(debugrun, AConditionalBreakpointWithAHitCountStopsOnItsNthHoldingHit) {
    // Just after "jsr waitvblank", before the round counts itself.
    add("main exec mainloop+3");
    uint32_t first = 0;
    uint16_t line = 0;
    ASSERT_TRUE(runtostop(400, &first, &line));
    const uint16_t framevar = at("frame");
    ASSERT_EQ(mainmem[framevar], 0) << "the first round of the frame loop";

    // frame counts the rounds before this one: it holds for 3, 4, 5...
    debugtools.list.clear();
    add("main exec mainloop+3 if [frame] >= 3 count 2");
    run->app->startemu();
    uint32_t frame = 0;
    ASSERT_TRUE(runtostop(400, &frame, &line));
    EXPECT_EQ(maincpu.pc, at("mainloop") + 3);
    EXPECT_EQ(mainmem[framevar], 4);
    EXPECT_EQ(frame, first + 4);
    EXPECT_EQ(line, 240);
    EXPECT_EQ(debugtools.list[0].hits, 2u);
    EXPECT_EQ(messagelog.back(), "break at D003");
}

TEST_F(debugrun, StepOverAndOutRunTheWholeMachineAcrossJsrRtsRtiAndCoinNmis) {
    // Coins at frames 110 and 112 (the fixture's script): the NMI comes at
    // line 240, when mainloop has just begun its round.
    add("main exec mainloop");
    uint32_t frame = 0;
    uint16_t line = 0;
    ASSERT_TRUE(runtostop(400, &frame, &line));
    ASSERT_LT(frame, 100u);
    debugtools.list.clear();
    applybreakpoints(debugtools, &maincpu, &soundcpu);
    run->app->stopemu();
    rekey("coina@110,coina@112");
    debugger d;
    bind(d);
    CVemraApp &app = *run->app;
    const uint16_t mainloop = at("mainloop"), actions = at("actions");
    const uint16_t nmicount = at("nmicount");
    ASSERT_EQ(maincpu.pc, mainloop);
    // mainloop: jsr waitvblank (3 bytes), inc frame, bne, inc frame+1 (2
    // each), jsr readinputs, jsr actions, ...; readinputs ends in the RTS
    // just before actions.
    struct stepcase {
        const char *what;
        bool (*command)(debugger &, CVemraApp &);
        uint16_t from;    // run to first
        uint32_t inframe; // and in this frame (0: any)
        uint16_t pc;      // where it ends
        int stack;        // s after, less s before
        int nmis;         // NMIs taken meanwhile
        int pictures;     // pictures drawn meanwhile
    };
    const stepcase cases[] = {
        {"over jsr waitvblank: polling up to the picture", stepovercommand, mainloop, 0,
         uint16_t(mainloop + 3), 0, 0, 1},
        {"over jsr waitvblank, a coin's NMI in it", stepovercommand, mainloop, 109,
         uint16_t(mainloop + 3), 0, 1, 1},
        {"over jsr readinputs", stepovercommand, uint16_t(mainloop + 9), 0, uint16_t(mainloop + 12),
         0, 0, 0},
        {"over the RTS of readinputs", stepovercommand, uint16_t(actions - 1), 0,
         uint16_t(mainloop + 12), 2, 0, 0},
        {"out of actions", stepoutcommand, actions, 0, uint16_t(mainloop + 15), 2, 0, 0},
    };
    for (const stepcase &c : cases) {
        SCOPED_TRACE(c.what);
        while (c.inframe && app.m_framecount < c.inframe)
            ASSERT_TRUE(runtocommand(d, uint16_t(mainloop + 3), app));
        if (maincpu.pc != c.from) {
            ASSERT_TRUE(runtocommand(d, c.from, app));
        }
        ASSERT_EQ(maincpu.pc, c.from);
        const uint8_t s0 = maincpu.s;
        const uint8_t nmis0 = mainmem[nmicount];
        const uint32_t blits0 = run->blitter().blits;
        const uint32_t sound0 = soundcpu.cycles;
        ASSERT_TRUE(c.command(d, app));
        EXPECT_EQ(maincpu.pc, c.pc);
        EXPECT_EQ(int(uint8_t(maincpu.s - s0)), c.stack);
        EXPECT_EQ(mainmem[nmicount] - nmis0, c.nmis);
        EXPECT_EQ(int(run->blitter().blits - blits0), c.pictures);
        if (c.pictures) {
            EXPECT_GT(soundcpu.cycles, sound0 + 7000) << "the sound CPU ran beside it";
        }
        EXPECT_EQ(d.m_viewaddr, maincpu.pc);
        EXPECT_EQ(d.currentcpu, 0);
    }

    // Out of the NMI handler: its RTI goes back to where the NMI came.
    ASSERT_TRUE(runtocommand(d, mainloop, app));
    const uint8_t s0 = maincpu.s;
    selectcpu(&maincpu);
    cpunmi();
    d.m_stepcount = "1";
    headlessdesktop quiet(nullptr);
    ASSERT_TRUE(stepcommand(d, quiet)); // the NMI's service alone uses the step's cycle
    ASSERT_EQ(maincpu.pc, at("nmi"));
    ASSERT_EQ(uint8_t(s0 - maincpu.s), 3);
    ASSERT_TRUE(stepoutcommand(d, app));
    EXPECT_EQ(maincpu.pc, mainloop);
    EXPECT_EQ(maincpu.s, s0);
}

TEST_F(debugrun, AStepOverWaitsForTheNextInputSampleOfTheRunningBoard) {
    // right1 held in frame 130 only: mainloop's round begins a few lines
    // into a frame, and its jsr waitvblank waits for the sample of line 240.
    fresh();
    ASSERT_TRUE(run->runto(130));
    run->app->stopemu();
    debugtools.list.clear();
    rekey("right1@130");
    debugger d;
    bind(d);
    const uint16_t mainloop = at("mainloop");
    ASSERT_TRUE(runtocommand(d, mainloop, *run->app));
    ASSERT_EQ(run->app->m_framecount, 130u);
    EXPECT_EQ(port0 & 1, 1) << "right not held yet";
    ASSERT_TRUE(stepovercommand(d, *run->app));
    EXPECT_EQ(maincpu.pc, mainloop + 3);
    EXPECT_EQ(run->app->m_scanline, 240);
    EXPECT_EQ(port0 & 1, 0) << "the new sample has right held";
    // The next round's step over runs to the next frame's sample.
    ASSERT_TRUE(runtocommand(d, mainloop, *run->app));
    ASSERT_TRUE(stepovercommand(d, *run->app));
    EXPECT_EQ(run->app->m_framecount, 131u);
    EXPECT_EQ(port0 & 1, 1) << "right let go";
}

// A machine stopped at a breakpoint every frame, a data watch and a stop of
// the sound CPU, and started again each time, ends on the state of one
// that never stopped.
TEST_F(debugrun, ARunStoppedEveryFrameEndsOnTheStateOfTheUninterruptedRun) {
    const char *keys = "coina@40,start1@60,right1@70-120,button1@150,start2@200,coinb@250";
    const uint32_t frames = 300;
    struct machine {
        uint32_t crc;
        std::vector<uint8_t> main, sound;
        uint32_t maincycles, soundcycles;
        uint16_t mainpc, soundpc;
    };
    auto state = [&] {
        machine m;
        const auto &fb = run->blitter().framebuffer;
        m.crc = uint32_t(crc32(0, fb.data(), uInt(fb.size())));
        m.main.assign(mainmem, mainmem + 0x2000);
        m.sound.assign(soundmem, soundmem + 0x400);
        m.maincycles = maincpu.cycles;
        m.soundcycles = soundcpu.cycles;
        m.mainpc = maincpu.pc;
        m.soundpc = soundcpu.pc;
        return m;
    };
    releasebreakpoints(debugtools);
    run.reset();
    debugtools = debugsession();
    run = std::make_unique<machinerun>();
    ASSERT_TRUE(run->start("btime", keys));
    ASSERT_TRUE(run->runto(frames));
    const machine plain = state();

    // The sound CPU's answer to a new latch byte: "sta last" after the poll.
    labelset sound;
    std::string error;
    ASSERT_TRUE(loadlabelfile(romsdir() + "/btime.sound.lbl", &sound, &error)) << error;
    char soundentry[64];
    snprintf(soundentry, sizeof soundentry, "sound write $%04X", sound.byname.at("last"));
    const char *entries[] = {"main exec mainloop+3", "main write credits", soundentry};
    for (int session = 0; session < 2; session++) {
        SCOPED_TRACE(session ? "the debugger's run and frame" : "start after each stop");
        fresh();
        run.reset();
        debugtools = debugsession();
        ASSERT_TRUE(loadlabelfile(romsdir() + "/btime.lbl", &labels, &error)) << error;
        run = std::make_unique<machinerun>();
        ASSERT_TRUE(run->start("btime", keys));
        rekey(keys);
        for (const char *e : entries) {
            breakpoint b;
            ASSERT_TRUE(parsebreakpoint(e, e == soundentry ? sound : labels, &b, &error)) << error;
            debugtools.list.push_back(b);
        }
        applybreakpoints(debugtools, &maincpu, &soundcpu);
        CVemraApp &app = *run->app;
        int stops = 0, soundstops = 0;
        debugger d;
        if (session) {
            app.stopemu();
            bind(d);
        }
        while (app.m_framecount < frames) {
            if (session == 0) {
                app.runframe();
                if (!app.m_running) {
                    stops++;
                    soundstops += debugtools.stoppedcpu == 1;
                    app.startemu();
                }
            } else {
                // The last frame by frame, so that the run ends at its end.
                uint32_t before = app.m_framecount;
                ASSERT_TRUE(app.m_framecount + 1 < frames ? continuecommand(d, app)
                                                          : framecommand(d, app));
                if (app.m_framecount == before || app.m_scanline || app.m_host->m_slicecpu ||
                    app.m_host->m_sliceused) {
                    stops++;
                    soundstops += debugtools.stoppedcpu == 1;
                }
            }
        }
        ASSERT_EQ(app.m_scanline, 0);
        ASSERT_EQ(app.m_host->m_sliceused, 0u);
        EXPECT_GE(stops, 200) << "mainloop+3 from the end of the self-tests on";
        EXPECT_GT(soundstops, 3);
        const machine stopped = state();
        EXPECT_EQ(stopped.crc, plain.crc);
        EXPECT_EQ(stopped.main, plain.main);
        EXPECT_EQ(stopped.sound, plain.sound);
        EXPECT_EQ(stopped.maincycles, plain.maincycles);
        EXPECT_EQ(stopped.soundcycles, plain.soundcycles);
        EXPECT_EQ(stopped.mainpc, plain.mainpc);
        EXPECT_EQ(stopped.soundpc, plain.soundpc);
    }
}

TEST_F(debugrun, ANewLoadOfTheSetTakesTheListIntoItsNewTables) {
    debugtools.setname = "btime";
    add("main exec nmi");
    std::string dir = romsdir();
    run->app->loadandstart(dir.c_str(), "btime"); // as a hard reset does
    ASSERT_FALSE(debugattached(&maincpu)) << "the load put the board's own tables back";
    followset(debugtools, *run->app);
    EXPECT_TRUE(debugattached(&maincpu));
    EXPECT_FALSE(debugattached(&soundcpu)) << "the sound CPU has nothing to check";
    uint32_t frame = 0;
    uint16_t line = 0;
    ASSERT_TRUE(runtostop(400, &frame, &line));
    EXPECT_EQ(maincpu.pc, at("nmi"));
}

// The stored list of a set is in force from its load on, with no window
// opened, when the front end hands the load to followset.
TEST(debuglist, TheStoredListOfTheSetStopsTheRunFromItsLoadOn) {
    char dir[] = "/tmp/vemra-list-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    debugtools = debugsession();
    std::string path = breakpointpath(dir, "btime"), error;
    breakpoint b;
    ASSERT_TRUE(parsebreakpoint("main exec $F000", labelset(), &b, &error));
    debugtools.list.push_back(b);
    ASSERT_TRUE(savebreakpoints(debugtools, path, &error)) << error;
    debugtools = debugsession();
    {
        headlessdesktop desk(nullptr);
        fakeregistry store;
        uifactory ui = headlessui();
        ui.setloaded = [](CVemraApp &app) { followset(debugtools, app); };
        CVemraApp app(desk, store, ui);
        app.m_datahome = dir;
        keyscript script;
        ASSERT_EQ(parsekeyscript("coina@20", &script, &error), 0) << error;
        desk.setkeys(script, app.keys());
        ASSERT_TRUE(app.InitInstance(""));
        app.loadandstart(romsdir().c_str(), "btime");
        ASSERT_TRUE(emuloaded && app.m_running);
        EXPECT_TRUE(debugattached(&maincpu));
        EXPECT_EQ(labelat(debugtools.labels, 0xF000), "nmi") << "the build's labels too";
        for (uint32_t f = 0; f < 100 && app.m_running; f++) {
            desk.frame = app.m_framecount;
            app.runframe();
        }
        EXPECT_FALSE(app.m_running);
        EXPECT_EQ(app.m_framecount, 20u);
        EXPECT_EQ(maincpu.pc, 0xF000);
        EXPECT_EQ(messagelog.back(), "break at F000");
        releasebreakpoints(debugtools);
        app.ExitInstance();
    }
    debugtools = debugsession();
    std::filesystem::remove_all(dir);
}

TEST_F(debugrun, AnEditInTheMemoryWindowChangesThePicture) {
    ASSERT_TRUE(run->runto(150));
    run->app->stopemu();
    std::vector<memspace> spaces = memspaces();
    const memspace *palette = nullptr, *video = nullptr;
    for (const memspace &s : spaces) {
        if (s.name == "palette") palette = &s;
        if (s.name == "video RAM") video = &s;
    }
    ASSERT_TRUE(palette && video);

    // The colour of the screen's first pixel, through the board's palette write.
    memblitter &b = run->blitter();
    const uint8_t index = b.framebuffer[0];
    const uint32_t before = b.picture().data()[0];
    uint32_t was = shownpalette[index];
    ASSERT_TRUE(memviewpoke(*palette, index, 0x00)); // the complement of white
    EXPECT_NE(shownpalette[index], was);
    EXPECT_EQ(memviewpeek(*palette, index), 0xFF) << "palette RAM keeps the complement";

    // A cell of video RAM: a character the program never writes there.
    const int cell = 31 * 32 + 31;
    memview v;
    v.space = *video;
    v.first = 0x3F0;
    v.rows = 1;
    refreshmemview(v);
    ASSERT_TRUE(memviewpoke(*video, cell, 'X'));
    refreshmemview(v);
    EXPECT_TRUE(v.changed[15]);
    EXPECT_EQ(v.bytes[15], 'X');
    EXPECT_EQ(mainmem[0x1000 + cell], 'X');

    run->app->startemu();
    ASSERT_TRUE(run->runto(152));
    EXPECT_NE(b.picture().data()[0], before);
    EXPECT_EQ(cellcode(31, 31) & 0xFF, unsigned('X'));
}

TEST_F(debugrun, TheBuildsLabelsShowInTheListingAndServeAsAddresses) {
    debugger d;
    bind(d);
    cpureset();
    d.m_viewaddr = maincpu.pc;
    buildview(d);
    ASSERT_EQ(maincpu.pc, at("reset"));
    ASSERT_FALSE(d.m_lines.empty());
    // A view at pc starts a few instructions above it.
    ASSERT_EQ(d.m_selected, contextlines + 1);
    EXPECT_EQ(d.m_lines[contextlines], "reset:");
    EXPECT_EQ(d.m_lines[contextlines + 1].substr(0, 9), "C000:\t78\t");
    // setpalette follows reset's code: its line comes before its first instruction.
    d.m_viewaddr = at("setpalette");
    buildview(d);
    EXPECT_EQ(d.m_lines[0], "setpalette:");
    EXPECT_EQ(d.m_lineaddrs[0], d.m_lineaddrs[1]);
    // A name as long as a line is cut.
    std::string error;
    ASSERT_TRUE(parselabels("al 00D003 .averyveryveryveryverylonglabelname\n", &labels, &error));
    d.m_viewaddr = 0xD000;
    buildview(d);
    EXPECT_EQ(d.m_lines[0], "mainloop:");
    EXPECT_EQ(d.m_lines[1].substr(d.m_lines[1].rfind('\t')), "\twaitvblank") << d.m_lines[1];
    EXPECT_EQ(d.m_lines[2], "averyveryveryveryverylo~:");
    EXPECT_EQ(d.m_lines[3].substr(d.m_lines[3].rfind('\t')), "\tframe") << d.m_lines[3];
    labels.byaddress.erase(0xD003);
    // A branch shows its target: a local label as the source writes it.
    d.m_viewaddr = at("waitvblank");
    buildview(d);
    char target[32];
    snprintf(target, sizeof target, "\tBMI\t@visible ($%04X)", at("waitvblank@visible"));
    bool shown = false;
    for (const std::string &line : d.m_lines)
        shown |= line.find(target) != std::string::npos;
    EXPECT_TRUE(shown) << target;
    d.m_viewaddr = at("reset");
    EXPECT_EQ(int(d.m_lines.size()), int(listinglines));

    struct addresscase {
        const char *text;
        int address; // -1: refused
    };
    const addresscase cases[] = {
        {"mainloop", 0xD000},
        {".reset", 0xC000},
        {"nmi+9", at("nmi") + 9},
        {"$FFFA", 0xFFFA},
        {"0x10", 16},
        {"4003", 4003},
        {"credits", 0x12},
        {"nosuchlabel", -1},
        {"$10000", -1},
        {"reset-1", 0xBFFF},
        {"", -1},
    };
    for (const addresscase &c : cases) {
        uint16_t a = 0;
        std::string error;
        bool ok = parseaddress(c.text, labels, &a, &error);
        EXPECT_EQ(ok, c.address >= 0) << c.text << ": " << error;
        if (ok) {
            EXPECT_EQ(a, c.address) << c.text;
        }
        if (!ok) {
            EXPECT_FALSE(error.empty());
        }
    }
    // The jump and break fields take labels too; an unknown one changes nothing.
    d.m_jumpaddr = "mainloop+3";
    ASSERT_TRUE(jumpcommand(d));
    EXPECT_EQ(d.m_viewaddr, 0xD003);
    d.m_jumpaddr = "$c000";
    ASSERT_TRUE(jumpcommand(d));
    EXPECT_EQ(d.m_viewaddr, 0xC000);
    d.m_jumpaddr = "nosuchlabel";
    EXPECT_FALSE(jumpcommand(d));
    EXPECT_EQ(d.m_viewaddr, 0xC000);
    EXPECT_EQ(d.m_note, "\"nosuchlabel\" is no address or label");
    nmidesktop desk;
    d.m_breakaddr = "setpalette";
    ASSERT_TRUE(breakcommand(d, desk));
    EXPECT_EQ(maincpu.pc, at("setpalette"));
    d.m_viewaddr = at("reset");

    // A breakpoint typed with a label is marked on its line.
    breakpoint b;
    ASSERT_TRUE(parsebreakpoint("main exec reset", labels, &b, &error)) << error;
    debugtools.list.push_back(b);
    buildview(d);
    EXPECT_TRUE(d.m_marks[1]);
    EXPECT_FALSE(d.m_marks[2]);
}

TEST_F(debugrun, TheTraceWritesEveryInstructionWithItsFrameAndLine) {
    char path[] = "/tmp/vemra-trace-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    std::string error;
    ASSERT_TRUE(starttrace(debugtools, path, 1, 500, &error)) << error;
    applybreakpoints(debugtools, &maincpu, &soundcpu);
    ASSERT_TRUE(run->runto(run->app->m_framecount + 1));
    EXPECT_EQ(debugtools.trace, nullptr) << "500 lines and it ended";
    FILE *f = fopen(path, "r");
    ASSERT_NE(f, nullptr);
    char line[256];
    int n = 0;
    std::string first;
    while (fgets(line, sizeof line, f)) {
        if (!n) first = line;
        n++;
    }
    fclose(f);
    remove(path);
    EXPECT_EQ(n, 500);
    EXPECT_EQ(first.substr(0, 20), "C000  78        SEI ");
    EXPECT_NE(first.find("A:00 X:00 Y:00 S:FF P:24  CYC:0  F:0 L:0"), std::string::npos) << first;
}

} // namespace
