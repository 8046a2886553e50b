// Save states, recordings and screenshots on the test romset: a state taken
// at frame N continues to the same frames as the run it came from, in this
// process and in a new one; every kind of bad file is refused with the
// machine left as it was; a recording replays to its CRC; a screenshot is
// the picture vemra-headless writes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "host/capture.h"
#include "host/log.h"
#include "host/savestate.h"
#include "tests/e2e/e2e.h"

namespace {

// An empty vector gives an empty file, and the size test keeps its possibly null data pointer away
// from fwrite. A failed ASSERT leaves this helper but not the test that called it.
void writebytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    if (!bytes.empty()) {
        ASSERT_EQ(fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
    }
    fclose(f);
}

// Taken over the board's framebuffer, not over the window's picture, so that it can be set against
// the CRC the headless program prints; the picture is compared on its own where it matters.
uint32_t framecrc(machinerun &m) {
    const auto &fb = m.blitter().framebuffer;
    return (uint32_t)crc32(0L, fb.data(), (uInt)fb.size());
}

// The six regions as one byte string.
std::string regionbytes() {
    // The regions are globals and not part of a machinerun, so these are the bytes of whichever
    // machine ran last. Take the string before another run starts.
    std::string all;
    const uint8_t *r[6] = {mainmem, soundmem, opcodemem, gfxrom, bgtiles, bgmap};
    const size_t sizes[6] = {mainmemsize, soundmemsize, opcodememsize,
                             gfxromsize,  bgtilessize,  bgmapsize};
    for (int i = 0; i < 6; i++)
        all.append((const char *)r[i], sizes[i]);
    return all;
}

// The CRC that vemra-headless prints last.
std::string headlesscrc(const std::string &arguments) {
    return runvemraheadless("-roms '" + romsdir() + "' " + arguments).crc();
}

// Eight upper-case digits with leading zeros, as the headless output is compared as text: 0x1A2B
// gives "00001A2B".
std::string hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "%08X", v);
    return text;
}

class scratch : public scratchcase {};

// ---- determinism ----

struct setcase {
    // The state is taken at frame n and the runs are compared at frame m. n must be below m, as m
    // - n is unsigned and becomes the new process's frame count, 400 - 180 = 220 in the first
    // case.
    const char *set;
    const char *keys; // both runs hold these
    uint32_t n, m;
};

// In the first two cases a key is held across frame n (right1@150-260 over 180, left1@90-300 over
// 260), so a hold has to carry on through the load. Each case also has keys that start after n.
const setcase setcases[] = {
    {"btime", "coina@60,start1@100,right1@150-260,button1@200,up1@300-330", 180, 400},
    {"btime2", "coinb@40,coina@41,left1@90-300,start2@250,down1@320-350", 260, 420},
    {"btimem", "coina@20-22,start1@30,button1@120-125,right1@200-380", 150, 390},
};

// The first base gives the scratch folder, the second gives GetParam; gtest makes one test for
// each entry of setcases.
class determinism : public scratch, public ::testing::WithParamInterface<setcase> {};

TEST_P(determinism, AStateContinuesToTheSameFramesHereAndInANewProcess) {
    const setcase &c = GetParam();
    std::string state = dir + "/n.state", end = dir + "/m.state";
    uint32_t crcn = 0, crcm = 0;
    std::string regionsm;
    std::vector<uint8_t> statem;
    std::vector<uint32_t> picturen;
    {
        // The first run has a block of its own, because the second one uses the same global
        // regions. What is compared later is copied out before the block ends.
        machinerun a;
        ASSERT_TRUE(a.start(c.set, c.keys));
        ASSERT_TRUE(a.runto(c.n));
        crcn = framecrc(a);
        picturen.assign(a.blitter().picture().begin(), a.blitter().picture().end());
        ASSERT_EQ(savestatefile(*a.app, state), 0);
        // The run goes on after saving, so its frame m is also that of a machine whose state was
        // written on the way.
        ASSERT_TRUE(a.runto(c.m));
        crcm = framecrc(a);
        regionsm = regionbytes();
        statem = writestate(*a.app);
    }
    {
        machinerun b;
        ASSERT_TRUE(b.start(c.set, c.keys));
        // At frame 7 the machine differs from the saved one, so a load that left something out is
        // not hidden by an equal start.
        ASSERT_TRUE(b.runto(7)); // somewhere else first
        ASSERT_EQ(loadstatefile(*b.app, state), 0) << b.desk.boxes.back();
        EXPECT_EQ(b.app->m_framecount, c.n);
        // Loaded at once: the picture of frame N, in the window too.
        EXPECT_EQ(framecrc(b), crcn);
        EXPECT_TRUE(std::vector<uint32_t>(b.blitter().picture().begin(),
                                          b.blitter().picture().end()) == picturen)
            << "the picture shown differs from frame " << c.n << "'s";
        // The key script goes by m_framecount, which the load set to n, so the same absolute
        // ranges apply to the rest of the run.
        ASSERT_TRUE(b.runto(c.m));
        EXPECT_EQ(framecrc(b), crcm);
        EXPECT_TRUE(regionbytes() == regionsm) << "the regions differ at frame " << c.m;
        // Equal pictures could still hide a difference that shows only later; the whole state
        // compares what the picture does not display.
        EXPECT_TRUE(writestate(*b.app) == statem) << "the states at frame " << c.m << " differ";
    }
    // A new process: -frames counts on from the state's frame.
    std::string crc =
        headlesscrc(std::string("-romset ") + c.set + " -loadstate '" + state + "' -frames " +
                    std::to_string(c.m - c.n) + " -keys '" + c.keys + "' -savestate '" + end + "'");
    EXPECT_EQ(crc, hex(crcm));
    // Comparing the file with statem also holds the file's bytes to be exactly what writestate
    // returns.
    std::string written = readfile(end);
    EXPECT_TRUE(written == std::string(statem.begin(), statem.end()))
        << "the new process's state at frame " << c.m << " differs";
}

