// The romset loader over zip archives written by the tests.
#include <dirent.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/loader.h"
#include "host/log.h"
#include "hostfixtures.h"
#include "testsupport/support.h"

namespace {

// Counts the entries of the process's descriptor folder, including "." and ".." and the descriptor
// opendir itself holds. The number is thus higher than the files really open, but by the same
// amount each time, so only the difference between two calls means something.
int openfiles() {
    int count = 0;
    if (DIR *dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            count++;
        closedir(dir);
    }
    return count;
}

// A file that cannot be opened gives an empty vector, not an error, so callers check the size
// before they index into it.
std::vector<uint8_t> readfile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Truncates what is there, so a test can put a damaged archive in place of a good one under the
// same name.
void writefile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

// Entries of a set with one image replaced (by name), or removed when data is empty.
std::vector<zipitem> withimage(std::vector<zipitem> entries, const std::string &name,
                               std::vector<uint8_t> data, const std::string &stored = "") {
    // Only the first entry of that name is changed. With data and stored both empty it is removed;
    // with stored alone it is renamed and keeps its data; with data alone it keeps its name. A
    // name that is not found leaves the list as it was.
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->name != name) continue;
        if (data.empty() && stored.empty()) {
            // Erasing invalidates the iterator, so the loop must end here; the break below sees to
            // that.
            entries.erase(it);
        } else {
            if (!stored.empty()) it->name = stored;
            if (!data.empty()) it->data = data;
        }
        break;
    }
    return entries;
}

// Stands in for the owner of the memory regions: the global region pointers lead into vectors of
// the fixture, refilled before each test. The filler 0xEE differs from the tags the tests use, so
// a byte the loader never wrote can be told from a loaded one.
class loadertest : public ::testing::Test {
  protected:
    tempdir roms;
    fakedesktop desk;
    std::vector<uint8_t> regions[5];

    void SetUp() override {
        messagelog.clear();
        // The order follows the loader's memplace, which counts from 1: main, sound, graphics,
        // background tiles, background map. Element 0 is place 1, and expectimage relies on this.
        const size_t sizes[5] = {0x10000, 0x10000, 0x6000, 0x2000, 0x800};
        for (int i = 0; i < 5; i++)
            regions[i].assign(sizes[i], 0xEE);
        mainmem = regions[0].data();
        soundmem = regions[1].data();
        gfxrom = regions[2].data();
        bgtiles = regions[3].data();
        bgmap = regions[4].data();
    }
    // The vectors go with the fixture, so the globals must not keep pointing into them.
    void TearDown() override { mainmem = soundmem = gfxrom = bgtiles = bgmap = nullptr; }

    // A failed assertion here leaves only this helper; the calling test carries on and fails later
    // at its load.
    void writeset(const char *name, std::vector<zipitem> entries) {
        ASSERT_TRUE(writezip(roms.file(std::string(name) + ".zip"), entries));
    }
    std::vector<zipitem> entries(const char *name, uint8_t tag) {
        return setentries(setnamed(name), tag);
    }
    // Returns the loader's own result: 0 for success, 1 after a failure that was shown in a box.
    int load(const char *name) { return loadroms(desk, roms.path().c_str(), setnamed(name)); }

    // The only box of a failed load.
    void expectfailure(const char *name, const std::string &message) {
        // The box list must be empty on entry, since exactly one box is expected afterwards. The
        // descriptor count is taken just before the load, so it catches an archive left open on an
        // error path.
        int before = openfiles();
        EXPECT_EQ(load(name), 1);
        EXPECT_EQ(openfiles(), before) << "an archive stayed open";
        ASSERT_EQ(desk.boxes.size(), 1u) << message;
        EXPECT_EQ(desk.boxes[0].text, message);
        EXPECT_EQ(desk.boxes[0].caption, "error");
        EXPECT_EQ(desk.boxes[0].flags, (unsigned)mb_iconerror);
    }

