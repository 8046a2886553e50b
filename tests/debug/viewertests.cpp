// The debugger's viewers on the test romset (testroms/main.s): every
// character, sprite and background tile the video viewer draws against the
// renderer's picture of the same cells, the sprite list against the
// program's sprite table, the call stack inside the coin NMI, a watch on the
// credit count, the step back through rewind's history, memory search and
// export.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "debug/callstack.h"
#include "debug/debugger.h"
#include "debug/debugtools.h"
#include "debug/memsearch.h"
#include "debug/stepback.h"
#include "debug/videoview.h"
#include "debug/watchlist.h"
#include "host/files.h"
#include "host/log.h"
#include "host/rewind.h"
#include "host/savestate.h"
#include "host/settings.h"
#include "tests/e2e/e2e.h"

namespace {

// The picture the renderer draws of the machine as it is now.
std::vector<uint8_t> rendered() {
    std::vector<uint8_t> picture(256 * 256);
    currentromset->render(picture.data());
    return picture;
}

// The first pixel where two pictures differ, as "row r column c: a, not b".
std::string firstdifference(const std::vector<uint8_t> &viewer,
                            const std::vector<uint8_t> &picture) {
    for (size_t i = 0; i < picture.size(); i++)
        if (viewer[i] != picture[i])
            return "buffer row " + std::to_string(i / 256) + " column " + std::to_string(i % 256) +
                   ": viewer " + std::to_string(viewer[i]) + ", picture " +
                   std::to_string(picture[i]);
    return "";
}

// The n x n block of a picture from a buffer position.
std::vector<uint8_t> block(const std::vector<uint8_t> &picture, int row, int column, int n) {
    std::vector<uint8_t> out;
    for (int r = 0; r < n; r++)
        for (int x = 0; x < n; x++)
            out.push_back(picture[size_t((row + r) * 256 + column + x)]);
    return out;
}

TEST(videoviewer, ThePartsTogetherAreThePictureInEveryStateOfTheBackgroundAndTheScreen) {
    // start1 steps the page offset, start2 the bank and then the background
    // off, the button flips the screen; each state drawn after it has taken.
    machinerun m;
    // The program reads its inputs from frame 63 on, when mainloop starts.
    ASSERT_TRUE(m.start("btime", "start1@110,start1@130,start1@150,start2@170,button1@190,"
                                 "start1@210,start2@230,start2@250,start1@270"));
    std::map<int, bool> seen; // the latches' states met
    for (uint32_t frame : {100u, 120u, 140u, 160u, 180u, 200u, 220u, 240u, 260u, 280u}) {
        SCOPED_TRACE("frame " + std::to_string(frame));
        ASSERT_TRUE(m.runto(frame));
        videolatches l = readvideolatches();
        seen[(l.bgctrl & 0x17) << 1 | (l.screenflip & 1)] = true;
        std::vector<uint8_t> viewer;
        composepicture(l, &viewer);
        std::vector<uint8_t> picture = rendered();
        EXPECT_EQ(firstdifference(viewer, picture), "");
    }
    EXPECT_EQ(seen.size(), 10u) << "each check met another state of the latches";
}

TEST(videoviewer, EveryCharacterSpriteAndTileIsTheRenderersOwn) {
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    ASSERT_TRUE(m.runto(20));
    m.app->stopemu();
    uint8_t image[256];
    // Background off: a character cell shows its pixels over 0. Cell 33 is
    // drawn at buffer row 8, column 240.
    currentromset->mainwrite(0x4004, 0x00);
    currentromset->mainwrite(0x4002, 0x00);
    for (unsigned i = 0; i < 8; i++)
        mainmem[0x1000 + 128 * i] = 0; // no sprites
    for (unsigned code = 0; code < charactercount; code++) {
        mainmem[0x1000 + 33] = uint8_t(code);
        mainmem[0x1400 + 33] = uint8_t(code >> 8);
        cellinfo c = cellat(33, readvideolatches());
        ASSERT_EQ(c.code, code);
        characterimage(code, image);
        std::vector<uint8_t> picture = rendered();
        ASSERT_EQ(block(picture, c.bufferrow, c.buffercolumn, 8),
                  std::vector<uint8_t>(image, image + 64))
            << "character " << code;
    }
    // Sprite 0 alone, at a place no cell's character covers, in each mirror.
    std::memset(mainmem + 0x1000, ' ', 0x400);
    std::memset(mainmem + 0x1400, 0, 0x400);
    for (unsigned flip = 0; flip < 2; flip++) {
        currentromset->mainwrite(0x4002, uint8_t(flip));
        for (unsigned code = 0; code < spritecount; code++) {
            unsigned flags = 1 | (code & 3) << 1;
            mainmem[0x1000] = uint8_t(flags);
            mainmem[0x1020] = uint8_t(code);
            mainmem[0x1040] = 0x70;
            mainmem[0x1060] = 0x80;
            spriteinfo s = spriteat(0, readvideolatches());
            spriteimage(code, s.mirror, image);
            std::vector<uint8_t> picture = rendered();
            // What the space character leaves is 0, so the block is the sprite's.
            ASSERT_EQ(block(picture, s.bufferrow, s.buffercolumn, 16),
                      std::vector<uint8_t>(image, image + 256))
                << "sprite " << code << " flags " << flags << " flip " << flip;
        }
    }
    mainmem[0x1000] = 0;
    // Every tile as tile 0 of the page the picture shows, on both banks.
    currentromset->mainwrite(0x4002, 0);
    for (unsigned bank : {0u, 4u}) {
        currentromset->mainwrite(0x4004, uint8_t(0x10 | bank));
        videolatches l = readvideolatches();
        backgroundinfo b = backgroundat(l);
        ASSERT_TRUE(b.on);
        for (unsigned tile = 0; tile < tilecount; tile++) {
            for (unsigned j = 0; j < 256; j++)
                bgmap[256 * b.page + j] = uint8_t(tile);
            tileimage(tile, image);
            std::vector<uint8_t> picture = rendered();
            // Tile 0 of the page lies where no character is drawn over it (a space).
            int row = 0, column = 0;
            tileplace(0, l, &row, &column);
            ASSERT_EQ(block(picture, row, column, 16), std::vector<uint8_t>(image, image + 256))
                << "tile " << tile << " bank " << bank;
        }
    }
}

// The constants and byte rows of the program's source, by name.
struct programsource {
    std::map<std::string, long> constants;
    std::map<std::string, std::vector<long>> rows;
};

long number(std::string word) {
    if (!word.empty() && word[0] == '$') return strtol(word.c_str() + 1, nullptr, 16);
    return strtol(word.c_str(), nullptr, 10);
}

programsource readsource() {
    programsource s;
    std::ifstream in(std::string(VEMRA_SOURCE_DIR) + "/testroms/main.s");
    std::string line, pendinglabel;
    while (std::getline(in, line)) {
        line = line.substr(0, line.find(';'));
        std::istringstream words(line);
        std::string first, second, third;
        words >> first >> second >> third;
        if (second == "=" && !third.empty()) s.constants[first] = number(third);
        if (!first.empty() && first.back() == ':' && second.empty()) {
            pendinglabel = first.substr(0, first.size() - 1);
            continue;
        }
        if (first == ".byte" && !pendinglabel.empty()) {
            std::string rest = line.substr(line.find(".byte") + 5), item;
            std::istringstream items(rest);
            while (std::getline(items, item, ','))
                s.rows[pendinglabel].push_back(number(item.substr(item.find_first_not_of(" \t"))));
        }
        pendinglabel.clear();
    }
    return s;
}

TEST(videoviewer, TheSpriteListIsTheProgramsSpriteTable) {
    programsource source = readsource();
    const std::vector<long> &flags = source.rows["arrowflags"], &cols = source.rows["arrowcols"];
    ASSERT_EQ(flags.size(), 4u);
    ASSERT_EQ(cols.size(), 4u);
    ASSERT_TRUE(source.constants.count("ARROW_ROW") && source.constants.count("SPR_ARROW") &&
                source.constants.count("SPR_PLAYER") && source.constants.count("PLAYER") &&
                source.constants.count("PLAYER_ROW") && source.constants.count("PLAYER_COL"));
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    ASSERT_TRUE(m.runto(100)); // past the self-tests: mainloop runs from frame 63
    videolatches l = readvideolatches();
    ASSERT_FALSE(l.flipped());
    const unsigned player = unsigned(source.constants["PLAYER"]);
    for (unsigned k = 0; k < 8; k++) {
        SCOPED_TRACE("sprite " + std::to_string(k));
        spriteinfo s = spriteat(k, l);
        EXPECT_EQ(s.address, 0x1000 + 128 * k);
        if (k < 4) {
            EXPECT_TRUE(s.on);
            EXPECT_EQ(s.flags, flags[k]);
            EXPECT_EQ(s.mirror, unsigned(flags[k] & 6));
            // The program's arrows: right, then turned left to right, upside
            // down, and both.
            const char *const shown[4] = {"--", "h-", "-v", "hv"};
            EXPECT_EQ(mirrortext(s.mirror), shown[k]);
            EXPECT_EQ(s.code, source.constants["SPR_ARROW"]);
            // The program places an arrow's top-left corner on the upright screen.
            EXPECT_EQ(s.row, source.constants["ARROW_ROW"]);
            EXPECT_EQ(s.column, cols[k]);
        } else if (k == player) {
            EXPECT_TRUE(s.on);
            EXPECT_EQ(s.code, source.constants["SPR_PLAYER"]);
            EXPECT_EQ(s.row, source.constants["PLAYER_ROW"]);
            EXPECT_EQ(s.column, source.constants["PLAYER_COL"]);
        } else {
            EXPECT_FALSE(s.on);
        }
    }
    // The list's line says the same.
    EXPECT_EQ(spritetext(spriteat(player, l)), "7  on   code C0  v C7 h B8  mirror --  at 184,40");
}

TEST(videoviewer, CellsAndColoursShowWhereTheirBytesLie) {
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    ASSERT_TRUE(m.runto(100));
    videolatches l = readvideolatches();
    struct cellcase {
        unsigned index;
        bool flip;
        bool drawn;
        int bufferrow, buffercolumn, row, column;
    };
    const cellcase cases[] = {
        {33, false, true, 8, 240, 1, 1},      {33, true, true, 240, 8, 30, 30},
        {0, false, false, 0, 248, 0, 0},      {1023, false, false, 248, 0, 31, 31},
        {64 + 5, false, true, 40, 232, 2, 5},
    };
    for (const cellcase &c : cases) {
        videolatches f = l;
        f.screenflip = c.flip;
        cellinfo cell = cellat(c.index, f);
        SCOPED_TRACE("cell " + std::to_string(c.index));
        EXPECT_EQ(cell.drawn, c.drawn);
        EXPECT_EQ(cell.bufferrow, c.bufferrow);
        EXPECT_EQ(cell.buffercolumn, c.buffercolumn);
        EXPECT_EQ(cell.row, c.row);
        EXPECT_EQ(cell.column, c.column);
        EXPECT_EQ(cellindexat(c.row, c.column, f), c.index);
        EXPECT_EQ(cell.video, 0x1000 + c.index);
        EXPECT_EQ(cell.colour, 0x1400 + c.index);
        EXPECT_EQ(cell.code, cellcode(int(c.index / 32), int(c.index % 32)));
    }
    EXPECT_EQ(characterbytes(0x241).text(), "graphics ROM $1208 $3208 $5208 (8 bytes each)");
    EXPECT_EQ(spritebytes(0xC0).text(), "graphics ROM $1800 $3800 $5800 (32 bytes each)");
    // Past a plane's 64 tiles the block lies beyond the region: not listed.
    EXPECT_EQ(tilebytes(3).text(), "background tiles $0060 $0860 $1060 (32 bytes each)");
    EXPECT_EQ(tilebytes(200).text(), "background tiles $1900 (32 bytes)");
    EXPECT_EQ(mapbytes(6, 17).text(), "background map $0611");
    // The palette as the program wrote it and as the board shows it.
    programsource source = readsource();
    for (unsigned i = 0; i < 16; i++) {
        colourinfo c = colourat(i);
        EXPECT_EQ(c.address, 0x0C00 + i);
        EXPECT_EQ(uint8_t(~c.written), mainmem[0x0C00 + i]);
        EXPECT_EQ(c.rgb, shownpalette[i]);
    }
    EXPECT_EQ(colourat(0).rgb == colourat(1).rgb && colourat(1).rgb == colourat(2).rgb, false);
}

class viewerrun : public ::testing::Test {
  protected:
    std::unique_ptr<machinerun> run;
    void start(const char *keys) {
        releasebreakpoints(debugtools);
        debugtools = debugsession();
        std::string error;
        ASSERT_TRUE(loadlabelfile(romsdir() + "/btime.lbl", &debugtools.labels, &error)) << error;
        run = std::make_unique<machinerun>();
        ASSERT_TRUE(run->start("btime", keys));
    }
    void TearDown() override {
        releasebreakpoints(debugtools);
        debugtools = debugsession();
    }
    uint16_t at(const char *name) { return debugtools.labels.byname.at(name); }
    void breakat(const char *text) {
        breakpoint b;
        std::string error;
        ASSERT_TRUE(parsebreakpoint(text, debugtools.labels, &b, &error)) << error;
        debugtools.list.push_back(b);
        applybreakpoints(debugtools, &maincpu, &soundcpu);
    }
    // Frames until a stop; false when none came before limit.
    bool runtostop(uint32_t limit) {
        while (run->app->m_framecount < limit) {
            run->desk.frame = run->app->m_framecount;
            run->app->runframe();
            if (!run->app->m_running) return true;
            rewindrecord(*run->app); // as a frame played records itself
        }
        return false;
    }
};

TEST_F(viewerrun, InsideTheCoinNmiTheCallStackNamesTheInterruptedRoutine) {
    start("coina@110");
    breakat("main exec nmi");
    ASSERT_TRUE(runtostop(200));
    ASSERT_EQ(maincpu.pc, at("nmi"));
    std::vector<stackframe> frames = callstack(&maincpu, debugtools.labels);
    ASSERT_GE(frames.size(), 2u);
    // The coin comes while mainloop waits in waitvblank (at line 240).
    EXPECT_TRUE(frames[0].interrupt);
    EXPECT_EQ(frames[0].at, 0x0100 + maincpu.s + 1);
    // The wait loop inside waitvblank, named with its routine.
    EXPECT_EQ(frames[0].text.rfind("waitvblank", 0), 0u) << frames[0].text;
    EXPECT_NE(frames[0].text.find("interrupted"), std::string::npos) << frames[0].text;
    EXPECT_GE(frames[0].returnto, at("waitvblank"));
    EXPECT_FALSE(frames[1].interrupt);
    EXPECT_EQ(frames[1].code, at("mainloop"));
    EXPECT_EQ(frames[1].returnto, at("mainloop") + 3);
    EXPECT_EQ(frames[1].text, "mainloop+3  jsr waitvblank");
    // After pha the pushed A is passed over: the same frames, one byte up.
    selectcpu(&maincpu);
    resumefrom(debugtools, &maincpu);
    cpurun(1);
    ASSERT_EQ(maincpu.pc, at("nmi") + 1);
    std::vector<stackframe> after = callstack(&maincpu, debugtools.labels);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[0].text, frames[0].text);
    EXPECT_EQ(after[0].at, frames[0].at);
    EXPECT_EQ(after[1].text, frames[1].text);
    EXPECT_EQ(nearlabel(debugtools.labels, at("mainloop")), "mainloop");
    EXPECT_EQ(nearlabel(labelset(), 0xC23E), "$C23E");
}