INSTANTIATE_TEST_SUITE_P(sets, determinism, ::testing::ValuesIn(setcases),
                         [](const ::testing::TestParamInfo<setcase> &i) {
                             // gtest uses this as the test's name suffix and needs it unique, so a
                             // second case of the same set would need another name here.
                             return std::string(i.param.set);
                         });

TEST(headlessstates, FramesOfKeysContinueFromTheStatesFrameCount) {
    // mkdtemp writes the folder's name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/vemra-states-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string state = std::string(pattern) + "/s.state";
    // The reference is one run of 500 frames, which the two runs below split into 300 and 200. The
    // second is given right1@350-420 in absolute numbers; counted from the load, frame 350 would
    // lie beyond its 200 frames.
    std::string one = headlesscrc("-romset btime -frames 500 -keys coina@60,right1@350-420");
    std::string first =
        headlesscrc("-romset btime -frames 300 -keys coina@60 -savestate '" + state + "'");
    std::string second =
        headlesscrc("-romset btime -loadstate '" + state + "' -frames 200 -keys right1@350-420");
    EXPECT_EQ(second, one);
    // Guards the check above: if the picture did not change between frames 300 and 500, equal CRCs
    // would prove nothing.
    EXPECT_NE(first, one);
    std::string command = std::string("rm -rf '") + pattern + "'";
    EXPECT_EQ(system(command.c_str()), 0);
}

// ---- refusals ----

void put32(std::vector<uint8_t> &b, size_t at, uint32_t v) {
    // Lowest byte first, over four bytes that must already exist: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; i++)
        b[at + i] = (uint8_t)(v >> (8 * i));
}

uint32_t get32(const std::vector<uint8_t> &b, size_t at) {
    // Each byte is widened before its shift; a plain byte would become an int, and 0x80 or more
    // shifted by 24 does not fit one.
    return (uint32_t)b[at] | (uint32_t)b[at + 1] << 8 | (uint32_t)b[at + 2] << 16 |
           (uint32_t)b[at + 3] << 24;
}

// A state's trailing CRC made right again after a change.
void fixcrc(std::vector<uint8_t> &b) {
    // The CRC covers everything but its own last four bytes, so b must hold at least four. Without
    // this step a changed file is refused for its checksum, as the flip cases below are, and the
    // check a test is after is not reached.
    put32(b, b.size() - 4, (uint32_t)crc32(0L, b.data(), (uInt)(b.size() - 4)));
}

// All three numbers are in bytes, the first two from the start of the file: header is where the
// tag begins, data is eight bytes further, after the tag and the length.
struct sectionat {
    std::string tag;
    size_t header, data, size;
};

// The sections of a well-formed state, as its own length fields say.
std::vector<sectionat> sectionsof(const std::vector<uint8_t> &b) {
    std::vector<sectionat> all;
    // The sections begin after 28 bytes: 8 of signature, 4 of format number, 12 of set name and 4
    // of ROM checksum.
    size_t pos = 28;
    // A section header must fit before the four checksum bytes, so the walk ends there and does
    // not read the checksum as a tag.
    while (pos + 8 <= b.size() - 4) {
        sectionat s{std::string((const char *)&b[pos], 4), pos, pos + 8, get32(b, pos + 4)};
        all.push_back(s);
        pos = s.data + s.size;
    }
    return all;
}

struct badfile {
    // Serves as the file's name in the scratch folder and as the trace shown when a check fails.
    std::string name;
    std::vector<uint8_t> bytes;
    std::string box; // what the box says after the file's path
};

class refusal : public scratch {
  protected:
    // Tries each file on a running btime and checks the box and that
    // nothing changed: the whole state, the palette, and the frames after.
    void refuseall(machinerun &m, const std::vector<badfile> &files) {
        // Both are taken once, before the first file, so every attempt is held against the same
        // machine and a small change cannot build up from file to file.
        std::vector<uint8_t> before = writestate(*m.app);
        std::vector<uint32_t> palette = m.blitter().palette.entries;
        std::string good = dir + "/good.state";
        writebytes(good, before);
        for (const badfile &f : files) {
            SCOPED_TRACE(f.name);
            std::string path = dir + "/" + f.name;
            writebytes(path, f.bytes);
            // The count has to rise by exactly one, which also makes sure that back() below is
            // this file's box and not one left by the file before.
            size_t boxes = m.desk.boxes.size();
            EXPECT_EQ(loadstatefile(*m.app, path), 1);
            ASSERT_EQ(m.desk.boxes.size(), boxes + 1);
            EXPECT_EQ(m.desk.boxes.back(), "error: error loading state, " + path + " " + f.box);
            EXPECT_TRUE(writestate(*m.app) == before) << "the machine changed";
            EXPECT_TRUE(m.blitter().palette.entries == palette) << "the palette changed";
        }
        // The frames after the attempts are those after a good load.
        uint32_t frame = m.app->m_framecount;
        // Twenty frames are run on the machine that refused the files, then the good state takes
        // it back to the same frame and the same twenty run again. Damage outside what writestate
        // covers would show as two different pictures.
        ASSERT_TRUE(m.runto(frame + 20));
        uint32_t after = framecrc(m);
        ASSERT_EQ(loadstatefile(*m.app, good), 0);
        ASSERT_TRUE(m.runto(frame + 20));
        EXPECT_EQ(framecrc(m), after);
    }
};