    // Every byte of image k of set s holds its tag, within its region.
    void expectimage(const romset *set, int k, uint8_t tag) {
        const rom &image = set->roms[k];
        // memplace 1 is regions[0], and the image's offset counts from the start of that region.
        // The main program's first image, for example, is checked from mainmem[0xC000] on.
        uint8_t *base = regions[image.memplace - 1].data() + image.offset;
        for (unsigned i = 0; i < image.size; i++)
            ASSERT_EQ(base[i], tag) << image.name << " byte " << i;
    }
};

// Each case lists the archives that exist and the one message expected. The set named is the one
// asked for, even if the gap is in the parent: aa12.7k missing from btime.zip is reported for
// btimem. An entry shorter than its image, such as 0x7FF bytes for ab03.6b, counts as unreadable
// and not as missing, and so does one stored under a folder name count as missing.
TEST_F(loadertest, FailureTableNamesTheRequestedSet) {
    const struct {
        const char *set;
        std::vector<zipitem> btime, own; // empty: no such archive
        std::string message;
    } cases[] = {
        {"btime2", entries("btime", 0x10), {}, "error loading roms, file/dir doesnt exist"},
        {"btime", {}, {}, "error loading roms, file/dir doesnt exist"},
        {"btime2",
         {},
         entries("btime2", 0x40),
         "error opening zip file btime.zip, you need this to run this game"},
        {"btimem", withimage(entries("btime", 0x10), "aa12.7k", {}), entries("btimem", 0x60),
         "error loading rom, aa12.7k is missing from set btimem zip file"},
        // The parent's images are all read, even those the clone replaces.
        {"btimem", withimage(entries("btime", 0x10), "aa04.9b", {}), entries("btimem", 0x60),
         "error loading rom, aa04.9b is missing from set btimem zip file"},
        {"btime",
         withimage(entries("btime", 0x10), "aa04.9b", {}, "roms/aa04.9b"),
         {},
         "error loading rom, aa04.9b is missing from set btime zip file"},
        {"btime",
         withimage(entries("btime", 0x10), "ab03.6b", std::vector<uint8_t>(0x7FF, 1)),
         {},
         "error loading rom, ab03.6b couldnt be read from set btime zip file"},
        {"btime2", entries("btime", 0x10),
         withimage(entries("btime2", 0x40), "aa04.9b2", std::vector<uint8_t>(1, 1)),
         "error loading rom, aa04.9b2 couldnt be read from set btime2 zip file"},
    };
    for (const auto &c : cases) {
        // A new folder for each case, so that an archive from an earlier one cannot satisfy a case
        // that needs it absent.
        tempdir fresh;
        desk.boxes.clear();
        if (!c.btime.empty()) {
            ASSERT_TRUE(writezip(fresh.file("btime.zip"), c.btime));
        }
        if (!c.own.empty()) {
            ASSERT_TRUE(writezip(fresh.file(std::string(c.set) + ".zip"), c.own));
        }
        int before = openfiles();
        EXPECT_EQ(loadroms(desk, fresh.path().c_str(), setnamed(c.set)), 1) << c.message;
        EXPECT_EQ(openfiles(), before) << c.message;
        ASSERT_EQ(desk.boxes.size(), 1u) << c.message;
        EXPECT_EQ(desk.boxes[0].text, c.message);
        EXPECT_EQ(desk.boxes[0].caption, "error");
        EXPECT_EQ(desk.boxes[0].flags, (unsigned)mb_iconerror);
    }
}

TEST_F(loadertest, MissingCloneArchiveFailsBeforeTheParentIsOpened) {
    writeset("btime", entries("btime", 0x10));
    expectfailure("btime2", "error loading roms, file/dir doesnt exist");
    // The loader logs a line before it opens an archive, so an empty log, together with the
    // untouched filler, shows that the parent was not even begun.
    EXPECT_TRUE(messagelog.empty());
    EXPECT_EQ(mainmem[0xC000], 0xEE);
}