TEST_F(viewerrun, AWatchOnTheCreditCountChangesAfterACoin) {
    start("coina@120");
    watchlist w;
    std::string error;
    ASSERT_TRUE(addwatch(w, "[credits]", debugtools.labels, &error)) << error;
    ASSERT_TRUE(addwatch(w, "credits", debugtools.labels, &error)) << error;
    ASSERT_TRUE(addwatch(w, "[$0012] + 1", debugtools.labels, &error)) << error;
    ASSERT_TRUE(addwatch(w, "w[frame]", debugtools.labels, &error)) << error;
    ASSERT_TRUE(addwatch(w, "sound pc", debugtools.labels, &error)) << error;
    ASSERT_EQ(at("credits"), 0x0012);
    std::vector<long> before;
    for (uint32_t f = 100; f < 140; f++) {
        ASSERT_TRUE(run->runto(f + 1));
        refreshwatches(w);
        SCOPED_TRACE("frame " + std::to_string(f));
        EXPECT_EQ(w.entries[0].value, mainmem[0x12]);
        EXPECT_EQ(w.entries[1].value, mainmem[0x12]) << "an address alone is its byte";
        EXPECT_EQ(w.entries[2].value, mainmem[0x12] + 1);
        EXPECT_EQ(w.entries[3].value, mainmem[at("frame")] | mainmem[at("frame") + 1] << 8);
        EXPECT_EQ(w.entries[4].value, soundcpu.pc);
        EXPECT_EQ(w.entries[3].changed, f > 100)
            << "the frame counter counts every frame; the first refresh marks nothing";
        // The coin NMI of frame 120 counts one credit, once.
        EXPECT_EQ(w.entries[0].changed, f == 120) << watchvalue(w.entries[0]);
        EXPECT_EQ(w.entries[0].value, f >= 120 ? 1 : 0);
    }
    EXPECT_EQ(watchvalue(w.entries[0]), "$01  1");
    EXPECT_EQ(watchvalue(w.entries[2]), "$02  2");
    EXPECT_EQ(watchline(w.entries[4]), "sound pc");
}

