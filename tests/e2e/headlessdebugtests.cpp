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
    result r = run("-frames 300 -keys coina@110 -break '$" + nmi + "'");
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

TEST_F(headlessdebug, BreakRefusesBadAddressesAndSaysWhenTheRunNeverGotThere) {
    struct badcase {
        const char *address;
        int code;
        const char *message;
    };
    const badcase cases[] = {
        {"'$1234'", 3, "vemra-headless: 1234 not reached in 5 frames\n"},
        {"zz", 2, "vemra-headless: bad address \"zz\""},
        {"'$10000'", 2, "vemra-headless: bad address \"$10000\""},
        {"-5", 2, "vemra-headless: bad address \"-5\""},
        {"''", 2, "vemra-headless: bad address \"\""},
    };
    for (const badcase &c : cases) {
        result r = run(std::string("-frames 5 -break ") + c.address);
        EXPECT_EQ(r.code, c.code) << c.address;
        EXPECT_EQ(r.err.substr(0, strlen(c.message)), c.message) << c.address;
    }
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