TEST_F(loadertest, OwnArchiveThatIsNoZipFailsAfterTheParent) {
    writeset("btime", entries("btime", 0x10));
    writefile(roms.file("btime2.zip"), std::vector<uint8_t>(100, 'x'));
    expectfailure("btime2", "error opening zip file btime2.zip");
    // The second line is there although btime2.zip is no archive: it is logged before the opening
    // is tried. Both lines end in a space.
    ASSERT_EQ(messagelog.size(), 2u);
    EXPECT_EQ(messagelog[0], "loading parent romset roms: " + roms.file("btime.zip") + " ");
    EXPECT_EQ(messagelog[1], "loading romset roms: " + roms.file("btime2.zip") + " ");
    expectimage(setnamed("btime"), 0, 0x10); // the parent's images arrived first
}

TEST_F(loadertest, DamagedArchivesEndInTheLoadersBox) {
    writeset("btime", entries("btime", 0x10));
    std::vector<uint8_t> good = readfile(roms.file("btime.zip"));
    // The steps below index into the first local header and overwrite 16 bytes of its data, so the
    // archive has to be long enough for that.
    ASSERT_GT(good.size(), 200u);

    // Truncated: the central directory is gone.
    writefile(roms.file("btime.zip"),
              std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2));
    expectfailure("btime", "error opening zip file btime.zip");

    // The first entry's local header spoiled: listed, but cannot be opened.
    std::vector<uint8_t> bad = good;
    // Breaks the signature that starts the local header. The central directory at the end is
    // intact, so the entry is still found by name and the failure comes one step later, at
    // opening.
    bad[0] = 'X';
    writefile(roms.file("btime.zip"), bad);
    // expectfailure wants exactly one box, so the one from the previous damage has to go.
    desk.boxes.clear();
    expectfailure("btime", "error loading rom, aa04.9b couldnt be opened from set btime zip file");

    // The first entry's deflated data replaced by a reserved block type.
    bad = good;
    // A local header has 30 fixed bytes, then the name and an extra field, whose lengths stand low
    // byte first at 26 and 28. For aa04.9b, seven characters, and no extra field, the data would
    // start at 30 + 7 = 37.
    size_t data = 30 + (bad[26] | bad[27] << 8) + (bad[28] | bad[29] << 8);
    // The lowest bit of 0xFF marks a last block and the next two, both 1, give the block type
    // deflate reserves, so decompression fails on the first byte.
    for (size_t i = data; i < data + 16; i++)
        bad[i] = 0xFF;
    writefile(roms.file("btime.zip"), bad);
    desk.boxes.clear();
    expectfailure("btime", "error loading rom, aa04.9b couldnt be read from set btime zip file");

    // Garbage throughout.
    for (size_t i = 0; i < good.size(); i++)
        bad[i] = uint8_t(i * 131 + 7);
    // Neighbouring bytes of the pattern differ by 131 modulo 256, so a 'P' (80) is followed by 211
    // and never by 'K' (75): no zip signature can turn up by chance.
    writefile(roms.file("btime.zip"), bad);
    desk.boxes.clear();
    expectfailure("btime", "error opening zip file btime.zip");
}

TEST_F(loadertest, ClonesOverwriteTheParentsImages) {
    writeset("btime", entries("btime", 0x10));
    writeset("btime2", entries("btime2", 0x40));
    writeset("btimem", entries("btimem", 0x60));
    const romset *btime = setnamed("btime");

    // btime2 brings one image of its own, tagged 0x40. The parent's images 1 to 14 must still hold
    // 0x11 to 0x1E, which shows that the parent is loaded first and the clone on top.
    ASSERT_EQ(load("btime2"), 0);
    expectimage(setnamed("btime2"), 0, 0x40);
    for (int k = 1; k < 15; k++)
        expectimage(btime, k, uint8_t(0x10 + k));

    // The regions are not refilled between the loads, so this one runs over what btime2 left
    // behind.
    ASSERT_EQ(load("btimem"), 0);
    for (int k = 0; k < 5; k++)
        expectimage(setnamed("btimem"), k, uint8_t(0x60 + k));
    // k counts within each set's own list. btimem's image 4 and btime's image 4 are both checked
    // and hold different tags, 0x64 and 0x14, so they lie in different places.
    for (int k = 4; k < 15; k++)
        expectimage(btime, k, uint8_t(0x10 + k));
    // bgtiles beyond btime's three planes is never loaded.
    EXPECT_EQ(bgtiles[0x1800], 0xEE);
    EXPECT_TRUE(desk.boxes.empty());
}