TEST_F(refusal, EveryBadFileGivesItsBoxAndLeavesTheMachine) {
    std::vector<uint8_t> other;
    {
        // Run and closed before the btime machine starts, since both would use the same global
        // regions; just the state's bytes outlive the block.
        machinerun b;
        ASSERT_TRUE(b.start("btime2", "coina@30"));
        ASSERT_TRUE(b.runto(90));
        other = writestate(*b.app);
    }
    machinerun m;
    ASSERT_TRUE(m.start("btime", "coina@30,start1@50,right1@60-120"));
    // The files are of an earlier point of the same run, so that a load that
    // went through would show.
    ASSERT_TRUE(m.runto(140));
    std::vector<uint8_t> good = writestate(*m.app);
    ASSERT_TRUE(m.runto(160));

    std::vector<badfile> files;
    files.push_back({"empty", {}, "is not a vemra save state"});
    files.push_back({"text", {'h', 'e', 'l', 'l', 'o', '\n'}, "is not a vemra save state"});
    // The temporary vector lives until the end of the full expression, so its pointer is still
    // good while encodepng reads it.
    std::vector<uint8_t> png = encodepng(1, 1, std::vector<uint32_t>{0}.data());
    files.push_back({"picture.png", png, "is not a vemra save state"});

    files.push_back({"btime2", other, "is a save state of btime2, not of btime"});
    std::vector<uint8_t> roms = good;
    // Offset 24 holds the ROM checksum. Flipping one bit makes it differ whatever its value was,
    // and the file's own CRC is then put right so that the ROM check is what refuses it.
    put32(roms, 24, get32(roms, 24) ^ 1);
    fixcrc(roms);
    files.push_back({"otherroms", roms, "was saved with other ROM images of btime"});
    std::vector<sectionat> sections = sectionsof(good);
    // The indexes 2 and 5 used further down rest on this layout, so a change in the number of
    // sections stops the test here.
    ASSERT_EQ(sections.size(), 7u);
    std::vector<uint8_t> newer = good;
    // Byte 8 is the low byte of the format number, so the file now claims format 3, the number the
    // box has to name.
    newer[8] = 3;
    fixcrc(newer);
    files.push_back(
        {"newer", newer,
         "is a save state of a newer vemra (format 3; this one reads formats 1 and 2)"});

    // Cut short at every boundary: the header, each section's header and
    // data, the checksum; and inside each section.
    std::vector<size_t> cuts = {8, 9, 10, 20, 27, 28};
    // The fixed cuts start at 8 bytes, the length of the signature: from there on a file is known
    // as a save state and is called cut short, not something else.
    for (const sectionat &s : sections) {
        cuts.push_back(s.header + 4);
        cuts.push_back(s.data);
        cuts.push_back(s.data + s.size / 2);
        // The end of one section is the start of the next one's header, so this cut is reported at
        // the following section; after the last section it falls at the checksum.
        cuts.push_back(s.data + s.size);
    }
    cuts.push_back(good.size() - 1);
    for (size_t cut : cuts) {
        // The place is worked out from the offset, and a later match replaces an earlier one. With
        // the first section at 28, cut 27 is in the header, 28 to 35 are at that section, and 36
        // is in its data.
        std::string where = "(in its header)";
        for (const sectionat &s : sections) {
            if (cut >= s.header && cut < s.header + 8) where = "(at section " + s.tag + ")";
            if (cut >= s.data && cut < s.data + s.size) where = "(in section " + s.tag + ")";
        }
        if (cut >= good.size() - 4) where = "(in its checksum)";
        files.push_back({"cut" + std::to_string(cut),
                         std::vector<uint8_t>(good.begin(), good.begin() + (long)cut),
                         "is cut short " + where});
    }
    // A flipped byte in each section's data, and in the checksum itself.
    for (const sectionat &s : sections) {
        std::vector<uint8_t> flipped = good;
        // The checksum is left as it was, so it no longer fits the data.
        flipped[s.data + s.size / 3] ^= 0x10;
        files.push_back(
            {"flip" + s.tag, flipped, "is damaged (its checksum does not match its contents)"});
        std::vector<uint8_t> length = good;
        // The checksum is not put right here or for the tag below, and still the box names the
        // section: the lengths and tags are judged before the checksum.
        put32(length, s.header + 4, (uint32_t)s.size + 1);
        files.push_back({"length" + s.tag, length,
                         "is damaged (section " + s.tag + " has length " +
                             std::to_string(s.size + 1) + ", not " + std::to_string(s.size) + ")"});
        std::vector<uint8_t> tag = good;
        // Flips the case of an upper-case letter, so MEMY is turned into mEMY and the expected
        // section is no longer found.
        tag[s.header] ^= 0x20;
        files.push_back({"tag" + s.tag, tag, "is damaged (section " + s.tag + " is missing)"});
    }
    std::vector<uint8_t> crc = good;
    crc.back() ^= 0x01;
    files.push_back({"flipcrc", crc, "is damaged (its checksum does not match its contents)"});
    std::vector<uint8_t> longer = good;
    longer.push_back(0);
    files.push_back({"longer", longer, "is damaged (bytes follow its checksum)"});
    // Well formed, checksum right, but inconsistent inside: a decoded mark
    // on the first opcode byte above the RAM, an unmapped zero that
    // decoding leaves as it is.
    ASSERT_EQ(sections[2].tag, "MEMY");
    std::vector<uint8_t> memory = good;
    // The offset is 2 + 0x800 + 0x700 = 3842 bytes short of gamememorysize. It depends on the
    // layout inside the section and has to move with it.
    memory[sections[2].data + gamememorysize - 2 - 0x800 - 0x700] |= 0x01;
    // With a right checksum the refusal has to come from the check of the contents.
    fixcrc(memory);
    files.push_back({"decodedmark", memory, "is damaged (its memory section is wrong)"});
    // A fuzz finding: a name with bytes after its NUL was taken for the name.
    // Nor may it hold what a box cannot show, or be empty.
    for (size_t at : {12, 17, 18, 23}) {
        std::vector<uint8_t> name = good;
        // The name field is bytes 12 to 23 and "btime" fills 12 to 16. A zero at 12 empties the
        // name, 0xFF at 17 replaces its NUL, at 18 it follows the NUL, and at 23 it is the field's
        // last byte.
        name[at] = at == 12 ? 0 : 0xFF;
        fixcrc(name);
        files.push_back({"name" + std::to_string(at), name, "is damaged (its set name is wrong)"});
    }
    ASSERT_EQ(sections[5].tag, "SCHD");
    // The frame count takes the section's first four bytes and the scanline the next two, low byte
    // first: 10 01 is 0x0110, or 272.
    std::vector<uint8_t> scanline = good;
    scanline[sections[5].data + 4] = 0x10; // 272 and more
    scanline[sections[5].data + 5] = 0x01;
    fixcrc(scanline);
    files.push_back({"scanline", scanline, "is damaged (its scanline is out of range)"});

    // A file that is not there: its box names the reason.
    {
        // Kept out of the list, as refuseall writes each file first and expects the path at the
        // front of the box's text.
        std::string path = dir + "/missing";
        std::vector<uint8_t> before = writestate(*m.app);
        EXPECT_EQ(loadstatefile(*m.app, path), 1);
        ASSERT_FALSE(m.desk.boxes.empty());
        EXPECT_EQ(m.desk.boxes.back(), "error: error loading state, cannot read " + path +
                                           ": No such file or directory");
        EXPECT_TRUE(writestate(*m.app) == before);
    }
    // Comes last because it moves the machine on by twenty frames.
    refuseall(m, files);
}