TEST(watchlist, ReadsEveryFormAndRefusesBadOnesWithTheirReason) {
    labelset l;
    std::string error;
    ASSERT_TRUE(parselabels("al 000012 .credits\n", &l, &error));
    struct watchcase {
        const char *typed;
        const char *error; // null: taken
    };
    const watchcase cases[] = {
        {"[credits]", nullptr},
        {"w[$0010]", nullptr},
        {"(a + x) & $0F", nullptr},
        {"sound [$0000] | 1", nullptr},
        {"", "no expression given"},
        {"[credits", "\"[credits\" has a [ without its ]"},
        {"[nosuch]", "\"nosuch\" is no address or label"},
        {"a +", "\"a +\" ends where a value should be"},
        {"(a + 1", "\"(a + 1\" has a ( without its )"},
        {"a b", "\"a b\" has more after its value: \"b\""},
        {"[$10000]", "\"$10000\" is outside 0-$FFFF"},
    };
    for (const watchcase &c : cases) {
        watchlist w;
        std::string why;
        bool ok = addwatch(w, c.typed, l, &why);
        EXPECT_EQ(ok, c.error == nullptr) << c.typed << ": " << why;
        if (!ok) {
            EXPECT_EQ(why, c.error) << c.typed;
            EXPECT_TRUE(w.entries.empty());
        }
    }
}

