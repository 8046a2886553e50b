// The test romset run end to end: what the board test program must show for
// each set, and how the screen answers coins, starts, the button and the
// joystick. The program is ready by frame 100 (its self-tests take about 65
// frames); inputs come after that, and checks leave a few frames for the
// program's answer to reach video RAM and the next picture.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/e2e/e2e.h"

namespace {

const uint32_t ready = 100;

std::string field(int row, int column, int length) { return screenrow(row).substr(column, length); }

unsigned hexfield(int row, int column, int length) {
    return (unsigned)strtoul(field(row, column, length).c_str(), nullptr, 16);
}

// Mismatches between the 8 x 8 block of a cell in the frame buffer and its
// character: the character's pixels where it has them, background elsewhere
// (8-15 with the background on, 0 with it off).
int blockmismatches(machinerun &m, int row, int column, bool flipped, bool background) {
    int br = 0, bc = 0;
    cellblock(row, column, flipped, &br, &bc);
    unsigned code = cellcode(row, column);
    int bad = 0;
    for (int r = 0; r < 8; r++) {
        for (int x = 0; x < 8; x++) {
            int glyph = charpixel(code, r, x);
            int shown = m.pixel(br + r, bc + x);
            bool ok = glyph ? shown == glyph : background ? shown >= 8 : shown == 0;
            bad += !ok;
        }
    }
    return bad;
}

// Mismatches over the non-blank cells of a screen row.
int rowmismatches(machinerun &m, int row, bool flipped, bool background) {
    int bad = 0;
    for (int c = 1; c <= 30; c++)
        if ((cellcode(row, c) & 0x7F) != ' ')
            bad += blockmismatches(m, row, c, flipped, background);
    return bad;
}

// A test name from a key script: "right1@110-129" gives right1_110_129.
std::string scriptname(const char *keys) {
    std::string name;
    for (const char *c = keys; *c; c++)
        name += isalnum((unsigned char)*c) ? *c : '_';
    return name.empty() ? "nokeys" : name;
}

template <typename testcase> std::string keysname(const ::testing::TestParamInfo<testcase> &info) {
    return scriptname(info.param.keys);
}

struct setcase {
    const char *name;
    const char *mainloop; // where the set's frame loop runs (its "MAIN LOOP AT")
};

// What ctest shows of a case.
void PrintTo(const setcase &c, std::ostream *os) { *os << c.name; }

class eachset : public ::testing::TestWithParam<setcase> {};

TEST_P(eachset, ShowsItsNameAndPassesEverySelfTest) {
    machinerun m;
    ASSERT_TRUE(m.start(GetParam().name));
    ASSERT_TRUE(m.runto(ready));

    EXPECT_EQ(field(1, 2, 16), "VEMRA BOARD TEST");
    EXPECT_EQ(field(2, 2, 16), std::string("ROMSET ") + GetParam().name +
                                   std::string(9 - strlen(GetParam().name), ' '));
    const char *checks[] = {"CPU", "DECIMAL MODE", "RAM", "MIRRORS", "OPCODE DECODING", "VBLANK"};
    for (int i = 0; i < 6; i++) {
        int row = 13 + i;
        EXPECT_EQ(field(row, 3, strlen(checks[i])), checks[i]);
        EXPECT_EQ(field(row, 20, 4), "PASS") << checks[i];
        EXPECT_EQ(cellcolour(row, 20), 1) << checks[i] << " is not in green";
    }
    EXPECT_EQ(field(11, 2, 17), std::string("MAIN LOOP AT ") + GetParam().mainloop);
    // Both lines of the title read upright in the picture.
    EXPECT_EQ(rowmismatches(m, 1, false, true), 0);
    EXPECT_EQ(rowmismatches(m, 2, false, true), 0);
}

TEST_P(eachset, CountsEveryFrameAndTalksToTheSoundCpu) {
    machinerun m;
    ASSERT_TRUE(m.start(GetParam().name));
    ASSERT_TRUE(m.runto(ready));
    unsigned before = hexfield(7, 20, 4);
    ASSERT_TRUE(m.runto(ready + 50));
    EXPECT_EQ(hexfield(7, 20, 4), before + 50);

    // The sound CPU started, and keeps what the main CPU sent: its greeting.
    EXPECT_EQ(std::string((const char *)soundmem + 4), "SND");
    EXPECT_EQ(soundmem[0], hexfield(10, 14, 2));
    EXPECT_EQ(soundmem[0], 0x1F);
    EXPECT_EQ(soundmem[1], 1);
}

INSTANTIATE_TEST_SUITE_P(sets, eachset,
                         ::testing::Values(setcase{"btime", "D000"}, setcase{"btime2", "D000"},
                                           setcase{"btimem", "B000"}),
                         [](const ::testing::TestParamInfo<setcase> &info) {
                             return std::string(info.param.name);
                         });

// The pictures of a graphics source file, as drawn there: the rows after
// each header line that starts with word.
std::map<std::string, std::vector<std::string>> artfile(const char *file, const char *word,
                                                        size_t size) {
    std::ifstream in(std::string(E2E_SOURCE_DIR) + "/../../testroms/" + file);
    std::map<std::string, std::vector<std::string>> art;
    std::string line, name;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first, second;
        words >> first >> second;
        if (first == word) {
            name = second;
            continue;
        }
        if (!name.empty() && line.size() == size && art[name].size() < size)
            art[name].push_back(line);
    }
    return art;
}