TEST_F(refusal, NoSetLoadedRefusesBothWays) {
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    m.app->closeemu(true);
    // x.state is not created, yet the second box speaks of the romset: the loaded set is checked
    // before the file is opened.
    EXPECT_EQ(savestatefile(*m.app, dir + "/x.state"), 1);
    EXPECT_EQ(loadstatefile(*m.app, dir + "/x.state"), 1);
    // Exactly two, so closing the set has given no box of its own.
    ASSERT_EQ(m.desk.boxes.size(), 2u);
    EXPECT_EQ(m.desk.boxes[0], "error: error saving state, no romset is loaded");
    EXPECT_EQ(m.desk.boxes[1], "error: error loading state, no romset is loaded");
}

TEST_F(refusal, ASaveThatCannotBeWrittenLeavesTheOldFile) {
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    ASSERT_TRUE(m.runto(10));
    std::string path = dir + "/s.state";
    ASSERT_EQ(savestatefile(*m.app, path), 0);
    std::string old = readfile(path);
    ASSERT_TRUE(m.runto(20));
    // The target is a folder that holds a file: the rename fails.
    std::string folder = dir + "/f.state";
    // Makes the folder and one inside it, so that the target exists and is not empty.
    std::filesystem::create_directories(folder + "/inside");
    EXPECT_EQ(savestatefile(*m.app, folder), 1);
    ASSERT_FALSE(m.desk.boxes.empty());
    // rfind from position 0 is a test for a prefix; whatever follows the folder's name is not
    // compared.
    EXPECT_EQ(m.desk.boxes.back().rfind("error: error saving state, cannot write " + folder, 0), 0u)
        << m.desk.boxes.back();
    EXPECT_EQ(readfile(path), old);
    // Nothing is left behind but the two.
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order. Comparing the full list would show a temporary file
    // left by the failed save.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"f.state", "s.state"}));
}

// ---- slots ----

TEST_F(scratch, SlotsAreFilesOfTheSetUnderTheDataHome) {
    EXPECT_EQ(slotpath("/d", "btime", 3), "/d/Kelpmoor/vemra/states/btime-3.state");
    machinerun m;
    ASSERT_TRUE(m.start("btimem", "coina@5"));
    // Set before the commands, so that the slot files go into the scratch folder and not into the
    // user's own data.
    m.app->m_datahome = dir;
    ASSERT_TRUE(m.runto(30));
    // The slot commands have consecutive ids, so adding 7 selects slot 7.
    m.app->oncommand(id_emu_slot0 + 7);
    EXPECT_EQ(m.app->m_stateslot, 7);
    m.app->oncommand(id_emu_savestate);
    std::string path = dir + "/Kelpmoor/vemra/states/btimem-7.state";
    ASSERT_FALSE(readfile(path).empty());
    uint32_t at30 = framecrc(m);
    // The machine has to be past frame 30, or the load that follows could do nothing and still
    // pass.
    ASSERT_TRUE(m.runto(60));
    m.app->oncommand(id_emu_loadstate);
    EXPECT_EQ(m.app->m_framecount, 30u);
    EXPECT_EQ(framecrc(m), at30);
    EXPECT_TRUE(m.desk.boxes.empty());
}

// ---- key scripts and recordings ----

TEST(keyscripts, AWriterKeepsEveryFramesMaskInFewRanges) {
    // One call of the writer: a frame number and the inputs held in it. Bit 0 is coina, bit 2
    // start1, bit 7 right1 and bit 8 button1.
    struct frame {
        uint32_t number;
        unsigned mask;
    };
    struct writercase {
        std::vector<frame> frames;
        const char *text;
    };
    const writercase cases[] = {
        {{}, ""},
        {{{0, 0}, {1, 0}}, ""},
        {{{5, 1}}, "coina@5"},
        {{{0, 0x80}, {1, 0x80}, {2, 0x81}, {3, 0x01}, {4, 0}}, "right1@0-2,coina@2-3"},
        {{{10, 0x100}, {11, 0}, {12, 0x100}}, "button1@10,button1@12"},
        // A gap in the frames ends a hold.
        {{{10, 0x04}, {11, 0x04}, {20, 0x04}}, "start1@10-11,start1@20"},
        {{{7, 0x1FF}},
         "coina@7,coinb@7,start1@7,start2@7,up1@7,down1@7,left1@7,right1@7,button1@7"},
    };
    for (const writercase &c : cases) {
        // In the fourth case right1 (0x80) is set in frames 0 to 2 and coina (0x01) in 2 and 3,
        // which gives "right1@0-2,coina@2-3", ordered by first frame. A hold ends at a mask
        // without its bit or at a skipped frame number.
        keyscriptwriter w;
        for (const frame &f : c.frames)
            w.add(f.number, f.mask);
        // A hold still open at the last frame must be in the script too: {5, 1} alone gives
        // "coina@5".
        std::string text = formatkeyscript(w.script());
        EXPECT_EQ(text, c.text);
        keyscript back;
        std::string error;
        // Parsing the text and asking for each frame again shows that the short form lost nothing;
        // an empty text has to parse as well.
        ASSERT_EQ(parsekeyscript(text.c_str(), &back, &error), 0) << error;
        for (const frame &f : c.frames)
            EXPECT_EQ(heldmask(back, f.number), f.mask) << text << " frame " << f.number;
    }
}