class watchfile : public scratchcase {};

TEST_F(watchfile, KeepsTheListAndRefusesABadFileLeavingTheListAsItWas) {
    labelset l;
    std::string error;
    ASSERT_TRUE(parselabels("al 000012 .credits\n", &l, &error));
    std::string path = watchpath(dir, "btime");
    EXPECT_EQ(path, dir + "/Kelpmoor/vemra/states/btime.watches");
    watchlist w;
    ASSERT_TRUE(loadwatches(w, path, l, &error)) << "a missing file is an empty list: " << error;
    EXPECT_TRUE(w.entries.empty());
    ASSERT_TRUE(addwatch(w, "[credits] + 1", l, &error));
    ASSERT_TRUE(addwatch(w, "sound w[$0010]", l, &error));
    ASSERT_TRUE(savewatches(w, path, &error)) << error;
    watchlist read;
    ASSERT_TRUE(loadwatches(read, path, l, &error)) << error;
    ASSERT_EQ(read.entries.size(), 2u);
    EXPECT_EQ(watchline(read.entries[0]), "[credits] + 1");
    EXPECT_EQ(watchline(read.entries[1]), "sound w[$0010]");
    struct badcase {
        std::string content;
        std::string error;
    };
    const badcase bad[] = {
        {"[credits]\n[oops\n", path + " line 2: \"[oops\" has a [ without its ]"},
        {std::string("[credits]\0\n", 11), path + " line 1: a NUL byte"},
    };
    for (const badcase &b : bad) {
        ASSERT_EQ(writewholefile(path, b.content.data(), b.content.size(), &error), 0) << error;
        watchlist kept = read;
        EXPECT_FALSE(loadwatches(kept, path, l, &error));
        EXPECT_EQ(error, b.error);
        EXPECT_EQ(kept.entries.size(), 2u) << "the list stays as it was";
    }
    // A folder or a FIFO in its place is no list.
    std::string folder = watchpath(dir, "btime2");
    std::filesystem::create_directories(folder);
    EXPECT_FALSE(loadwatches(read, folder, l, &error));
    EXPECT_EQ(error, folder + " is not a regular file");
}