// In the window's picture the title reads as the font file draws it, and the
// player looks as the sprite file draws it: the converter turned the art the
// right way for the board's quarter turn.
TEST(picture, ShowsTheGraphicsUprightAsTheirSourcesDrawThem) {
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    ASSERT_TRUE(m.runto(ready));
    const auto &picture = m.blitter().picture();
    const std::vector<uint32_t> &palette = m.blitter().palette.entries;

    auto font = artfile("font.txt", "glyph", 8);
    const char title[] = "VEMRA BOARD TEST";
    int bad = 0;
    for (int k = 0; title[k]; k++) {
        char code[4];
        snprintf(code, sizeof code, "%02X", title[k]);
        const std::vector<std::string> &glyph = font[code];
        ASSERT_EQ(glyph.size(), 8u) << title[k];
        for (int y = 0; y < 8; y++)
            for (int x = 0; x < 8; x++) {
                bool yellow = picture[(8 + y) * 256 + 8 * (2 + k) + x] == palette[3];
                bad += yellow != (glyph[y][x] == '#');
            }
    }
    EXPECT_EQ(bad, 0);

    auto sprites = artfile("sprites.txt", "sprite", 16);
    const std::vector<std::string> &player = sprites["C0"];
    ASSERT_EQ(player.size(), 16u);
    bad = 0;
    int top = 184, left = 40; // "SPRITE ROW B8 COL 28"
    for (int y = 0; y < 16; y++)
        for (int x = 0; x < 16; x++) {
            char c = player[y][x];
            if (c == '.') continue;
            bad += picture[(top + y) * 256 + left + x] != palette[c - '0'];
        }
    EXPECT_EQ(bad, 0);
}

// Stop fades the shown palette to black; start shows the board's colours
// again, though the test program never sets its palette a second time. The
// picture after the start is the one a run without the stop shows.
TEST(picture, StartAfterTheFadeShowsTheColoursOfBeforeTheStop) {
    std::vector<uint32_t> unstopped;
    {
        machinerun m;
        ASSERT_TRUE(m.start("btime"));
        ASSERT_TRUE(m.runto(ready + 1));
        unstopped.assign(m.blitter().picture().begin(), m.blitter().picture().end());
    }
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    ASSERT_TRUE(m.runto(ready));
    auto black = [&] {
        for (uint32_t pixel : m.blitter().picture())
            if (pixel != 0) return false;
        return true;
    };
    ASSERT_FALSE(black());
    m.app->stopemu();
    m.app->m_ticksperframe = 0; // the fade's steps without their wait
    for (int step = 0; step < 255 && !black(); step++)
        m.app->idlestep(0);
    ASSERT_TRUE(black()) << "the picture did not fade to black";

    m.app->startemu();
    ASSERT_TRUE(m.runto(ready + 1));
    ASSERT_EQ(m.blitter().picture().size(), unstopped.size());
    int differing = 0;
    for (size_t i = 0; i < unstopped.size(); i++)
        differing += m.blitter().picture()[i] != unstopped[i];
    EXPECT_EQ(differing, 0);
}