TEST(keyscripts, AFilesScriptLeavesOutItsComments) {
    // Lines whose first character after blanks is # are dropped, carriage returns and empty lines
    // go too, and the rest is joined by commas. A recording's header lines start with #, which
    // lets the whole file serve as a key script.
    EXPECT_EQ(scriptoffile("# a\ncoina@1\n  # b\r\nstart1@2-3\r\n\n"), "coina@1,start1@2-3");
    EXPECT_EQ(scriptoffile("#only\n"), "");
}

class recordings : public scratch {};

TEST_F(recordings, FromAHardResetReplaysHeadlessToItsCrc) {
    std::string path = dir + "/run.keys";
    std::string keys = "coina@40,start1@70,right1@100-180,button1@150,up1@190-240";
    recordinginfo info;
    {
        machinerun m;
        ASSERT_TRUE(m.start("btime", keys.c_str()));
        // Running to frame 25 first makes the hard reset visible as a frame count that returns to
        // 0.
        ASSERT_TRUE(m.runto(25));
        ASSERT_EQ(startrecording(*m.app, path, true), 0);
        EXPECT_EQ(m.app->m_framecount, 0u); // the hard reset
        ASSERT_TRUE(m.runto(260));
        // The recording stores the CRC of the frame it stops on, so this is taken before stopping.
        uint32_t crc = framecrc(m);
        ASSERT_EQ(stoprecording(*m.app), 0);
        std::string text = readfile(path);
        std::string why;
        ASSERT_EQ(parserecording(text, &info, &why), 0) << why << text;
        EXPECT_EQ(info.set, "btime");
        EXPECT_EQ(info.statename, "");
        EXPECT_EQ(info.first, 0u);
        EXPECT_EQ(info.frames, 260u);
        EXPECT_EQ(info.crc, crc);
        EXPECT_EQ(text.rfind("# vemra recording of btime from a hard reset\n# first=0 "
                             "frames=260 crc=" +
                                 hex(crc) + "\n",
                             0),
                  0u)
            << text;
        // The exact text comes back because these keys are already listed by their first frame and
        // each input is held once.
        EXPECT_EQ(formatkeyscript(info.script), keys);
    }
    // No state is given, so a fresh headless start must equal the hard reset the recording began
    // with.
    EXPECT_EQ(headlesscrc("-romset btime -frames 260 -keys @'" + path + "'"), hex(info.crc));
    // The pad form: the default pad buttons of the same inputs.
    EXPECT_NE(readfile(path).find("\n# pad back@40,start@70,dpright@100-180,a@150,dpup@190-240\n"),
              std::string::npos)
        << readfile(path);
    EXPECT_EQ(headlesscrc("-romset btime -frames 260 -pad @'" + path + "'"), hex(info.crc));
}

TEST_F(recordings, FromAStateReplaysHeadlessAndInTheWindow) {
    std::string path = dir + "/late.keys";
    std::string keys = "coina@40,start1@70,left1@100-230,button1@210";
    recordinginfo info;
    {
        machinerun m;
        ASSERT_TRUE(m.start("btimem", keys.c_str()));
        // The coin at 40 and start at 70 are over by now. They reach the replay through the saved
        // state, while the recorded script covers frames 90 to 250.
        ASSERT_TRUE(m.runto(90));
        ASSERT_EQ(startrecording(*m.app, path, false), 0);
        ASSERT_TRUE(m.runto(250));
        ASSERT_EQ(stoprecording(*m.app), 0);
        std::string why;
        ASSERT_EQ(parserecording(readfile(path), &info, &why), 0) << why;
        EXPECT_EQ(info.statename, "late.keys.state");
        EXPECT_EQ(info.first, 90u);
        // 250 - 90 = 160 frames, counted from the first and not from 0.
        EXPECT_EQ(info.frames, 160u);

        // Played in the window: without the keys, back to the same CRC.
        m.desk.setkeys(keyscript(), m.app->keys());
        ASSERT_EQ(playrecording(*m.app, path), 0);
        EXPECT_EQ(m.app->m_framecount, 90u);
        // One frame past the recording's end at 90 + 160 = 250, by which time the player must have
        // compared the CRC and gone.
        ASSERT_TRUE(m.runto(251));
        EXPECT_EQ(m.app->m_player, nullptr);
        char line[160];
        snprintf(line, sizeof line,
                 "recording %s played to frame 250: crc=%s, recorded crc=%s (the same)",
                 path.c_str(), hex(info.crc).c_str(), hex(info.crc).c_str());
        bool found = false;
        // The line is looked for inside every entry, as an entry may hold more than this text and
        // need not be the last.
        for (const std::string &entry : messagelog)
            found = found || entry.find(line) != std::string::npos;
        EXPECT_TRUE(found) << line;
    }
    EXPECT_EQ(headlesscrc("-romset btimem -loadstate '" + path + ".state' -frames 160 -keys @'" +
                          path + "'"),
              hex(info.crc));
}