// A file with a line that is no watch (a label gone after a rebuild) is not
// written over by the next change of the list: the user's lines stay.
TEST_F(watchfile, ARefusedFileIsNeverWrittenOver) {
    labelset l;
    std::string error;
    const std::string path = watchpath(dir, "btime");
    const std::string text = "[credits]\n[gone]\nsound a\n";
    std::filesystem::create_directories(dir + "/Kelpmoor/vemra/states");
    ASSERT_EQ(writewholefile(path, text.data(), text.size(), &error), 0) << error;
    watchlist w;
    watchstore store;
    EXPECT_FALSE(openwatches(w, store, path, l, &error));
    EXPECT_TRUE(w.entries.empty());
    ASSERT_TRUE(addwatch(w, "x", l, &error)) << error;
    EXPECT_FALSE(storewatches(w, store, &error));
    EXPECT_EQ(error, "the list is not saved over " + path + ": " + store.refused);
    std::vector<uint8_t> left;
    ASSERT_EQ(readregularfile(path, 1 << 20, &left, &error), 0) << error;
    EXPECT_EQ(std::string(left.begin(), left.end()), text);
    // A file that reads is saved to as before.
    ASSERT_TRUE(parselabels("al 000012 .credits\nal 000013 .gone\n", &l, &error));
    ASSERT_TRUE(openwatches(w, store, path, l, &error)) << error;
    EXPECT_EQ(w.entries.size(), 3u);
    ASSERT_TRUE(addwatch(w, "x", l, &error));
    ASSERT_TRUE(storewatches(w, store, &error)) << error;
    ASSERT_EQ(readregularfile(path, 1 << 20, &left, &error), 0) << error;
    EXPECT_EQ(std::string(left.begin(), left.end()), text + "x\n");
}