// The golden pictures: one run per set with every kind of input, its frame
// buffer's CRC-32 written down once the picture had been looked at.
TEST(golden, FramesMatchTheirRecordedCrc) {
    std::ifstream in(std::string(E2E_SOURCE_DIR) + "/golden.txt");
    ASSERT_TRUE(in) << "golden.txt missing";
    std::string line;
    int checked = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string set, keys, crctext;
        uint32_t frames = 0;
        ASSERT_TRUE(words >> set >> frames >> keys >> crctext) << line;
        if (keys == "-") keys.clear();
        machinerun m;
        ASSERT_TRUE(m.start(set.c_str(), keys.c_str())) << line;
        ASSERT_TRUE(m.runto(frames)) << line;
        const auto &fb = m.blitter().framebuffer;
        char crc[16];
        snprintf(crc, sizeof crc, "%08lX", crc32(0L, fb.data(), (uInt)fb.size()));
        EXPECT_EQ(crc, crctext) << line;
        checked++;
    }
    EXPECT_EQ(checked, 3);
}

// Coins held all through the self-tests: NMIs after any instruction break
// none of them, and each one counts.
TEST(selftests, PassWithCoinsComingInAllTheTime) {
    machinerun m;
    ASSERT_TRUE(m.start("btime", "coina@0-90"));
    ASSERT_TRUE(m.runto(ready + 10));
    for (int row = 13; row <= 18; row++)
        EXPECT_EQ(field(row, 20, 4), "PASS") << screenrow(row);
    EXPECT_EQ(field(7, 2, 10), "CREDITS 91");
}

// The CPU's interrupt entry clears the decimal flag before it pushes the
// flags, so a coin in the middle of the decimal test spoils it; the program
// sees the NMI and runs the test again.
TEST(selftests, ACoinInDecimalModeRepeatsTheDecimalTest) {
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    // The main CPU alone, up to and over the first SED of the program, which
    // is the decimal test's: no coin has come yet.
    selectcpu(&maincpu);
    for (int steps = 0; opcodemem[maincpu.pc] != 0xF8 && steps < 1000000; steps++)
        cpurun(1);
    ASSERT_EQ(opcodemem[maincpu.pc], 0xF8);
    cpurun(1);
    ASSERT_TRUE(maincpu.p & 0x08);
    cpunmi();
    ASSERT_TRUE(m.runto(ready));
    EXPECT_EQ(field(14, 20, 4), "PASS");
    EXPECT_EQ(field(7, 2, 10), "CREDITS 01");
}

// Coins: every NMI is one credit, counted in BCD, and each new count is
// sent to the sound CPU after its greeting.
struct coincase {
    const char *keys;
    const char *credits;
};

void PrintTo(const coincase &c, std::ostream *os) { *os << c.keys; }

class coins : public ::testing::TestWithParam<coincase> {};

TEST_P(coins, EachNmiIsOneCredit) {
    machinerun m;
    ASSERT_TRUE(m.start("btime", GetParam().keys));
    ASSERT_TRUE(m.runto(ready + 40));
    EXPECT_EQ(field(7, 2, 10), std::string("CREDITS ") + GetParam().credits);
    unsigned credits = (unsigned)atoi(GetParam().credits);
    EXPECT_EQ(soundmem[1], 1 + credits);
}

INSTANTIATE_TEST_SUITE_P(
    inputs, coins,
    ::testing::Values(coincase{"", "00"}, coincase{"coina@110,coina@120", "02"},
                      coincase{"coina@110,coinb@120", "02"},
                      coincase{"coina@110-112", "03"},        // one NMI a frame held
                      coincase{"coina@110,coinb@110", "01"}), // one NMI for both
    keysname<coincase>);

TEST(coins, TwelveCoinsCountInDecimal) {
    machinerun m;
    ASSERT_TRUE(m.start("btime", "coina@110-121"));
    ASSERT_TRUE(m.runto(ready + 30));
    EXPECT_EQ(field(7, 2, 10), "CREDITS 12");
}

// The button flips the screen: the program writes 0x4002 and the renderer
// then draws every cell at its mirrored place.
TEST(button, FlipsTheScreenAndBack) {
    machinerun m;
    ASSERT_TRUE(m.start("btime", "button1@110,button1@130-140"));
    ASSERT_TRUE(m.runto(ready + 5));
    EXPECT_EQ(field(8, 2, 7), "FLIP 00");
    EXPECT_EQ(rowmismatches(m, 1, false, true), 0);

    ASSERT_TRUE(m.runto(115));
    EXPECT_EQ(field(8, 2, 7), "FLIP 01");
    EXPECT_EQ(rowmismatches(m, 1, true, true), 0);
    EXPECT_GT(rowmismatches(m, 1, false, true), 0);

    // Held for eleven frames, it is still one press.
    ASSERT_TRUE(m.runto(150));
    EXPECT_EQ(field(8, 2, 7), "FLIP 00");
    EXPECT_EQ(rowmismatches(m, 1, false, true), 0);
}

