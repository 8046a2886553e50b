// vemra-headless as a program: its output on success, its files, and its
// messages and exit codes for every kind of bad input.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

#include "tests/e2e/e2e.h"

namespace {

using result = headlessresult;

// Fixture for the tests that start vemra-headless as a separate process. They can judge it only by
// its exit code, the text it prints and the files it leaves in dir, so a machine run in this
// process serves as the reference where frames matter.
class runner : public scratchcase {
  protected:
    // Runs vemra-headless with arguments (already quoted for the shell).
    result run(const std::string &arguments) { return runvemraheadless(arguments); }

    // The quotes keep a path with spaces as one shell argument; the path itself must not hold a
    // single quote.
    std::string roms() { return "'" + romsdir() + "'"; }
};

TEST_F(runner, PrintsFramesTimeRateAndTheCrcOfTheLastFrame) {
    std::string png = dir + "/last.png", periods = dir + "/periods.txt";
    result r = run("-roms " + roms() + " -romset btime -frames 150 -keys coina@110,right1@110-120" +
                   " -png '" + png + "' -periods '" + periods + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // One line: frames=N seconds=S fps=F crc=XXXXXXXX.
    unsigned frames = 0;
    double seconds = -1, fps = -1;
    char crcshown[16] = {}, end = 0;
    // The count of 5 includes the trailing %c, so output that ends right after the CRC gives 4 and
    // fails. %15 leaves room for the terminating null in crcshown, and a lower-case digit would
    // end the CRC early.
    ASSERT_EQ(sscanf(r.out.c_str(), "frames=%u seconds=%lf fps=%lf crc=%15[0-9A-F]%c", &frames,
                     &seconds, &fps, crcshown, &end),
              5)
        << r.out;
    EXPECT_EQ(frames, 150u);
    EXPECT_GT(seconds, 0);
    EXPECT_GT(fps, 0);
    EXPECT_EQ(strlen(crcshown), 8u);
    EXPECT_EQ(end, '\n');
    // The first newline must also be the last character, which rules out a second line that sscanf
    // would not notice.
    EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;

    // The same run in this process gives the same frame buffer.
    machinerun same;
    // The key script must stay the same as the one given to the program above, or the two CRCs
    // have no reason to agree.
    ASSERT_TRUE(same.start("btime", "coina@110,right1@110-120"));
    ASSERT_TRUE(same.runto(150));
    const auto &fb = same.blitter().framebuffer;
    char crc[16];
    // crc32 returns an unsigned long, hence %lX; the 08 keeps leading zeros, so a CRC of 12ABCD
    // compares as 0012ABCD.
    snprintf(crc, sizeof crc, "%08lX", crc32(0L, fb.data(), (uInt)fb.size()));
    EXPECT_STREQ(crcshown, crc);

    // The PNG holds the picture as the window shows it, rotated.
    std::string bytes = readfile(png);
    // 33 bytes are the 8-byte signature and the whole IHDR chunk: 4 of length, 4 of type, 13 of
    // data and 4 of CRC.
    ASSERT_GT(bytes.size(), 33u);
    EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1A\n", 8));
    EXPECT_EQ(bytes.substr(12, 4), "IHDR");
    // IHDR's data starts at byte 16 with two big-endian 32-bit numbers. Only the low two bytes of
    // each are read, so 256 is 1 * 256 + 0.
    const unsigned char *header = (const unsigned char *)bytes.data() + 16;
    EXPECT_EQ(header[2] * 256 + header[3], 256); // width
    EXPECT_EQ(header[6] * 256 + header[7], 256); // height
    EXPECT_EQ(bytes.substr(37, 4), "IDAT");
    const unsigned char *b = (const unsigned char *)bytes.data() + 33;
    // The chunk length is big-endian. The first byte is widened before its shift because a byte of
    // 128 or more shifted by 24 would not fit an int.
    uLong idatsize = (uLong)b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3];
    // The data starts at 33 + 8 = 41, so this keeps uncompress from reading past the end of the
    // file.
    ASSERT_LE(41 + idatsize, bytes.size());
    // PNG puts a filter byte before each row, so a row takes 1 + 3 * 256 = 769 bytes and the
    // picture 196864.
    std::vector<uint8_t> raw(256 * (1 + 3 * 256));
    uLongf rawsize = raw.size();
    // rawsize goes in as the room available and comes back as the bytes written. The whole zlib
    // stream has to be in this one IDAT chunk, or the call fails.
    ASSERT_EQ(uncompress(raw.data(), &rawsize, b + 8, idatsize), Z_OK);
    ASSERT_EQ(rawsize, raw.size());
    int bad = 0;
    for (int y = 0; y < 256; y++) {
        for (int x = 0; x < 256; x++) {
            // Skips the row's filter byte: pixel x=2, y=1 is at 769 + 1 + 6 = 776. The filter is
            // not undone, so the comparison relies on rows stored with filter type 0.
            const uint8_t *p = raw.data() + y * (1 + 3 * 256) + 1 + 3 * x;
            uint32_t shown = (uint32_t)p[0] << 16 | p[1] << 8 | p[2];
            // Mismatches are counted so that a wrong picture gives one failure and not up to
            // 65536.
            bad += shown != same.blitter().picture()[y * 256 + x];
        }
    }
    EXPECT_EQ(bad, 0);

    // One period a frame, in nanoseconds.
    std::istringstream lines(readfile(periods));
    int count = 0;
    long long period = 0;
    // The loop ends at the end of the file or at text that is not a number; the count afterwards
    // tells a full file from a broken one.
    while (lines >> period) {
        EXPECT_GT(period, 0);
        count++;
    }
    EXPECT_EQ(count, 150);
}

TEST_F(runner, VerboseCopiesTheLogToStandardError) {
    // A clone is used because its load also logs the parent romset. The lines looked for come from
    // loading, so one frame is enough.
    result r = run("-roms " + roms() + " -romset btime2 -frames 1 -v");
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("loading parent romset roms: "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("roms loaded ok from zip file"), std::string::npos) << r.err;
}

TEST_F(runner, FrameLimitPacesTo57FramesASecond) {
    std::string periods = dir + "/periods.txt";
    result r =
        run("-roms " + roms() + " -romset btime -frames 20 -framelimit -periods '" + periods + "'");
    ASSERT_EQ(r.code, 0) << r.err;
    // Each period is at least a 57th of a second: the scheduler spins until then.
    std::istringstream lines(readfile(periods));
    long long period = 0;
    int count = 0;
    while (lines >> period) {
        // The division rounds down to 17543859 ns, so the bound is never stricter than the exact
        // period. There is no upper bound, since a busy host can make a frame late.
        EXPECT_GE(period, 1000000000LL / 57) << "frame " << count;
        count++;
    }
    EXPECT_EQ(count, 20);
}

// A pad script drives the same inputs as the key script of its default
// buttons, frame by frame; the program's result line agrees.
TEST_F(runner, PadScriptGivesTheFramesOfItsKeyScript) {
    const struct {
        const char *pad, *keys;
    } cases[] = {
        {"dpright@150-300", "right1@150-300"},
        {"leftx+@150-300", "right1@150-300"},
        {"dpleft@20-40,leftx-@60,dpup@70-75,lefty-@80,dpdown@90,lefty+@95-99",
         "left1@20-40,left1@60,up1@70-75,up1@80,down1@90,down1@95-99"},
        {"back@10,rightshoulder@12-13,start@30,leftshoulder@40,a@50-55",
         "coina@10,coinb@12-13,start1@30,start2@40,button1@50-55"},
        {"x@10-20,y@30,b@40", ""}, // no input has these by default
        {"", ""},
    };
    for (const auto &c : cases) {
        // The first run has a pad script and no keys, the second has keys and a null pad script.
        // The size is asserted because two runs that failed to start could compare equal as empty
        // vectors.
        std::vector<uint16_t> bypad = portsbyframe("", c.pad, 320);
        std::vector<uint16_t> bykeys = portsbyframe(c.keys, nullptr, 320);
        ASSERT_EQ(bypad.size(), 320u) << c.pad;
        EXPECT_EQ(bypad, bykeys) << c.pad;
    }
    // The script is not ignored: frame 150 holds right.
    EXPECT_EQ(portsbyframe("", "dpright@150-300", 151)[150] >> 8, 0xFE);

    result pad = run("-roms " + roms() + " -romset btime -frames 320 -pad dpright@150-300");
    result keys = run("-roms " + roms() + " -romset btime -frames 320 -keys right1@150-300");
    ASSERT_EQ(pad.code, 0) << pad.err;
    ASSERT_EQ(keys.code, 0) << keys.err;
    // Only the text from crc= on is compared, as the seconds and the rate differ from run to run.
    // The exit codes are asserted first because substr throws if crc= is not found.
    EXPECT_EQ(pad.out.substr(pad.out.find("crc=")), keys.out.substr(keys.out.find("crc=")));
}

// One refused command line. The message need only occur somewhere in standard error. In the table,
// code 2 goes with faulty arguments and 1 with a set, archive or output file that cannot be used.
struct badrun {
    const char *name;
    std::string arguments; // after -roms DIR, where DIR is the test's own folder
    int code;
    const char *message;
};

TEST_F(runner, RefusesBadInputWithAMessage) {
    // A damaged archive: not a zip at all.
    std::ofstream(dir + "/btime.zip") << "not a zip archive";
    // The cases that use the built romsets have one thing wrong each, in the arguments. Those that
    // use dir meet the damaged btime.zip, or for btime2 no archive of its own.
    std::string built = roms();
    const badrun cases[] = {
        {"unknown set", "-roms " + built + " -romset pacman -frames 10", 1,
         "error: invalid rom set name\n"},
        {"set name in another case", "-roms " + built + " -romset BTIME -frames 10", 1,
         "error: invalid rom set name\n"},
        {"missing archive", "-roms '" + dir + "' -romset btime2 -frames 10", 1,
         "error: error loading roms, file/dir doesnt exist\n"},
        {"damaged archive", "-roms '" + dir + "' -romset btime -frames 10", 1,
         "error: error opening zip file btime.zip\n"},
        {"unknown input", "-roms " + built + " -romset btime -frames 10 -keys coinc@5", 2,
         "unknown input \"coinc\""},
        {"range backwards", "-roms " + built + " -romset btime -frames 10 -keys up1@9-3", 2,
         "run backwards"},
        {"no frames in the script", "-roms " + built + " -romset btime -frames 10 -keys up1", 2,
         "has no @"},
        {"empty item", "-roms " + built + " -romset btime -frames 10 -keys up1@1,,down1@2", 2,
         "an empty item"},
        {"frame not a number", "-roms " + built + " -romset btime -frames 10 -keys up1@x", 2,
         "bad frames \"x\""},
        {"unknown pad input", "-roms " + built + " -romset btime -frames 10 -pad right1@5", 2,
         "bad pad script: unknown input \"right1\""},
        {"pad range backwards", "-roms " + built + " -romset btime -frames 10 -pad a@9-3", 2,
         "run backwards"},
        {"pad option without value", "-roms " + built + " -romset btime -frames 10 -pad", 2,
         "-pad needs a value"},
        {"zero frames", "-roms " + built + " -romset btime -frames 0", 2, "bad frame count \"0\""},
        {"frames not a number", "-roms " + built + " -romset btime -frames 12x", 2,
         "bad frame count \"12x\""},
        {"too many frames", "-roms " + built + " -romset btime -frames 99999999999", 2,
         "bad frame count"},
        {"missing frames", "-roms " + built + " -romset btime", 2, "missing -frames N"},
        {"missing romset", "-roms " + built + " -frames 5", 2, "missing -romset NAME"},
        {"missing roms", "-romset btime -frames 5", 2, "missing -roms DIR"},
        {"option without value", "-roms " + built + " -romset btime -frames", 2,
         "-frames needs a value"},
        {"unknown option", "-roms " + built + " -romset btime -frames 5 -fast", 2,
         "unknown argument \"-fast\""},
        {"unwritable picture",
         "-roms " + built + " -romset btime -frames 5 -png '" + dir + "/no/such/dir/x.png'", 1,
         "cannot write"},
    };
    // The checks do not stop the loop, so one run of the test reports every case that fails, by
    // name.
    for (const badrun &c : cases) {
        result r = run(c.arguments);
        EXPECT_EQ(r.code, c.code) << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name << ": a failed run prints no result";
    }
    // A failed write leaves no file behind.
    EXPECT_NE(access((dir + "/no").c_str(), F_OK), 0);
}

// A set whose every image is $FF: the reset vector leads to $FFFF, where $FF
// is no instruction, so the main CPU stops in the first frame.
TEST_F(runner, StopsWithAnErrorWhenTheEmulationStops) {
    std::string blank = dir + "/blank.bin";
    // One file of 4096 bytes serves for all the images; each archive entry below takes it whole,
    // from offset 0.
    std::ofstream(blank, std::ios::binary) << std::string(0x1000, '\xFF');
    std::string command = std::string("'") + ROMZIP + "' '" + dir + "/btime.zip'";
    const char *images[] = {"aa04.9b", "aa06.13b", "aa05.10b", "aa07.15b", "ab14.12h",
                            "aa12.7k", "ab13.9k",  "ab10.10k", "ab11.12k", "aa8.13k",
                            "ab9.15k", "ab00.1b",  "ab01.3b",  "ab02.4b",  "ab03.6b"};
    for (const char *image : images)
        command += std::string(" ") + image + " '" + blank + "' 0 0x1000";
    // Asserted because without the archive the program would also exit with 1, but for failing to
    // load.
    ASSERT_EQ(system(command.c_str()), 0);

    result r = run("-roms '" + dir + "' -romset btime -frames 10");
    EXPECT_EQ(r.code, 1);
    // Both CPUs have $FF images; the text expected here names the main CPU and frame 0, so the run
    // must end before its first frame is complete.
    EXPECT_NE(r.err.find("vemra-headless: emulation stopped in frame 0: main: bad opcode at ffff"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out, "");
}

TEST_F(runner, HelpPrintsTheUsage) {
    result r = run("-help");
    EXPECT_EQ(r.code, 0);
    // rfind with position 0 can match only at the start, so this asks whether the output begins
    // with the usage line.
    EXPECT_EQ(r.out.rfind("usage: vemra-headless -roms DIR -romset NAME -frames N", 0), 0u)
        << r.out;
}

} // namespace

namespace {

// Takes the last crc= and its 8 digits, 12 characters in all, without the newline. Output with no
// CRC gives an empty string.
std::string crcof(const std::string &out) {
    size_t at = out.rfind("crc=");
    return at == std::string::npos ? std::string() : out.substr(at, 12);
}

TEST_F(runner, TestRomsetIsTheBuiltOneBesideTheProgram) {
    result chosen = run("--test-romset -frames 120");
    result named = run("-roms " + roms() + " -romset btime -frames 120");
    EXPECT_EQ(chosen.code, 0) << chosen.err;
    EXPECT_EQ(named.code, 0) << named.err;
    // Two outputs without a CRC would compare equal as empty strings, so one is checked to be
    // there first.
    EXPECT_NE(crcof(chosen.out), "");
    EXPECT_EQ(crcof(chosen.out), crcof(named.out));
    // A later -romset wins over the test romset's btime.
    result clone = run("--test-romset -romset btime2 -frames 120");
    result namedclone = run("-roms " + roms() + " -romset btime2 -frames 120");
    EXPECT_EQ(clone.code, 0) << clone.err;
    EXPECT_EQ(crcof(clone.out), crcof(namedclone.out));
}

TEST_F(runner, GnuHelpAndVersionAnswerAndExit) {
    // A frame count that is no number is refused with code 2 in a normal run; --help must win even
    // when it comes after it.
    result help = run("-frames nonsense --help");
    EXPECT_EQ(help.code, 0);
    EXPECT_EQ(help.out.rfind("usage: vemra-headless -roms DIR -romset NAME -frames N", 0), 0u)
        << help.out;
    // From the build tree, the test romset is the one built beside it.
    EXPECT_NE(help.out.find("--test-romset   the test romset: -roms " + romsdir() + " -romset"),
              std::string::npos)
        << help.out;
    EXPECT_EQ(help.err, "");
    // The unknown set would end a normal run with code 1; here it must not matter.
    result version = run("--version -romset nosuchset");
    EXPECT_EQ(version.code, 0);
    EXPECT_EQ(version.out.rfind("vemra-headless 1.00\n", 0), 0u) << version.out;
    EXPECT_EQ(version.err, "");
}

} // namespace
