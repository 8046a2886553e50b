// What files can do to vemra and vemra to files: readers that refuse what
// is no regular file or too large without blocking, and read damaged
// scripts alike in the window and headless; saves that never follow a
// symbolic link, never mix two saves and leave nothing behind; screenshots
// that never overwrite; a state's DIP switches kept from the player's;
// recordings that survive a kill and replay with any pad buttons.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "host/capture.h"
#include "host/files.h"
#include "host/log.h"
#include "host/rewind.h"
#include "host/savestate.h"
#include "host/settings.h"
#include "tests/e2e/e2e.h"

namespace {

// Binary mode and operator<< on a std::string put each byte in the file as given, NULs and CR LF
// included, which the damaged scripts below depend on. The stream is a temporary, so the file is
// flushed and closed when the statement ends.
void writetext(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

// CRC-32 over the whole frame buffer. Passed through hex(), it can be compared with what crcof()
// finds in a headless run's output.
uint32_t framecrc(machinerun &m) {
    const auto &fb = m.blitter().framebuffer;
    return (uint32_t)crc32(0L, fb.data(), (uInt)fb.size());
}

// Eight upper-case digits with leading zeros, so 0x1A2B becomes "00001A2B". The zeros matter
// because the result is compared as text.
std::string hex(uint32_t v) {
    char text[16];
    snprintf(text, sizeof text, "%08X", v);
    return text;
}

struct result {
    int code = -1;
    std::string out; // standard output and error
};

// The arguments go through a shell, so callers put each path in single quotes. Standard error is
// appended after standard output, which means a test comparing out exactly also checks that
// nothing was printed on the other stream.
result headless(const std::string &arguments) {
    headlessresult r = runvemraheadless("-roms '" + romsdir() + "' " + arguments);
    return {r.code, r.out + r.err};
}

// Takes the eight characters after the last "crc=". A failing exit code or a missing CRC gives
// "failed: " plus the output, which equals no CRC, so the comparison fails and shows the reason.
std::string crcof(const result &r) {
    size_t at = r.out.rfind("crc=");
    return r.code == 0 && at != std::string::npos ? r.out.substr(at + 4, 8) : "failed: " + r.out;
}

// Directory order is unspecified, so the names are sorted to compare with a fixed list. Names
// starting with a dot are included, which is how leftover temporary files are noticed.
std::vector<std::string> filesin(const std::string &folder) {
    std::vector<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A recording of btime from a hard reset, made here; its text.
std::string makerecording(const std::string &path, const char *keys, uint32_t frames) {
    // Recording begins before the first frame runs, so it covers frames 0 to frames - 1. Any
    // failing step returns "", which callers have to check for.
    machinerun m;
    if (!m.start("btime", keys)) return "";
    if (startrecording(*m.app, path, true) != 0) return "";
    if (!m.runto(frames)) return "";
    if (stoprecording(*m.app) != 0) return "";
    // Read only after stoprecording has succeeded, so the text is the finished file.
    return readfile(path);
}

class files : public scratchcase {};

// ---- readers ----

TEST_F(files, WhatIsNoRegularFileOrTooLargeIsRefusedAtOnceEverywhere) {
    std::string fifo = dir + "/fifo", folder = dir + "/folder", big = dir + "/big";
    // Nothing ever opens this FIFO for writing, so a plain blocking open for reading would hang
    // the test instead of failing it.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(folder);
    // 70 MB that take no room: a script, a recording and a state too large.
    int fd = open(big.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // 70 << 20 is 73,400,320 bytes, all of it a hole in the file.
    ASSERT_EQ(ftruncate(fd, 70 << 20), 0);
    close(fd);
    struct readercase {
        std::string path, why;
    };
    // /dev/zero has no end, so a reader that checked only while reading to the end would not
    // return. Each reason starts with the path, because the window and headless put different
    // words in front of the same text.
    const readercase cases[] = {{fifo, fifo + " is not a regular file"},
                                {folder, folder + " is not a regular file"},
                                {"/dev/zero", "/dev/zero is not a regular file"},
                                {big, big + " is too large"}};
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    ASSERT_TRUE(m.runto(10));
    // Snapshot of the machine after ten frames. No frame runs in the loop, so each refused load or
    // playback must leave a state equal to this one, byte for byte.
    std::vector<uint8_t> before = writestate(*m.app);
    for (const readercase &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(loadstatefile(*m.app, c.path), 1);
        // rfind with position 0 can match only at the start, so this is a prefix test: 0 on a
        // match, npos otherwise. What follows the reason in the box is left open.
        EXPECT_EQ(m.desk.boxes.back().rfind("error: error loading state, " + c.why, 0), 0u)
            << m.desk.boxes.back();
        EXPECT_EQ(playrecording(*m.app, c.path), 1);
        EXPECT_EQ(m.desk.boxes.back().rfind("error: error playing recording, " + c.why, 0), 0u)
            << m.desk.boxes.back();
        EXPECT_TRUE(writestate(*m.app) == before);
        // The option ends in @ and the quoted path follows directly, so the shell joins both into
        // one argument such as -keys @/tmp/x.
        for (const char *option : {"-keys @", "-pad @"}) {
            result r =
                headless("-romset btime -frames 5 " + std::string(option) + "'" + c.path + "'");
            EXPECT_EQ(r.code, 1) << option << r.out;
            EXPECT_NE(r.out.find("vemra-headless: " + c.why), std::string::npos) << r.out;
        }
        result r = headless("-romset btime -frames 5 -loadstate '" + c.path + "'");
        EXPECT_EQ(r.code, 1);
        EXPECT_NE(r.out.find("error loading state, " + c.why), std::string::npos) << r.out;
    }
}

TEST_F(files, DamagedScriptsAreReadAlikeInTheWindowAndHeadless) {
    std::string good = dir + "/good.keys";
    std::string text = makerecording(good, "coina@30,start1@60,right1@80-140", 160);
    ASSERT_FALSE(text.empty());
    recordinginfo info;
    std::string why;
    // Parsing the undamaged text supplies info.crc, the CRC that the harmless variants must still
    // reach after 160 frames.
    ASSERT_EQ(parserecording(text, &info, &why), 0) << why;

    struct scriptcase {
        const char *name;
        std::string text;
        std::string window;   // after "error playing recording, PATH ", or "" for "plays"
        std::string headless; // after "vemra-headless: ", or "" for the good CRC
        bool pad;             // read with -pad @FILE, else -keys @FILE
    };
    // Every line end becomes CR LF. This variant is expected to play to the same picture as the
    // original.
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    std::string withnul = text;
    // The count-and-character form is needed here: a "\0" literal passed as a C string would have
    // length zero and insert nothing.
    withnul.insert(withnul.find("coina@30"), 1, '\0');
    std::string item(10u << 20, '1');
    // Replaces the last line with one item of 10,485,760 digits. The search starts at size - 2 to
    // skip the final newline: in "a\nbc\n" (size 5) it starts at 3, finds the newline at 1 and
    // keeps the first two characters, "a\n".
    std::string huge = text.substr(0, text.rfind('\n', text.size() - 2) + 1) + item + "\n";
    std::string minus = text;
    // "frames=160" is 10 characters long, hence the count; the rest of the line stays intact.
    minus.replace(minus.find("frames=160"), 10, "frames=-1");
    // The pad flag changes only the headless option. The window has one way to play a file, so
    // crlfpad and nulpad expect the same there as crlf and nul.
    const scriptcase cases[] = {
        {"crlf", crlf, "", "", false},
        {"crlfpad", crlf, "", "", true},
        {"nul", withnul, "is damaged (it holds a NUL byte)", "holds a NUL byte", false},
        {"nulpad", withnul, "is damaged (it holds a NUL byte)", "holds a NUL byte", true},
        {"tenmegabyteitem", huge, "is damaged (bad key script: unknown input \"", "bad key script",
         false},
        {"framesminusone", minus,
         "is damaged (its second line is not \"# first=F frames=N crc=XXXXXXXX\")",
         "is damaged (its second line is not", false},
    };
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    for (const scriptcase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/" + c.name + ".keys";
        writetext(path, c.text);
        // Counted before playing, so that a refusal can be shown to add exactly one box, not
        // several and not none.
        size_t boxes = m.desk.boxes.size();
        int played = playrecording(*m.app, path);
        if (c.window.empty()) {
            EXPECT_EQ(played, 0) << (m.desk.boxes.empty() ? "" : m.desk.boxes.back());
            // One machine serves all the cases, so a playback that did start is ended before the
            // next file is tried.
            stopplaying(*m.app);
        } else {
            EXPECT_EQ(played, 1);
            ASSERT_EQ(m.desk.boxes.size(), boxes + 1);
            std::string box = m.desk.boxes.back();
            EXPECT_EQ(box.rfind("error: error playing recording, " + path + " " + c.window, 0), 0u)
                << box.substr(0, 300);
            // An item is quoted a few dozen characters long, never whole.
            EXPECT_LT(box.size(), 400u);
        }
        // 160 frames is the length of the recording, so the CRC printed at the end can be held
        // against info.crc.
        result r = headless(std::string("-romset btime -frames 160 ") +
                            (c.pad ? "-pad @'" : "-keys @'") + path + "'");
        if (c.headless.empty()) {
            EXPECT_EQ(crcof(r), hex(info.crc)) << r.out.substr(0, 300);
        } else {
            EXPECT_NE(r.code, 0);
            EXPECT_NE(r.out.find(c.headless), std::string::npos) << r.out.substr(0, 300);
            // With the ten-megabyte item, echoing the script even once would go far beyond this
            // limit.
            EXPECT_LT(r.out.size(), 8192u) << "headless floods its output";
        }
    }
    // A file with no pad line is no pad form; a picture or a state is
    // refused for its NUL bytes already.
    std::string script = dir + "/script.keys", picture = dir + "/picture.png";
    writetext(script, "coina@5\n");
    // The smallest picture, one pixel. A PNG stores its sizes as four-byte numbers, so it holds
    // NUL bytes even at 1 x 1. The unnamed vector lives until the end of the full expression, long
    // enough for encodepng to read it.
    std::vector<uint8_t> png = encodepng(1, 1, std::vector<uint32_t>{0}.data());
    writetext(picture, std::string(png.begin(), png.end()));
    result r = headless("-romset btime -frames 5 -pad @'" + script + "'");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.out.find("vemra-headless: " + script + " has no \"# pad\" line"), std::string::npos)
        << r.out;
    r = headless("-romset btime -frames 5 -pad @'" + picture + "'");
    EXPECT_EQ(r.code, 1);
    // The picture has no "# pad" line either, so this message also shows that the NUL check comes
    // first.
    EXPECT_NE(r.out.find("vemra-headless: " + picture + " holds a NUL byte"), std::string::npos)
        << r.out;
}

TEST_F(files, ARecordingCutShortOrChangedInPartIsRefusedAlike) {
    std::string good = dir + "/good.keys";
    std::string text = makerecording(good, "coina@30,start1@60,right1@80-140,button1@100", 160);
    ASSERT_FALSE(text.empty());
    recordinginfo info;
    std::string why;
    ASSERT_EQ(parserecording(text, &info, &why), 0) << why;
    // Every cut, at every byte: none reads as a shorter script.
    for (size_t cut = 0; cut < text.size(); cut++) {
        // A fresh info for each cut, so nothing carries over from the one before. The cuts run
        // from the empty text to the text lacking only its final newline.
        recordinginfo cutinfo;
        EXPECT_EQ(parserecording(text.substr(0, cut), &cutinfo, &why), 1)
            << "cut at " << cut << " of " << text.size() << ": " << text.substr(0, cut);
    }
    struct changecase {
        const char *name;
        std::string text;
        std::string why; // after "PATH "
    };
    // The inputs as the recording writes them, newline included. They form its last line, so the
    // search from the end finds where that line starts.
    std::string keysline = "coina@30,start1@60,right1@80-140,button1@100\n";
    size_t keysat = text.rfind(keysline);
    ASSERT_NE(keysat, std::string::npos) << text;
    // Drops button1@100 from the inputs while the pad line still has its a@100, so the two lines
    // no longer agree.
    std::string inkeys = text.substr(0, keysat) + "coina@30,start1@60,right1@80-140\n";
    // The last valid frame is 159, so a range up to 170 leaves the recording. The pad line still
    // ends at 140, yet the expected message is the one about frames: that check has to come before
    // the comparison with the pad line.
    std::string beyond = text.substr(0, keysat) + "coina@30,start1@60,right1@80-170,button1@100\n";
    std::string padline = text;
    // Moves the pad button by one frame and leaves the inputs alone, the reverse of the case
    // above. Both the search text and its replacement are six characters.
    padline.replace(padline.find(",a@100"), 6, ",a@101");
    // In lastitemcut, the 13 characters removed are ",button1@100" and the newline; a newline is
    // then put back, so the file looks complete and only the pad line gives it away. In noend, the
    // final newline alone is missing, and that already counts as cut short.
    const changecase cases[] = {
        {"lastitemcut", text.substr(0, text.size() - 13) + "\n",
         "is damaged (its pad line is not its inputs on its buttons)"},
        {"lastlinelost", text.substr(0, keysat),
         "is cut short (it ends before its last line does)"},
        {"noend", text.substr(0, text.size() - 1),
         "is cut short (it ends before its last line does)"},
        {"oneinputless", inkeys, "is damaged (its pad line is not its inputs on its buttons)"},
        {"beyondframes", beyond, "is damaged (its inputs go beyond its 160 frames)"},
        {"padchanged", padline, "is damaged (its pad line is not its inputs on its buttons)"},
        {"lineafter", text + "coina@150\n", "is damaged (it has lines after its inputs)"},
    };
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    for (const changecase &c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = dir + "/" + c.name + ".keys";
        writetext(path, c.text);
        EXPECT_EQ(playrecording(*m.app, path), 1);
        ASSERT_FALSE(m.desk.boxes.empty());
        EXPECT_EQ(m.desk.boxes.back(), "error: error playing recording, " + path + " " + c.why);
        // A refused file must not leave a player behind, or the next frames would take their
        // inputs from it.
        EXPECT_EQ(m.app->m_player, nullptr);
        for (const char *option : {"-keys @'", "-pad @'"}) {
            result r = headless("-romset btime -frames 160 " + std::string(option) + path + "'");
            EXPECT_EQ(r.code, 1) << option << r.out;
            // The whole output is compared, so a refused script prints its reason and nothing
            // more, such as a CRC line.
            EXPECT_EQ(r.out, "vemra-headless: " + path + " " + c.why + "\n") << option;
        }
    }
    // The whole one still plays, in both.
    EXPECT_EQ(playrecording(*m.app, good), 0);
    EXPECT_EQ(crcof(headless("-romset btime -frames 160 -keys @'" + good + "'")), hex(info.crc));
    EXPECT_EQ(crcof(headless("-romset btime -frames 160 -pad @'" + good + "'")), hex(info.crc));
}

// ---- safe writes ----

TEST_F(files, ASaveFollowsNoSymbolicLinkAndLeavesNothingBehind) {
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    ASSERT_TRUE(m.runto(20));
    std::string path = dir + "/s.state", victim = dir + "/victim";
    writetext(victim, "keep me");
    // Where older saves wrote their temporary file.
    ASSERT_EQ(symlink(victim.c_str(), (path + ".tmp").c_str()), 0);
    // Left by a killed save, and one of a save that still runs (it holds its lock).
    std::string dead = dir + "/.s.state.abcdef.tmp", live = dir + "/.s.state.ghijkl.tmp";
    // Nobody holds a lock on this one, which is what marks it as abandoned; the save is expected
    // to remove it.
    writetext(dead, "half a state");
    writetext(live, "a state being written");
    // Both of a minute ago.
    struct timeval ago[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    ASSERT_EQ(utimes(dead.c_str(), ago), 0);
    ASSERT_EQ(utimes(live.c_str(), ago), 0);
    int held = open(live.c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // flock belongs to the open file description, so a second open of the same file conflicts with
    // it even within this process. The lock lasts until close(held), and therefore through the
    // save below.
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_EQ(savestatefile(*m.app, path), 0);
    EXPECT_EQ(readfile(victim), "keep me");
    // No frame has run since the save, so writing the state again must give the bytes in the file.
    // Running the machine in between would break the comparison.
    std::vector<uint8_t> state = writestate(*m.app);
    EXPECT_EQ(readfile(path), std::string(state.begin(), state.end()));
    // Only the unlocked leftover is gone. The locked one stays, and so does the symbolic link at
    // s.state.tmp, which the save neither followed nor replaced.
    EXPECT_EQ(filesin(dir), (std::vector<std::string>{".s.state.ghijkl.tmp", "s.state",
                                                      "s.state.tmp", "victim"}));
    close(held);
    // A temporary name is a dot, the target's file name, a dot, six characters and ".tmp". The two
    // names refused next have four characters in place of six, and another target's name.
    EXPECT_TRUE(istemporaryof(path, ".s.state.ghijkl.tmp"));
    EXPECT_FALSE(istemporaryof(path, ".s.state.ghij.tmp"));
    EXPECT_FALSE(istemporaryof(path, ".t.state.ghijkl.tmp"));
}

TEST_F(files, OutputsIntoADeviceOrAFifoAreWrittenStraightToAndAFolderIsRefused) {
    // The sizes vemra-headless writes for 30 frames of btime, from a run
    // into regular files.
    result plain = headless("-romset btime -frames 30 -savestate '" + dir + "/s' -png '" + dir +
                            "/p' -trace '" + dir + "/t'");
    // One run writes all three files, while the loop below asks for one output at a time. The
    // comparison holds because the same 30 frames must give the same bytes.
    ASSERT_EQ(plain.code, 0) << plain.out;
    const std::string expected[3] = {readfile(dir + "/s"), readfile(dir + "/p"),
                                     readfile(dir + "/t")};
    const char *const options[3] = {"-savestate", "-png", "-trace"};
    for (int o = 0; o < 3; o++)
        ASSERT_FALSE(expected[o].empty()) << options[o];

    // A character device as /dev/null is, made here.
    std::string device = dir + "/null";
    // Making a device node needs a privilege the test may lack. If it fails, nodevice selects the
    // system's /dev/null below.
    bool nodevice = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0;
    std::string fifo = dir + "/fifo", folder = dir + "/folder";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_directories(folder);
    for (int o = 0; o < 3; o++) {
        SCOPED_TRACE(options[o]);
        std::string option = options[o];
        // The system's /dev/null only where no device could be made: a run
        // that can make one could also replace /dev/null, were it wrong.
        for (const std::string &target : {nodevice ? std::string("/dev/null") : device}) {
            result r = headless("-romset btime -frames 30 " + option + " '" + target + "'");
            EXPECT_EQ(r.code, 0) << target << ": " << r.out;
            struct stat st {};
            ASSERT_EQ(stat(target.c_str(), &st), 0);
            // A save that wrote a temporary file and renamed it over the target would leave a
            // regular file here, even with exit code 0.
            EXPECT_TRUE(S_ISCHR(st.st_mode)) << target << " is still a device";
        }
        // A FIFO with a reader gets the same bytes a file gets.
        std::string got;
        // Opening a FIFO blocks until the other end is opened too, so the reading has to happen
        // beside the headless run. A read of 0 bytes means the writer has closed its end.
        std::thread reader([&] {
            int fd = open(fifo.c_str(), O_RDONLY);
            char buffer[65536];
            ssize_t n;
            while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0)
                got.append(buffer, (size_t)n);
            if (fd >= 0) close(fd);
        });
        result r = headless("-romset btime -frames 30 " + option + " '" + fifo + "'");
        // got belongs to the thread until this join, so it may be compared only afterwards.
        reader.join();
        EXPECT_EQ(r.code, 0) << r.out;
        // Compared inside EXPECT_TRUE so that a failure prints the two sizes and not the binary
        // data.
        EXPECT_TRUE(got == expected[o]) << got.size() << " bytes of " << expected[o].size();
        struct stat st {};
        ASSERT_EQ(stat(fifo.c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "still a FIFO";
        // A reader that goes at once: the write fails with its reason, and
        // the program is not ended by SIGPIPE.
        std::thread quitter([&] {
            int fd = open(fifo.c_str(), O_RDONLY);
            if (fd >= 0) close(fd);
        });
        r = headless("-romset btime -frames 30 " + option + " '" + fifo + "'");
        quitter.join();
        EXPECT_EQ(r.code, 1) << r.out;
        EXPECT_NE(r.out.find("vemra-headless: cannot write " + fifo + ": "), std::string::npos)
            << r.out;
        // A folder is refused before the run, and stays as it was.
        r = headless("-romset btime -frames 30 " + option + " '" + folder + "'");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "vemra-headless: cannot write " + folder + ": it is a folder\n");
        EXPECT_TRUE(std::filesystem::is_empty(folder));
    }
    // Neither leaves a temporary file beside the device or the FIFO.
    std::vector<std::string> names = {"fifo", "folder", "p", "s", "t"};
    // Index 2 lies between "folder" and "p", which keeps the list in the order filesin() returns.
    if (!nodevice) names.insert(names.begin() + 2, "null");
    EXPECT_EQ(filesin(dir), names);
    // The skip comes last, so every check has already run with /dev/null standing in for the
    // device.
    if (nodevice) GTEST_SKIP() << "mknod is not permitted here: only /dev/null was tried";
}

TEST_F(files, TwoSavesToOneNameEachWriteAWholeFile) {
    std::string path = dir + "/both.state";
    // The contents differ in letter and in length, so a mixture shows up either way: an 'a' among
    // the 'b's, or 300000 bytes that are not all 'a'.
    const std::string a(300000, 'a'), b(200000, 'b');
    // One counter per thread, read only after both joins, so no lock or atomic is needed.
    int failures[2] = {0, 0};
    auto saver = [&](const std::string &data, int *failed) {
        // Forty saves per thread make it likely that some of them overlap.
        for (int i = 0; i < 40; i++) {
            std::string error;
            if (writewholefile(path, data.data(), data.size(), &error) != 0) ++*failed;
        }
    };
    std::thread one(saver, std::cref(a), &failures[0]), two(saver, std::cref(b), &failures[1]);
    one.join();
    two.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
    std::string left = readfile(path);
    // Either thread may finish last, so both contents are right as long as the file is one of them
    // whole.
    EXPECT_TRUE(left == a || left == b) << "a mixed file of " << left.size() << " bytes";
    EXPECT_EQ(filesin(dir), std::vector<std::string>{"both.state"});
}

// ---- screenshots ----

TEST_F(files, ThreeScreenshotsInOneSecondAreThreeFiles) {
    machinerun m;
    ASSERT_TRUE(m.start("btime", "coina@10"));
    // This folder does not exist yet; the first screenshot has to create it.
    m.app->m_pictures = dir + "/pictures";
    ASSERT_TRUE(m.runto(30));
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(savescreenshot(*m.app), 0);
        ASSERT_TRUE(m.runto(31 + i));
    }
    std::vector<std::string> names = filesin(dir + "/pictures");
    ASSERT_EQ(names.size(), 3u);
    // Within one second the names are SET-DATE-TIME.png, then -2, -3.
    // "btime-" 8 digits "-" 6 digits, then ".png", "-2.png" or "-3.png".
    auto wellnamed = [](const std::string &name) {
        // Each d stands for one digit and the other characters for themselves. That works because
        // "btime" contains no d.
        const std::string form = "btime-dddddddd-dddddd";
        if (name.size() < form.size()) return false;
        for (size_t i = 0; i < form.size(); i++)
            if (form[i] == 'd' ? !isdigit((unsigned char)name[i]) : name[i] != form[i])
                return false;
        std::string tail = name.substr(form.size());
        return tail == ".png" || tail == "-2.png" || tail == "-3.png";
    };
    int numbered = 0;
    for (const std::string &name : names) {
        EXPECT_TRUE(wellnamed(name)) << name;
        // Counts by length: a name ending in "-2.png" or "-3.png" has 27 characters, one ending in
        // ".png" has 25.
        numbered += name.size() == std::string("btime-20270101-031500-2.png").size();
    }
    // Unless a second began between them, two are numbered.
    std::string stamps = names[0].substr(0, 21) + names[2].substr(0, 21);
    // The first 21 characters are the set, date and time. The names are sorted, so if the first
    // and last agree here, all three were taken in the same second.
    if (names[0].substr(0, 21) == names[2].substr(0, 21)) {
        EXPECT_EQ(numbered, 2) << stamps;
    }
    EXPECT_TRUE(m.desk.boxes.empty());
}

// ---- DIP switches ----

TEST_F(files, AStatesDipSwitchesAreTheSessionsAndNotStored) {
    const char dips[] = "Software\\Kelpmoor\\vemra\\dips";
    std::string path = dir + "/dips.state";
    {
        machinerun a;
        // The store keeps a bank as decimal text with a closing NUL. These two values differ from
        // those machine b starts with, so it is clear below where a value came from.
        a.store.keys[dips]["btime_dip1"] = std::string("18") + '\0';
        a.store.keys[dips]["btime_dip2"] = std::string("5") + '\0';
        ASSERT_TRUE(a.start("btime"));
        ASSERT_TRUE(a.runto(20));
        ASSERT_EQ(savestatefile(*a.app, path), 0);
    }
    machinerun b;
    b.store.keys[dips]["btime_dip1"] = std::string("63") + '\0';
    b.store.keys[dips]["btime_dip2"] = std::string("31") + '\0';
    ASSERT_TRUE(b.start("btime"));
    ASSERT_TRUE(b.runto(10));
    ASSERT_EQ(loadstatefile(*b.app, path), 0);
    const dipbanks *banks = getdipbanks();
    // The banks are reached through pointers to the live values, so this reads what the machine
    // runs with, not what the store holds.
    EXPECT_EQ(*banks->value[0], 18);
    EXPECT_EQ(*banks->value[1], 5);
    // Closing is the moment the session's switches could reach the store. The expected values are
    // b's own 63 and 31, not the 18 and 5 of the state.
    b.app->closeemu(true);
    EXPECT_EQ(b.store.keys[dips]["btime_dip1"], std::string("63") + '\0');
    EXPECT_EQ(b.store.keys[dips]["btime_dip2"], std::string("31") + '\0');

    // Switches the player sets after the load are the player's.
    machinerun c;
    // c starts from the 63 and 31 that b left, so any other value after closing was written by c.
    c.store = b.store;
    ASSERT_TRUE(c.start("btime"));
    ASSERT_EQ(loadstatefile(*c.app, path), 0);
    *getdipbanks()->value[1] = 7;
    c.app->closeemu(true);
    // Only bank 2 was changed after the load, yet bank 1 is stored as well, with the state's 18 in
    // place of 63. One change by the player makes both banks of the session the player's.
    EXPECT_EQ(c.store.keys[dips]["btime_dip1"], std::string("18") + '\0');
    EXPECT_EQ(c.store.keys[dips]["btime_dip2"], std::string("7") + '\0');
}

// ---- recordings ----

TEST_F(files, ARecordingKilledHalfwayPlaysAsFarAsItGot) {
    std::string path = dir + "/killed.keys";
    const char keys[] = "coina@30,start1@60,right1@80-150,button1@120";
    // SIGKILL cannot be caught and runs no destructors, so the recording has to be made in a
    // process of its own.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        machinerun m;
        // The child leaves through _exit so that it never returns into the test runner. Codes 3
        // and 4 are normal exits, so the parent's WIFSIGNALED check fails on them and prints the
        // status.
        if (!m.start("btime", keys) || startrecording(*m.app, path, true) != 0) _exit(3);
        // Paced, as in the window: the file is written after each second.
        settings::framelimit = 1;
        m.runto(150);
        raise(SIGKILL);
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    recordinginfo info;
    std::string why;
    ASSERT_EQ(parserecording(readfile(path), &info, &why), 0) << why << readfile(path);
    // Written once a second of frames: the last second is what is lost.
    EXPECT_GE(info.frames, 150u - 57u);
    EXPECT_LE(info.frames, 150u);
    // Runs exactly as many frames as the file claims, which shows that its frame count, inputs and
    // CRC were written together and fit each other.
    EXPECT_EQ(crcof(headless("-romset btime -frames " + std::to_string(info.frames) + " -keys @'" +
                             path + "'")),
              hex(info.crc));
    // Every name has to be the recording itself, so the repeated writing must not leave a
    // temporary file behind either.
    for (const std::string &name : filesin(dir))
        EXPECT_EQ(name, "killed.keys");
}

TEST_F(files, ARecordingMadeWithOtherPadButtonsReplaysWithPad) {
    std::string path = dir + "/pad.keys";
    uint32_t crc = 0;
    {
        machinerun m;
        // coina on guide, start1 on the left stick's click, right1 on x.
        ASSERT_TRUE(m.start("btime", "", "guide@30,leftstick@60,x@80-150,a@120"));
        // The buttons are changed before the recording starts and before any frame runs, so the
        // whole recording uses one assignment. button1 keeps its a.
        m.app->m_padbuttons[0] = pad_guide;
        m.app->m_padbuttons[2] = pad_leftstick;
        m.app->m_padbuttons[7] = pad_x;
        ASSERT_EQ(startrecording(*m.app, path, true), 0);
        ASSERT_TRUE(m.runto(180));
        // Taken after the last recorded frame, as the reference for both replays below.
        crc = framecrc(m);
        ASSERT_EQ(stoprecording(*m.app), 0);
    }
    std::string text = readfile(path);
    EXPECT_NE(text.find("\n# buttons coina=guide,coinb=rightshoulder,start1=leftstick,"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n# pad guide@30,leftstick@60,x@80-150,a@120\n"), std::string::npos)
        << text;
    // The same file is read once by its pad line and once by its inputs, and both have to end on
    // the picture the live run showed.
    EXPECT_EQ(crcof(headless("-romset btime -frames 180 -pad @'" + path + "'")), hex(crc));
    EXPECT_EQ(crcof(headless("-romset btime -frames 180 -keys @'" + path + "'")), hex(crc));
    // Given as a script, the same names; the default buttons apply.
    EXPECT_EQ(headless("-romset btime -frames 5 -pad guide@1,leftstick@2,rightstick@3").code, 0);
}

TEST_F(files, APlaybackIsShownAndCanBeStopped) {
    std::string path = dir + "/shown.keys";
    ASSERT_FALSE(makerecording(path, "coina@30,start1@60", 300).empty());
    machinerun m;
    // The machine's own script holds right1 down throughout, like a player leaning on a key while
    // the recording plays.
    ASSERT_TRUE(m.start("btime", "right1@0-1000"));
    ASSERT_EQ(playrecording(*m.app, path), 0);
    EXPECT_EQ(m.desk.notes.back(), "playing recording");
    ASSERT_TRUE(m.runto(130));
    EXPECT_EQ(m.desk.title, "vemra - playback");
    ASSERT_NE(m.app->m_player, nullptr);
    // The recording holds no right1: its frames had none.
    EXPECT_EQ(frameinputs(*m.app, 0x80) & 0x80, 0u);
    // Frame 130 is well inside the 300 recorded frames, so it is this command that ends the
    // playback and not the end of the file.
    m.app->oncommand(id_emu_stopplayback);
    EXPECT_EQ(m.app->m_player, nullptr);
    EXPECT_EQ(m.desk.notes.back(), "playback stopped");
    // The keys count again.
    EXPECT_EQ(frameinputs(*m.app, 0x80), 0x80u);
    // Going from 130 to 200 passes frame 192, a multiple of 64, so the title is written again
    // without the playback.
    ASSERT_TRUE(m.runto(200));
    EXPECT_NE(m.desk.title.find(" fps"), std::string::npos) << m.desk.title;
}

TEST_F(files, ARecordingIsInTheTitleAndWhatEndsItSaysSoOnThePicture) {
    // Each case pairs the expected note with the action that causes it. Rewinding is called
    // directly; the others go through their menu command.
    const struct {
        const char *why;
        void (*end)(CVemraApp &app);
    } cases[] = {
        {"recording stopped", [](CVemraApp &app) { app.oncommand(id_emu_stoprecording); }},
        {"recording ended by reset", [](CVemraApp &app) { app.oncommand(id_emu_reset); }},
        {"recording ended by hard reset", [](CVemraApp &app) { app.oncommand(id_emu_hardreset); }},
        {"recording ended by close", [](CVemraApp &app) { app.oncommand(id_file_close); }},
        {"recording ended by load", [](CVemraApp &app) { app.oncommand(id_emu_loadstate); }},
        {"recording ended by rewind", [](CVemraApp &app) { rewindstep(app); }},
    };
    for (const auto &c : cases) {
        machinerun m;
        ASSERT_TRUE(m.start("btime"));
        // State slots are kept under this folder, so the save below stays inside the scratch
        // folder.
        m.app->m_datahome = dir;
        ASSERT_TRUE(m.runto(10));
        // The load case needs a state to load, and it has to exist before the recording starts.
        m.app->oncommand(id_emu_savestate);
        const std::string path = dir + "/ended.keys";
        // Passing false starts the recording at the current frame without a hard reset. Frames 10
        // to 139 are then recorded, which gives the "first=10 frames=130" expected below.
        ASSERT_EQ(startrecording(*m.app, path, false), 0);
        ASSERT_TRUE(m.runto(140)) << "past a 64th frame, which writes the title";
        EXPECT_EQ(m.desk.title, "vemra - recording");
        c.end(*m.app);
        EXPECT_EQ(m.app->m_recorder, nullptr) << c.why;
        ASSERT_FALSE(m.desk.notes.empty());
        EXPECT_EQ(m.desk.notes.back(), std::string(c.why) + ": ended.keys");
        EXPECT_NE(readfile(path).find("# first=10 frames=130 crc="), std::string::npos)
            << c.why << ": written as far as it got\n"
            << readfile(path);
    }
}

TEST_F(files, APlaybackEndsSayingWhetherThePictureMatchesTheRecording) {
    std::string path = dir + "/verdict.keys";
    std::string text = makerecording(path, "coina@30,start1@60", 120);
    ASSERT_FALSE(text.empty());
    // The first pass plays the file as recorded. The second overwrites its eight CRC digits, and
    // the file must still be accepted, since the CRC is judged only when the playback ends.
    for (bool same : {true, false}) {
        if (!same) {
            size_t at = text.find(" crc=") + 5;
            text.replace(at, 8, "00000000");
            writetext(path, text);
        }
        machinerun m;
        ASSERT_TRUE(m.start("btime"));
        ASSERT_EQ(playrecording(*m.app, path), 0);
        // Ten frames more than the recording holds, so the playback ends by itself.
        ASSERT_TRUE(m.runto(130));
        EXPECT_EQ(m.app->m_player, nullptr);
        EXPECT_EQ(m.desk.notes.back(),
                  same ? "playback ended: the picture matches the recording"
                       : "playback ended: the picture differs from the recording");
    }
}

TEST_F(files, SlotsSayWhatTheyDidOnThePicture) {
    machinerun m;
    ASSERT_TRUE(m.start("btime"));
    m.app->m_datahome = dir;
    ASSERT_TRUE(m.runto(20));
    // The slot commands are numbered in sequence from slot 0, so adding 3 selects slot 3. Nothing
    // has been saved there yet, so the load has to answer with a note and not a box.
    m.app->oncommand(id_emu_slot0 + 3);
    m.app->oncommand(id_emu_loadstate);
    EXPECT_TRUE(m.desk.boxes.empty()) << m.desk.boxes.back();
    ASSERT_FALSE(m.desk.notes.empty());
    EXPECT_EQ(m.desk.notes.back(), "slot 3 is empty");
    EXPECT_EQ(messagelog.back().rfind("slot 3 is empty", 0), 0u);
    m.app->oncommand(id_emu_savestate);
    EXPECT_EQ(m.desk.notes.back(), "state 3 saved");
    ASSERT_TRUE(m.runto(40));
    m.app->oncommand(id_emu_loadstate);
    EXPECT_EQ(m.desk.notes.back(), "state 3 loaded");
    // The state was saved at frame 20 and the machine ran on to 40, so a count of 20 shows that
    // the load took effect.
    EXPECT_EQ(m.app->m_framecount, 20u);
    // The slot is a setting, kept for the next run.
    EXPECT_EQ(settings::slot, 3);
    std::vector<uint32_t> thumbnail;
    ASSERT_TRUE(statethumbnail(slotpath(dir, "btime", 3), &thumbnail));
    ASSERT_EQ(thumbnail.size(), (size_t)thumbnailsize * thumbnailsize);
    // Every fourth pixel of the picture of frame 19, upright, as it was saved.
    ASSERT_EQ(loadstatefile(*m.app, slotpath(dir, "btime", 3)), 0);
    std::vector<uint32_t> picture;
    ASSERT_TRUE(screenpicture(*m.app, &picture));
    // Thumbnail pixel (x, y) is picture pixel (4x + 2, 4y + 2), with 256 pixels to a picture row.
    // For x = 1, y = 0 that is column 6 of row 2, index 518.
    for (int y = 0; y < thumbnailsize; y++)
        for (int x = 0; x < thumbnailsize; x++)
            ASSERT_EQ(thumbnail[y * thumbnailsize + x], picture[(4 * y + 2) * 256 + 4 * x + 2])
                << x << "," << y;
    // Slot 4 was never saved, so there is no thumbnail to return.
    EXPECT_FALSE(statethumbnail(slotpath(dir, "btime", 4), &thumbnail));
    // The slot is a static setting shared by the tests in this process, so it is put back to 0 for
    // those that follow.
    settings::slot = 0;
}

} // namespace