TEST_F(loadertest, EntryNamesIgnoreCaseAndLongerEntriesGiveTheirStart) {
    // Twice the 0x1000 bytes of the image. The first byte differs from the rest, so the check at
    // 0xC000 shows that the start of the entry was taken and not its end.
    std::vector<uint8_t> longer(0x2000, 0x77);
    longer[0] = 0x01;
    std::vector<zipitem> set = withimage(entries("btime", 0x10), "aa04.9b", longer, "AA04.9B");
    // Empty data with a new name only renames the entry, so its tag stays.
    set = withimage(set, "ab14.12h", {}, "Ab14.12H");
    for (size_t i = 0; i < set.size(); i += 2)
        set[i].deflate = false; // stored and deflated entries alike
    // An entry that no image asks for must not disturb the load.
    set.push_back({"unrelated.txt", {1, 2, 3}, true});
    writeset("btime", set);

    ASSERT_EQ(load("btime"), 0);
    EXPECT_EQ(mainmem[0xC000], 0x01);
    EXPECT_EQ(mainmem[0xCFFF], 0x77);
    EXPECT_EQ(mainmem[0xD000], 0x11); // the next image, not the entry's second half
    expectimage(setnamed("btime"), 4, 0x14);
    EXPECT_TRUE(desk.boxes.empty());
}

// Through initemu, which owns the regions.
TEST(loader, SuccessfulCloneLoadLogsInOrder) {
    tempdir roms;
    ASSERT_TRUE(writezip(roms.file("btime.zip"), setentries(setnamed("btime"), 0x10)));
    ASSERT_TRUE(writezip(roms.file("btime2.zip"), setentries(setnamed("btime2"), 0x40)));
    // Declared after roms, so the application shuts down before its folder is removed.
    appfixture f;
    f.desk.currentdir = roms.path();
    ASSERT_TRUE(f.start(""));
    // Drops whatever starting up logged, so the indexes below count from initemu's first line.
    messagelog.clear();
    ASSERT_EQ(f.app->initemu(roms.path().c_str(), "btime2"), 0);
    // At least four, as more lines may follow; the assertion keeps the indexes within the log.
    ASSERT_GE(messagelog.size(), 4u);
    EXPECT_EQ(messagelog[0], "initemu: " + roms.path() + " - btime2 ");
    EXPECT_EQ(messagelog[1], "loading parent romset roms: " + roms.file("btime.zip") + " ");
    EXPECT_EQ(messagelog[2], "loading romset roms: " + roms.file("btime2.zip") + " ");
    EXPECT_EQ(messagelog[3], "roms loaded ok from zip file ");
}

// Records the loader never sees in the games table.
const romset parentwithbadplace = {"badparent", nullptr,
                                   0,           0,
                                   0,           0,
                                   nullptr,     nullptr,
                                   nullptr,     nullptr,
                                   nullptr,     nullptr,
                                   nullptr,     {{0x0000, 0x10, 9, "bad.rom"}, {0, 0, 0, nullptr}}};
// Its own image is valid, so a failure can come only from the parent, whose image asks for place 9
// when the places run from 1 to 5.
const romset childofbad = {"badchild", &parentwithbadplace,
                           0,          0,
                           0,          0,
                           nullptr,    nullptr,
                           nullptr,    nullptr,
                           nullptr,    nullptr,
                           nullptr,    {{0x0000, 0x10, 1, "good.rom"}, {0, 0, 0, nullptr}}};