TEST_F(recordings, ALoadAResetOrACloseEndsARecordingAsFarAsItGot) {
    const unsigned commands[] = {id_emu_loadstate, id_emu_reset, id_file_close,
                                 id_emu_stoprecording};
    for (unsigned id : commands) {
        SCOPED_TRACE(id);
        machinerun m;
        ASSERT_TRUE(m.start("btime2", "coina@10,right1@20-40"));
        m.app->m_datahome = dir;
        ASSERT_TRUE(m.runto(5));
        // The load command needs a good state in the slot, since a refused load leaves the
        // recording going.
        m.app->oncommand(id_emu_savestate);
        std::string path = dir + "/" + std::to_string(id) + ".keys";
        ASSERT_EQ(startrecording(*m.app, path, true), 0);
        ASSERT_TRUE(m.runto(50));
        // Taken before the command, because a load, reset or close replaces the picture that the
        // recording has to be closed with.
        uint32_t crc = framecrc(m);
        m.app->oncommand(id);
        EXPECT_EQ(m.app->m_recorder, nullptr);
        recordinginfo info;
        std::string why;
        ASSERT_EQ(parserecording(readfile(path), &info, &why), 0) << why;
        EXPECT_EQ(info.frames, 50u);
        EXPECT_EQ(info.crc, crc);
        EXPECT_EQ(formatkeyscript(info.script), "coina@10,right1@20-40");
    }
}

TEST_F(recordings, ARefusedLoadLeavesTheRecordingGoing) {
    machinerun m;
    ASSERT_TRUE(m.start("btime", "coina@10,right1@20-40"));
    m.app->m_datahome = dir;
    ASSERT_TRUE(m.runto(5));
    // The slot's file is no state at all.
    std::string slot = slotpath(dir, "btime", m.app->m_stateslot);
    // writebytes does not create folders, and nothing has been saved to a slot yet.
    std::filesystem::create_directories(std::filesystem::path(slot).parent_path());
    writebytes(slot, std::vector<uint8_t>(64, 0x55));
    std::string path = dir + "/going.keys";
    ASSERT_EQ(startrecording(*m.app, path, true), 0);
    ASSERT_TRUE(m.runto(30));
    m.app->oncommand(id_emu_loadstate);
    ASSERT_FALSE(m.desk.boxes.empty());
    EXPECT_NE(m.app->m_recorder, nullptr) << "a refused load ended the recording";
    ASSERT_TRUE(m.runto(50));
    ASSERT_EQ(stoprecording(*m.app), 0);
    recordinginfo info;
    std::string why;
    ASSERT_EQ(parserecording(readfile(path), &info, &why), 0) << why;
    // Frames from before and after the refused load are in one recording without a gap.
    EXPECT_EQ(info.frames, 50u);
    EXPECT_EQ(info.crc, framecrc(m));
}

// The lines after the counts of a recording without inputs on the default
// pad buttons, as a save writes them.
const std::string noinputs = "# buttons coina=back,coinb=rightshoulder,start1=start,"
                             "start2=leftshoulder,up1=dpup,down1=dpdown,left1=dpleft,"
                             "right1=dpright,button1=a\n# pad \n\n";

TEST_F(recordings, BadRecordingsAreRefused) {
    struct badcase {
        std::string text;
        const char *box;
    };
    const badcase cases[] = {
        {"", "is not a vemra recording"},
        {"coina@5\n", "is not a vemra recording"},
        {"# vemra recording of btime from nowhere\n# first=0 frames=1 crc=00000000\n",
         "is not a vemra recording (it starts from \"nowhere\")"},
        {"# vemra recording of btime from a hard reset\n# frames=1\n",
         "is damaged (its second line is not \"# first=F frames=N crc=XXXXXXXX\")"},
        {"# vemra recording of btime from a hard reset\n# first=0 frames=1 crc=00000000\nup@1\n",
         "is damaged (bad key script: unknown input \"up\" in \"up@1\" (inputs: coina coinb start1 "
         "start2 up1 down1 left1 right1 button1))"},
        {"# vemra recording of btime2 from a hard reset\n# first=0 frames=1 crc=00000000\n" +
             noinputs,
         "is a recording of btime2, not of btime"},
        {"# vemra recording of btime from the state ../x.state\n# first=0 frames=1 "
         "crc=00000000\n",
         "is damaged (its state must lie beside it)"},
        {"# vemra recording of btime from a hard reset\n# first=5 frames=1 crc=00000000\n" +
             noinputs,
         "starts at frame 5, a hard reset at frame 0"},
    };
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    ASSERT_TRUE(m.runto(30));
    // Taken at frame 30; it is the reference for every case and afterwards becomes the state file
    // that does not fit its recording.
    std::vector<uint8_t> before = writestate(*m.app);
    for (const badcase &c : cases) {
        SCOPED_TRACE(c.text);
        std::string path = dir + "/bad.keys";
        writebytes(path, std::vector<uint8_t>(c.text.begin(), c.text.end()));
        EXPECT_EQ(playrecording(*m.app, path), 1);
        ASSERT_FALSE(m.desk.boxes.empty());
        EXPECT_EQ(m.desk.boxes.back(), "error: error playing recording, " + path + " " + c.box);
        EXPECT_TRUE(writestate(*m.app) == before);
        EXPECT_EQ(m.app->m_player, nullptr);
    }
    // Its state is of another frame than the recording's first: refused
    // before the state is put in place.
    std::string state = dir + "/s.state", path = dir + "/late.keys";
    writebytes(state, before);
    const std::string text = "# vemra recording of btime from the state s.state\n"
                             "# first=31 frames=1 crc=00000000\n" +
                             noinputs;
    writebytes(path, std::vector<uint8_t>(text.begin(), text.end()));
    // Moves the machine away from frame 30, so that putting the state in place before checking its
    // frame would show in the comparison.
    ASSERT_TRUE(m.runto(40));
    std::vector<uint8_t> at40 = writestate(*m.app);
    EXPECT_EQ(playrecording(*m.app, path), 1);
    EXPECT_EQ(m.desk.boxes.back(),
              "error: error loading state, " + state + " is of frame 30, not of frame 31");
    EXPECT_TRUE(writestate(*m.app) == at40);
    EXPECT_EQ(m.app->m_player, nullptr);
}

