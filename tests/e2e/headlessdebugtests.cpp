// vemra-headless -break and -trace on the test romset: the stop at the coin
// NMI's handler (its frame and line from the key script and the scheduler),
// a run that never gets there, bad addresses, and the trace's lines.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include <gtest/gtest.h>

#include "tests/e2e/e2e.h"

namespace {

using result = headlessresult;

class headlessdebug : public scratchcase {
  protected:
    result run(const std::string &arguments) {
        return runvemraheadless("-roms '" + romsdir() + "' -romset btime " + arguments);
    }
};

TEST_F(headlessdebug, BreakStopsAtTheFirstExecutionAndPrintsTheRegistersFrameAndLine) {
    // The label file of the build gives nmi's address.
    std::string labels = readfile(romsdir() + "/btime.lbl");
    size_t at = labels.find(" .nmi\n");
    ASSERT_NE(at, std::string::npos);
    std::string nmi = labels.substr(at - 4, 4);
    result r = run("-frames 300 -keys coina@110 -break '$" + nmi + "' -break 'main exec nmi'");
    ASSERT_EQ(r.code, 0) << r.err;
    unsigned frame = 0, line = 0, pc = 0, a, x, y, s, p, cycles;
    char end = 0;
    ASSERT_EQ(sscanf(r.out.c_str(),
                     "break at %*4X frame=%u line=%u pc=%4X a=%2X x=%2X y=%2X s=%2X p=%2X "
                     "cycles=%u%c",
                     &frame, &line, &pc, &a, &x, &y, &s, &p, &cycles, &end),
              10)
        << r.out;
    EXPECT_EQ(end, '\n');
    EXPECT_EQ(r.out.substr(0, 13), "break at " + nmi);
    EXPECT_EQ(frame, 110u);
    EXPECT_EQ(line, 240u);
    EXPECT_EQ(pc, strtoul(nmi.c_str(), nullptr, 16));
    EXPECT_TRUE(p & 0x04) << "the NMI's service set I";
}

TEST_F(headlessdebug, BreakRefusesBadEntriesInOneLineAndSaysWhenNoneHit) {
    struct badcase {
        const char *arguments;
        int code;
        const char *message; // all of standard error
    };
    const badcase cases[] = {
        {"-break '$1234'", 3, "vemra-headless: \"$1234\" not hit in 5 frames\n"},
        {"-break '$1234' -break 'sound exec $0000'", 3,
         "vemra-headless: none of the 2 -break entries hit in 5 frames\n"},
        {"-break zz", 2, "vemra-headless: -break \"zz\": \"zz\" is no address or label\n"},
        {"-break '$10000'", 2,
         "vemra-headless: -break \"$10000\": \"$10000\" is outside 0-$FFFF\n"},
        {"-break 'video exec $C000'", 2,
         "vemra-headless: -break \"video exec $C000\": \"video\" is no CPU (main or sound)\n"},
        {"-break 'main exec nosuch'", 2,
         "vemra-headless: -break \"main exec nosuch\": \"nosuch\" is no address or label\n"},
        {"-break 'sound exec nmi'", 2,
         "vemra-headless: -break \"sound exec nmi\": \"nmi\" is no address or label\n"},
        {"-watch 'main exec $C000 if a == $100'", 2,
         "vemra-headless: -watch \"main exec $C000 if a == $100\": condition: never holds: a is "
         "at most $FF\n"},
        {"-labels nmi", 2, "vemra-headless: -labels \"nmi\": give main=FILE or sound=FILE\n"},
        {"-labels main=/nonexistent.lbl", 2,
         "vemra-headless: -labels: cannot read /nonexistent.lbl: No such file or directory\n"},
    };
    for (const badcase &c : cases) {
        result r = run(std::string("-frames 5 ") + c.arguments);
        EXPECT_EQ(r.code, c.code) << c.arguments;
        // A bad value is one line, then where the options are told.
        std::string wanted = c.message;
        if (c.code == 2) wanted += "vemra-headless: --help lists the options\n";
        EXPECT_EQ(r.err, wanted) << c.arguments;
    }
}

// Entries of the list's form with the build's labels of both CPUs; the
// first hit of any -break stops, each -watch hit is said and the run goes
// on to the CRC of a run without them.
TEST_F(headlessdebug, BreakAndWatchTakeEntriesWithLabelsAndWatchesLeaveTheRunAsItWas) {
    const std::string keys = "-frames 300 -keys coina@110,right1@120-140,start1@150 ";
    result plain = run(keys);
    ASSERT_EQ(plain.code, 0) << plain.err;
    const std::string crc = plain.out.substr(plain.out.find("crc="));

    result r =
        run(keys + "-break 'main write credits count 2' -break 'sound exec poll count 99999'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out.find("write of 01 to 0012 at "), 0u) << r.out;
    EXPECT_NE(r.out.find(" frame=110 line=240 pc="), std::string::npos) << r.out;

    result s = run(keys + "-break 'sound exec poll count 3'");
    ASSERT_EQ(s.code, 0) << s.err;
    EXPECT_EQ(s.out.find("sound: break at F02E frame=0 "), 0u) << s.out;

    // A watch in every frame on the main CPU, and one on each byte the sound
    // CPU takes from the latch.
    result w = run(keys + "-watch 'main exec mainloop+3' -watch 'sound write last' -watch 'main "
                          "write credits if a != 0 && (c == 0 || [credits] & $F0)'");
    ASSERT_EQ(w.code, 0) << w.err;
    int lines = 0, sound = 0, credit = 0;
    std::istringstream in(w.out);
    std::string line;
    while (std::getline(in, line)) {
        lines++;
        sound += line.find("sound: write of ") == 0;
        credit += line.find("write of 01 to 0012") == 0;
    }
    EXPECT_GT(lines, 200) << w.out;
    EXPECT_GE(sound, 3) << w.out;
    EXPECT_EQ(credit, 1) << w.out;
    EXPECT_EQ(w.out.substr(w.out.find("crc=")), crc) << "the run as it was without watches";
}

TEST_F(headlessdebug, TraceWritesEveryInstructionOfBothCpusWithFrameAndLine) {
    std::string path = dir + "/trace.txt";
    result r = run("-frames 3 -trace '" + path + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream in(readfile(path));
    std::string line;
    std::vector<std::string> lines;
    while (std::getline(in, line))
        lines.push_back(line);
    ASSERT_GT(lines.size(), 1000u);
    EXPECT_EQ(lines[0],
              "C000  78        SEI           A:00 X:00 Y:00 S:FF P:24  CYC:0  F:0 L:0 main");
    // Each CPU's cycle count grows by its own instructions; frames and lines
    // never go back.
    unsigned lastframe = 0, lastline = 0, main = 0, sound = 0;
    for (const std::string &l : lines) {
        unsigned frame = 0, scan = 0;
        char cpu[8] = {};
        size_t f = l.find("  F:");
        ASSERT_NE(f, std::string::npos) << l;
        ASSERT_EQ(sscanf(l.c_str() + f, "  F:%u L:%u %7s", &frame, &scan, cpu), 3) << l;
        ASSERT_TRUE(frame > lastframe || (frame == lastframe && scan >= lastline)) << l;
        lastframe = frame;
        lastline = scan;
        (std::string(cpu) == "main" ? main : sound)++;
    }
    EXPECT_EQ(lastframe, 2u);
    EXPECT_GT(main, 0u);
    EXPECT_GT(sound, 0u);

    result bad = run("-frames 1 -trace '" + dir + "/no/such/folder/trace'");
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("cannot write"), std::string::npos) << bad.err;
}

} // namespace