// The joystick moves the player's sprite (sprite 7) two pixels a frame,
// within 8-232 each way; its attribute bytes and its pixels follow.
struct movecase {
    const char *keys;
    int row, column; // the sprite's top-left on the screen
};

void PrintTo(const movecase &c, std::ostream *os) { *os << c.keys; }

class joystick : public ::testing::TestWithParam<movecase> {};

TEST_P(joystick, MovesThePlayer) {
    machinerun m;
    ASSERT_TRUE(m.start("btime", GetParam().keys));
    ASSERT_TRUE(m.runto(200));
    int row = GetParam().row, column = GetParam().column;
    char text[32];
    snprintf(text, sizeof text, "SPRITE ROW %02X COL %02X", row, column);
    EXPECT_EQ(field(9, 2, 20), text);

    const uint8_t *sprite7 = mainmem + 0x1000 + 7 * 0x80;
    EXPECT_EQ(sprite7[0x00], 0x01); // on, not mirrored
    EXPECT_EQ(sprite7[0x20], 0xC0); // the player's code
    EXPECT_EQ(sprite7[0x40], 0xEF - column);
    EXPECT_EQ(sprite7[0x60], row);

    // In the buffer its top-left is at row 0xEF - v, column 0xF0 - h.
    int bufferrow = 0xEF - sprite7[0x40], buffercolumn = 0xF0 - sprite7[0x60];
    int drawn = 0, bad = 0;
    for (int r = 0; r < 16; r++) {
        for (int x = 0; x < 16; x++) {
            int p = spritepixel(0xC0, r, x);
            if (!p) continue;
            drawn++;
            bad += m.pixel(bufferrow + r, buffercolumn + x) != p;
        }
    }
    EXPECT_GT(drawn, 100);
    EXPECT_EQ(bad, 0);
}

INSTANTIATE_TEST_SUITE_P(inputs, joystick,
                         ::testing::Values(movecase{"", 184, 40},
                                           movecase{"right1@110-129", 184, 80},
                                           movecase{"left1@110-129", 184, 8}, // stops at 8
                                           movecase{"up1@110-119", 164, 40},
                                           movecase{"down1@110-179", 232, 40}, // stops at 232
                                           movecase{"up1@110-119,down1@110-119", 184, 40},
                                           movecase{"right1@110-119,down1@115-124", 204, 60}),
                         keysname<movecase>);

// Start 1 steps the background's page offset, start 2 its bank and then
// turns it off. The visible map page follows the renderer's rule; every page
// is filled with tile p of colour p, so the corner of the screen shows 8 + p.
struct backgroundcase {
    const char *keys;
    const char *bgctrl;
    int page; // -1: background off, the screen cleared to 0
};

void PrintTo(const backgroundcase &c, std::ostream *os) { *os << c.keys; }

class background : public ::testing::TestWithParam<backgroundcase> {};

TEST_P(background, StartsStepThePage) {
    machinerun m;
    ASSERT_TRUE(m.start("btime", GetParam().keys));
    ASSERT_TRUE(m.runto(150));
    EXPECT_EQ(field(8, 10, 9), std::string("BGCTRL ") + GetParam().bgctrl);
    // The screen's bottom-right corner (outside the text), buffer row 252,
    // column 3.
    int page = GetParam().page;
    EXPECT_EQ(m.pixel(252, 3), page < 0 ? 0 : 8 + page);
    EXPECT_EQ(rowmismatches(m, 1, false, page >= 0), 0);
}

INSTANTIATE_TEST_SUITE_P(
    inputs, background,
    ::testing::Values(backgroundcase{"", "10", 2}, backgroundcase{"start1@110", "11", 3},
                      backgroundcase{"start1@110-117", "11", 3}, // held: one press
                      backgroundcase{"start1@110,start1@120", "12", 0},
                      backgroundcase{"start1@110,start1@120,start1@130", "13", 0},
                      backgroundcase{"start2@110", "14", 6},
                      backgroundcase{"start2@110,start1@120", "15", 7},
                      backgroundcase{"start2@110,start2@120", "04", -1},
                      backgroundcase{"start2@110,start2@120,start2@130", "10", 2}),
    keysname<backgroundcase>);

// Flipped, the page offset picks other pages.
TEST(background, FlippedScreenShowsTheOtherPage) {
    machinerun m;
    ASSERT_TRUE(m.start("btime", "button1@110"));
    ASSERT_TRUE(m.runto(130));
    EXPECT_EQ(m.pixel(252, 3), 8 + 1);
}

} // namespace