TEST_F(viewerrun, AStepBackThenAFrameForwardGivesTheStatesSavedAtThoseFrames) {
    ASSERT_EQ(settings::rewind, 1);
    start("coina@50,right1@55-70,start1@62");
    rewindclear(*run->app);
    std::map<uint32_t, std::vector<uint8_t>> saved;
    for (uint32_t f = 1; f <= 70; f++) {
        ASSERT_TRUE(run->runto(f));
        rewindrecord(*run->app);
        saved[f] = writestate(*run->app);
    }
    debugger d;
    setmachine(d, &maincpu, &soundcpu, currentromset);
    d.currentcpu = 0;
    selectview(d, run->desk);
    run->app->stopemu();
    std::string why;
    // Back frame by frame, each the state saved at that frame, the listing at its pc.
    for (uint32_t f = 69; f >= 60; f--) {
        ASSERT_TRUE(framebackcommand(d, *run->app, &why)) << why;
        ASSERT_EQ(run->app->m_framecount, f);
        ASSERT_EQ(writestate(*run->app), saved[f]) << "frame " << f;
        EXPECT_EQ(d.m_viewaddr, maincpu.pc);
    }
    // A frame forward from there is the next frame's state, byte for byte.
    run->app->startemu();
    ASSERT_TRUE(run->runto(61));
    rewindrecord(*run->app);
    EXPECT_EQ(writestate(*run->app), saved[61]);
    // Inside a frame a step back goes to its start; at the start, one before.
    selectcpu(&maincpu);
    for (int i = 0; i < 50; i++)
        cpurun(1);
    run->app->stopemu();
    ASSERT_TRUE(framebackcommand(d, *run->app, &why)) << why;
    EXPECT_EQ(writestate(*run->app), saved[61]);
    ASSERT_TRUE(framebackcommand(d, *run->app, &why)) << why;
    EXPECT_EQ(writestate(*run->app), saved[60]);
    // The history's oldest frame is as far as it goes.
    while (framebackcommand(d, *run->app, &why)) {
    }
    EXPECT_EQ(why, "no frame to go back to");
    EXPECT_EQ(writestate(*run->app), saved[1]);
}