// ---- screenshots ----

TEST_F(scratch, AScreenshotIsTheHeadlessPictureOfTheSameFrame) {
    std::string keys = "coina@30,start1@60,button1@90,right1@100-140";
    machinerun m;
    ASSERT_TRUE(m.start("btime2", keys.c_str()));
    // The test does not create this folder, so saving the screenshot has to.
    m.app->m_pictures = dir + "/pictures/vemra";
    ASSERT_TRUE(m.runto(150));
    // Stopped, the window fades; the screenshot keeps the board's colours.
    m.app->stopemu();
    for (int i = 0; i < 40; i++)
        m.app->idlestep(0);
    m.app->oncommand(id_file_savescreenshot);
    EXPECT_TRUE(m.desk.boxes.empty());
    // The path is known from the log alone, so the message must be the latest entry.
    std::string logged = messagelog.back();
    const char intro[] = "screenshot saved to ";
    ASSERT_EQ(logged.rfind(intro, 0), 0u) << logged;
    // The array's size counts the closing NUL, hence the 1 taken off. The trailing spaces of the
    // entry are then removed to leave the bare path.
    std::string path = logged.substr(sizeof intro - 1);
    while (!path.empty() && path.back() == ' ')
        path.pop_back();
    EXPECT_EQ(path.rfind(dir + "/pictures/vemra/btime2-", 0), 0u) << path;
    EXPECT_EQ(path.substr(path.size() - 4), ".png");

    std::string reference = dir + "/reference.png";
    headlesscrc("-romset btime2 -frames 150 -keys '" + keys + "' -png '" + reference + "'");
    std::string shot = readfile(path), ref = readfile(reference);
    ASSERT_FALSE(ref.empty());
    // One encoder: equal files are equal pixels.
    EXPECT_TRUE(shot == ref) << "the screenshot differs from vemra-headless -png";
    // Just the length is compared, which fixes the form of the name and not its digits.
    EXPECT_EQ(screenshotname("btime", 0).size(), std::string("btime-19700101-000000.png").size());
}

} // namespace