// Place 0 lies just below the valid range, as places count from 1.
const romset ownbadplace = {"ownbad", nullptr,
                            0,        0,
                            0,        0,
                            nullptr,  nullptr,
                            nullptr,  nullptr,
                            nullptr,  nullptr,
                            nullptr,  {{0x0000, 0x10, 0, "bad.rom"}, {0, 0, 0, nullptr}}};
// Place and offset are valid on their own, but 0x7F0 + 0x20 = 0x810 runs past the 0x800 bytes of
// region 5.
const romset pastregion = {"pastend", nullptr,
                           0,         0,
                           0,         0,
                           nullptr,   nullptr,
                           nullptr,   nullptr,
                           nullptr,   nullptr,
                           nullptr,   {{0x07F0, 0x20, 5, "bad.rom"}, {0, 0, 0, nullptr}}};

// The message says "your" when the faulty image belongs to the parent and "my" when it belongs to
// the requested set.
TEST_F(loadertest, TableErrorsNameTheImage) {
    const std::vector<zipitem> files = {{"bad.rom", std::vector<uint8_t>(0x20, 1), true},
                                        {"good.rom", std::vector<uint8_t>(0x10, 2), true}};
    // Every archive holds both files, with bytes enough for the sizes in the records, so a missing
    // or short entry cannot be what fails the load.
    for (const char *name : {"badparent", "badchild", "ownbad", "pastend"})
        writeset(name, files);
    const struct {
        const romset *set;
        const char *whose;
    } cases[] = {{&childofbad, "your"}, {&ownbadplace, "my"}, {&pastregion, "my"}};
    for (const auto &c : cases) {
        desk.boxes.clear();
        int before = openfiles();
        EXPECT_EQ(loadroms(desk, roms.path().c_str(), c.set), 1);
        EXPECT_EQ(openfiles(), before);
        ASSERT_EQ(desk.boxes.size(), 1u);
        EXPECT_EQ(
            desk.boxes[0].text,
            std::string("bug: rom->memplace for file bad.rom is bad, or something fucked up ") +
                c.whose + " memory, email the vemra issue tracker and tell me to help you");
        EXPECT_EQ(desk.boxes[0].caption, "error");
    }
    // The last byte of the region still has its filler, so the image was refused whole; a copy cut
    // off at the region's end would have left a 1 here.
    EXPECT_EQ(bgmap[0x7FF], 0xEE);
}

TEST_F(loadertest, ArchivePathThatOverflowsItsBufferIsRefused) {
    std::string dir = "/" + std::string(502, 'd'); // 503 + "/btime.zip" is 513
    // The folder does not exist either, yet the box speaks of the length: that check comes before
    // the archive is looked for.
    EXPECT_EQ(loadroms(desk, dir.c_str(), setnamed("btime")), 1);
    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, "error loading roms, the path of btime.zip is too long");
    EXPECT_EQ(desk.boxes[0].caption, "error");
}

} // namespace

namespace {

// The archive's bytes with the stored CRC of entry name changed, in its
// local header and in the central directory alike.
std::vector<uint8_t> withwrongcrc(std::vector<uint8_t> zip, const std::string &name) {
    // Scans the bytes for a header signature followed, at nameat, by the entry's name, and changes
    // the CRC at crcat. The loop bound keeps the name comparison inside the archive. Only the
    // start of the stored name is compared, so a longer name beginning the same way would be
    // changed too.
    auto patch = [&](const char *signature, size_t crcat, size_t nameat) {
        for (size_t i = 0; i + nameat + name.size() <= zip.size(); i++) {
            if (memcmp(&zip[i], signature, 4) != 0) continue;
            if (memcmp(&zip[i + nameat], name.data(), name.size()) != 0) continue;
            // Inverting one byte always gives a different CRC, whatever it was.
            zip[i + crcat] ^= 0xFF;
        }
    };
    // The CRC and the name stand at 14 and 30 in a local header, and at 16 and 46 in the central
    // directory. Both copies change alike, so the headers still agree with each other and only the
    // data disagrees.
    patch("PK\3\4", 14, 30);
    patch("PK\1\2", 16, 46);
    return zip;
}

} // namespace