TEST_F(viewerrun, BackToTheLastStopPutsTheMachineWhereTheBreakpointStoppedIt) {
    start("coina@110");
    rewindclear(*run->app);
    breakat("main exec nmi");
    ASSERT_TRUE(runtostop(200));
    notestop(*run->app);
    std::vector<uint8_t> atstop = writestate(*run->app);
    uint16_t line = run->app->m_scanline;
    debugger d;
    setmachine(d, &maincpu, &soundcpu, currentromset);
    d.currentcpu = 0;
    selectview(d, run->desk);
    // Frames run by the debugger go into the history; then back to the stop.
    for (int i = 0; i < 5; i++) {
        framecommand(d, *run->app);
        debuggerframe(*run->app);
    }
    ASSERT_NE(writestate(*run->app), atstop);
    std::string why;
    ASSERT_TRUE(backtostopcommand(d, *run->app, &why)) << why;
    EXPECT_EQ(writestate(*run->app), atstop);
    EXPECT_EQ(run->app->m_scanline, line);
    EXPECT_EQ(maincpu.pc, at("nmi"));
    EXPECT_EQ(d.m_viewaddr, at("nmi"));
    // The frames the debugger ran are gone from the history: one back is
    // the start of the stop's frame.
    ASSERT_TRUE(framebackcommand(d, *run->app, &why)) << why;
    EXPECT_EQ(run->app->m_framecount, 110u);
    EXPECT_EQ(run->app->m_scanline, 0);
}