namespace {

// ---- format 1 ----

// The writer of format 1, as vemra wrote it: the six regions whole and the
// last frame.
std::vector<uint8_t> writestatev1(const CVemraApp &app) {
    // Eight bytes of signature, then the format number 1 in four bytes, low byte first.
    std::vector<uint8_t> out = {'V', 'E', 'M', 'R', 'A', 'S', 'T', 0x1A, 1, 0, 0, 0};
    auto put16 = [](std::vector<uint8_t> &o, uint16_t v) {
        o.push_back((uint8_t)v);
        o.push_back((uint8_t)(v >> 8));
    };
    // Appends, unlike the put32 of the same name above, which overwrites at an offset and is
    // hidden in this function.
    auto put32 = [](std::vector<uint8_t> &o, uint32_t v) {
        for (int s = 0; s < 32; s += 8)
            o.push_back((uint8_t)(v >> s));
    };
    out.resize(24);
    // The resize filled bytes 12 to 23 with zeros and at most 11 are copied, so the name always
    // ends in a NUL and has nothing but zeros after it.
    memcpy(out.data() + 12, currentromset->name, strnlen(currentromset->name, 11));
    // Indexed by a ROM's memplace, so the order is fixed and entry 0 stays empty.
    const uint8_t *places[6] = {nullptr, mainmem, soundmem, gfxrom, bgtiles, bgmap};
    put32(out, romchecksum(currentromset, places));
    auto section = [&](const char *tag, const std::vector<uint8_t> &body) {
        // Four letters without the string's NUL, then the length of the body alone, then the body.
        out.insert(out.end(), tag, tag + 4);
        put32(out, (uint32_t)body.size());
        out.insert(out.end(), body.begin(), body.end());
    };
    for (const cpu6502 *c : {&maincpu, &soundcpu}) {
        // Twelve bytes for each processor: five registers, two of pc, four of cycles and one of
        // pending.
        std::vector<uint8_t> b = {c->a, c->x, c->y, c->s, c->p};
        put16(b, c->pc);
        put32(b, c->cycles);
        b.push_back(c->pending);
        section(c == &maincpu ? "CPU0" : "CPU1", b);
    }
    const char *tags[6] = {"MAIN", "SOND", "OPCD", "GFXR", "BGTL", "BGMP"};
    // The tags, regions and sizes are matched by index, so the three lists must keep the same
    // order.
    const uint8_t *regions[6] = {mainmem, soundmem, opcodemem, gfxrom, bgtiles, bgmap};
    const size_t sizes[6] = {mainmemsize, soundmemsize, opcodememsize,
                             gfxromsize,  bgtilessize,  bgmapsize};
    for (int i = 0; i < 6; i++)
        section(tags[i], std::vector<uint8_t>(regions[i], regions[i] + sizes[i]));
    // Called with no buffer it returns the size it needs; the second call fills a vector of that
    // size.
    std::vector<uint8_t> game(savegamestate(nullptr, 0));
    savegamestate(game.data(), (unsigned)game.size());
    section("GAME", game);
    section("PORT", {port0, port1, port2, port3});
    std::vector<uint8_t> schd;
    put32(schd, app.m_framecount);
    put16(schd, app.m_scanline);
    section("SCHD", schd);
    const uint8_t *frame = app.shownframe();
    // The section has 256 * 256 = 65536 bytes either way, as a machine that has shown no frame yet
    // gets a picture of zeros.
    section("PICT", frame ? std::vector<uint8_t>(frame, frame + 256 * 256)
                          : std::vector<uint8_t>(256 * 256, 0));
    // The CRC is worked out before put32 appends to the vector, so it covers every byte in front
    // of it.
    put32(out, (uint32_t)crc32(0L, out.data(), (uInt)out.size()));
    return out;
}

class formats : public scratch {};

TEST_F(formats, AStateOfFormatOneLoadsAndContinuesToTheSameCrc) {
    std::string keys = "coina@30,start1@60,right1@80-200,button1@150";
    for (const char *set : {"btime", "btimem"}) {
        SCOPED_TRACE(set);
        std::string path = dir + "/" + set + "-old.state";
        uint32_t at120 = 0, at300 = 0;
        std::vector<uint8_t> statev2;
        {
            machinerun a;
            ASSERT_TRUE(a.start(set, keys.c_str()));
            ASSERT_TRUE(a.runto(120));
            at120 = framecrc(a);
            writebytes(path, writestatev1(*a.app));
            ASSERT_TRUE(a.runto(300));
            at300 = framecrc(a);
            // Written in the present format by both runs at frame 300, so the run that went
            // through format 1 is compared with one that loaded nothing.
            statev2 = writestate(*a.app);
        }
        machinerun b;
        ASSERT_TRUE(b.start(set, keys.c_str()));
        ASSERT_TRUE(b.runto(15));
        ASSERT_EQ(loadstatefile(*b.app, path), 0) << b.desk.boxes.back();
        EXPECT_EQ(b.app->m_framecount, 120u);
        EXPECT_EQ(framecrc(b), at120);
        ASSERT_TRUE(b.runto(300));
        EXPECT_EQ(framecrc(b), at300);
        EXPECT_TRUE(writestate(*b.app) == statev2) << "the machine differs at frame 300";
    }
}

TEST_F(formats, AStateOfFormatTwoHoldsNoRomBytesAndHasOneSmallSize) {
    for (const char *set : {"btime", "btime2", "btimem"}) {
        SCOPED_TRACE(set);
        machinerun m;
        ASSERT_TRUE(m.start(set, "coina@30,start1@60,right1@80-200,button1@150"));
        ASSERT_TRUE(m.runto(260));
        std::vector<uint8_t> state = writestate(*m.app);
        // Far below the old format, whose picture section alone takes 65536 bytes.
        EXPECT_LE(state.size(), 32768u);
        EXPECT_EQ(state.size(), statesize());
        ASSERT_TRUE(m.runto(261));
        // One frame later the size must be the same: it depends on the format and not on what the
        // machine is doing.
        EXPECT_EQ(writestate(*m.app).size(), state.size());

        // Every 64-byte run of every ROM image of the set, as loaded.
        const int run = 64;
        std::set<std::string> runs;
        const uint8_t *places[6] = {nullptr, mainmem, soundmem, gfxrom, bgtiles, bgmap};
        // A set may take images from its parent, so those count as well; a set without one gives a
        // null here, which the inner loop's condition skips.
        for (const romset *list : {currentromset->parent, currentromset}) {
            for (int k = 0; list && k < 16 && list->roms[k].name; k++) {
                const rom &r = list->roms[k];
                const uint8_t *image = places[r.memplace] + r.offset;
                // The runs start at every byte and overlap, so a copy is found at any alignment.
                // An image of 4096 bytes gives 4096 - 64 + 1 = 4033 runs, one shorter than 64
                // gives none.
                for (int at = 0; at + run <= r.size; at++) {
                    // A run that is one byte value but for a few bytes (a 1
                    // and 63 zeros, as colour RAM may hold) is no content.
                    int most = 0;
                    // Finds how often the commonest value of the run occurs. From 60 of 64 on the
                    // run is left out, so 1 and 63 zeros is skipped, while 59 equal bytes and 5
                    // others is kept.
                    for (int i = 0; i < run; i++)
                        most = std::max(
                            most, (int)std::count(image + at, image + at + run, image[at + i]));
                    if (most >= run - 4) continue;
                    runs.insert(std::string((const char *)image + at, run));
                }
            }
        }
        // With few or no runs collected the search below would pass without testing anything.
        ASSERT_GT(runs.size(), 1000u);
        size_t found = 0;
        for (size_t at = 0; at + run <= state.size(); at++)
            if (runs.count(std::string((const char *)state.data() + at, run))) {
                // The search goes on after a find, so one failing run lists every place.
                found++;
                ADD_FAILURE() << "a ROM run at byte " << at << ": "
                              << ::testing::PrintToString(
                                     std::string((const char *)state.data() + at, run));
            }
        EXPECT_EQ(found, 0u);
    }
}

} // namespace

namespace {

TEST(keyscripts, ACursorGivesEveryFramesMaskAsTheWholeScriptDoes) {
    // Overlapping, nested, single-frame and far ranges of every input.
    std::string error;
    keyscript script;
    // right1@10-12 lies inside right1@3-40, so the end of the inner range must not release the
    // input. The last range ends at the largest 32-bit number, where counting one further would
    // wrap to 0.
    ASSERT_EQ(parsekeyscript("coina@5,right1@3-40,coina@7-9,button1@20,up1@0-1000,down1@35-36,"
                             "start1@500,right1@10-12,left1@4000000000-4294967295",
                             &script, &error),
              0)
        << error;
    // One cursor serves all the frames below, so each answer can depend on where the call before
    // left it.
    keyscriptcursor cursor(script);
    // In order, with gaps, then backwards and on again.
    std::vector<uint32_t> frames;
    for (uint32_t f = 0; f < 60; f++)
        frames.push_back(f);
    // The steps from 1001 to 8 and from 4294967295 to 0 go backwards, and the one from 37 to
    // 4000000000 passes over several ranges at once.
    for (uint32_t f : {100u, 499u, 500u, 501u, 1000u, 1001u, 8u, 9u, 10u, 36u, 37u, 4000000000u,
                       4294967295u, 0u})
        frames.push_back(f);
    // heldmask takes the whole script for each frame and serves as the reference; the ASSERT stops
    // at the first frame that differs.
    for (uint32_t f : frames)
        ASSERT_EQ(cursor.mask(f), heldmask(script, f)) << "frame " << f;
}

} // namespace