TEST_F(loadertest, AnArchiveThatIsNoFileToReadIsRefusedAtOnceWithItsReason) {
    // The set's own archive and the parent's, each as every kind.
    bool nodevice[2] = {false, false};
    for (const char *set : {"btime", "btime2"}) {
        // Index 5 of "btime" is the terminating null, which selects element 0; in "btime2" it is
        // the '2', which selects element 1.
        bool *none = &nodevice[set[5] == '2'];
        // The odd file is btime.zip in both rounds: the set's own archive for btime, the parent's
        // for btime2.
        for (const oddfile &f : oddfiles(roms.file(set), "btime.zip", archivelimit, none)) {
            SCOPED_TRACE(f.kind + " for " + set);
            std::string dir = f.path.substr(0, f.path.rfind('/'));
            if (std::string(set) == "btime2") {
                // The clone's own archive is sound, so only the parent's can cause the failure.
                ASSERT_TRUE(writezip(dir + "/btime2.zip", entries("btime2", 0x40)));
            }
            desk.boxes.clear();
            auto start = std::chrono::steady_clock::now();
            EXPECT_EQ(loadroms(desk, dir.c_str(), setnamed(set)), 1);
            // A generous limit, meant to catch a load that waits on the file or keeps reading from
            // it rather than to measure speed.
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
            ASSERT_EQ(desk.boxes.size(), 1u);
            std::string opening = std::string(set) == "btime"
                                      ? "error opening zip file btime.zip"
                                      : "error opening zip file btime.zip, you need this to run "
                                        "this game";
            EXPECT_EQ(desk.boxes[0].text, opening + " (" + f.path + f.why + ")");
        }
    }
    // Comes last, so the other kinds of file have been checked for both sets before the test
    // reports itself as skipped.
    if (nodevice[0] || nodevice[1])
        GTEST_SKIP() << "mknod is not permitted here: no device was tried";
}

TEST_F(loadertest, AnEncryptedEntryCouldNotBeOpenedAndABadCrcIsSaid) {
    // zip -P: entries encrypted with the traditional zip encryption.
    tempdir images;
    std::string list;
    for (const zipitem &item : entries("btime", 0x10)) {
        writefile(images.file(item.name), item.data);
        list += " '" + item.name + "'";
    }
    // Changing into the folder first stores the entries under their bare names, which the loader
    // looks for. -0 stores them without compression and -q keeps zip quiet. The zip program has to
    // be installed, and as it adds to an archive that exists, btime.zip must not have been written
    // before this.
    std::string command =
        "cd '" + images.path() + "' && zip -q -0 -P secret '" + roms.file("btime.zip") + "'" + list;
    ASSERT_EQ(system(command.c_str()), 0) << command;
    // The names stay readable in an encrypted archive, so the first image is found and the failure
    // comes at opening it.
    expectfailure("btime", "error loading rom, aa04.9b couldnt be opened from set btime zip file");

    // A stored CRC that does not match its data loads, and the log names it.
    desk.boxes.clear();
    messagelog.clear();
    writefile(roms.file("btime.zip"), withwrongcrc(zipbytes(entries("btime", 0x10)), "ab01.3b"));
    EXPECT_EQ(load("btime"), 0);
    EXPECT_TRUE(desk.boxes.empty());
    // Comparing the whole list shows that the changed entry is named exactly once and that entries
    // with a matching CRC log nothing about it.
    std::vector<std::string> crclines;
    for (const std::string &line : messagelog)
        if (line.find("crc") != std::string::npos) crclines.push_back(line);
    EXPECT_EQ(crclines,
              std::vector<std::string>{"crc of ab01.3b in set btime zip file does not match "});
    expectimage(setnamed("btime"), 0, 0x10);
}