TEST_F(viewerrun, SearchFindsBytesAndTextsBothWaysAndExportWritesRangesAndListings) {
    start("");
    ASSERT_TRUE(run->runto(30));
    std::vector<memspace> spaces = memspaces();
    const memspace &main = spaces[0];
    std::vector<uint8_t> pattern;
    std::string error;
    // The reset routine's first instructions: sei, cld, ldx #$FF.
    ASSERT_TRUE(parsepattern("78 D8 A2 FF", &pattern, &error)) << error;
    EXPECT_EQ(searchmemory(main, pattern, 0, true), at("reset"));
    EXPECT_EQ(searchmemory(main, pattern, at("reset") + 1, true), at("reset"))
        << "wraps around to the one place";
    EXPECT_EQ(searchmemory(main, pattern, 0xFFFF, false), at("reset"));
    // A text the program prints lies in its ROM as ASCII.
    ASSERT_TRUE(parsepattern("\"BGCTRL\"", &pattern, &error)) << error;
    long first = searchmemory(main, pattern, 0, true);
    ASSERT_GE(first, 0xC000);
    EXPECT_EQ(std::memcmp(mainmem + first, "BGCTRL", 6), 0);
    EXPECT_EQ(searchmemory(main, pattern, uint32_t(first) - 1, false) <= first, true);
    // In a region: a byte sequence of video RAM found at its offset.
    const memspace *video = nullptr;
    for (const memspace &s : spaces)
        if (s.name == "video RAM") video = &s;
    ASSERT_NE(video, nullptr);
    mainmem[0x1000 + 0x155] = 0xAB;
    mainmem[0x1000 + 0x156] = 0xCD;
    ASSERT_TRUE(parsepattern("$AB $CD", &pattern, &error));
    EXPECT_EQ(searchmemory(*video, pattern, 0, true), 0x155);
    ASSERT_TRUE(parsepattern("0xAB, 0xCD, 0x12, 0x34, 0x56", &pattern, &error));
    EXPECT_EQ(searchmemory(*video, pattern, 0, true), -1);
    const struct {
        const char *typed, *error;
    } bad[] = {{"A9 2", "\"A9 2\" has an odd number of hex digits"},
               {"lda", "\"lda\" is no byte sequence (hex bytes, or a text in quotes)"},
               {"\"\"", "nothing to find"}};
    for (const auto &b : bad) {
        EXPECT_FALSE(parsepattern(b.typed, &pattern, &error)) << b.typed;
        EXPECT_EQ(error, b.error);
    }

    // A range of the space, and the listing with its labels.
    char dir[] = "/tmp/vemra-export-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    uint32_t a = 0, b = 0;
    ASSERT_TRUE(parserange("reset-reset+15", debugtools.labels, 0x10000, &a, &b, &error)) << error;
    EXPECT_EQ(a, at("reset"));
    EXPECT_EQ(b, at("reset") + 15u);
    EXPECT_FALSE(parserange("$0400-$0500", debugtools.labels, 0x400, &a, &b, &error));
    EXPECT_EQ(error, "\"$0400-$0500\" is outside the space (0-1023)");
    std::string bytes = std::string(dir) + "/reset.bin";
    ASSERT_TRUE(parserange("reset-reset+15", debugtools.labels, 0x10000, &a, &b, &error));
    ASSERT_TRUE(exportrange(main, a, b, bytes, &error)) << error;
    std::vector<uint8_t> written;
    ASSERT_EQ(readregularfile(bytes, 1 << 20, &written, &error), 0) << error;
    EXPECT_EQ(written, std::vector<uint8_t>(mainmem + a, mainmem + b + 1));
    std::string listing = disassemblytext(0, at("reset"), at("reset") + 3, debugtools.labels);
    char expect[160];
    snprintf(expect, sizeof expect,
             "reset:\n%04X  78        SEI\n%04X  D8        CLD\n%04X  A2 FF     LDX #$FF\n",
             at("reset"), at("reset") + 1, at("reset") + 2);
    EXPECT_EQ(listing, expect);
    std::string text = std::string(dir) + "/reset.txt";
    ASSERT_TRUE(
        exportdisassembly(0, at("reset"), at("reset") + 3, debugtools.labels, text, &error));
    ASSERT_EQ(readregularfile(text, 1 << 20, &written, &error), 0);
    EXPECT_EQ(std::string(written.begin(), written.end()), expect);
    // An export that cannot be written says so and leaves no file.
    EXPECT_FALSE(exportrange(main, a, b, std::string(dir) + "/reset.bin/inside", &error));
    EXPECT_EQ(error.rfind("cannot write " + std::string(dir) + "/reset.bin/inside", 0), 0u)
        << error;
    std::filesystem::remove_all(dir);
}

} // namespace
