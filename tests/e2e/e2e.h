// The test romset run through CVemraApp on the headless pieces, as
// vemra-headless runs it, with the screen read back the way the board test
// program lays it out (testroms/main.s).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "headless/headless.h"

// A case with a folder of its own (dir), removed when the case ends.
class scratchcase : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string dir;
};

// The built archives of the test romset.
std::string romsdir();

struct machinerun {
    headlessdesktop desk{nullptr};
    fakeregistry store;
    std::unique_ptr<CVemraApp> app;
    uint32_t frame = 0; // the next frame to emulate: the machine's frame count

    machinerun();
    ~machinerun();
    std::unique_ptr<scriptpads> pads; // with a pad script
    // Loads and starts a set with a key script and, if given, a pad script;
    // false when any fails.
    bool start(const char *set, const char *keys = "", const char *pad = nullptr);
    // Emulates frames up to (not including) frame last; false when emulation
    // stopped.
    bool runto(uint32_t last);

    memblitter &blitter() { return memblitterof(*app); }
    // A frame buffer byte, by buffer row and column.
    uint8_t pixel(int row, int column) { return blitter().framebuffer[row * 256 + column]; }
};

// vemra-headless as a program (the test programs that define VEMRA_HEADLESS
// and build headlessprogram.cpp): the exit code and both streams of a run.
struct headlessresult {
    int code = -1;        // -1: it did not exit (it was killed)
    std::string out, err; // standard output and standard error
    // The CRC its last line prints, or "failed: " and all it printed.
    std::string crc() const;
};
// Runs it with arguments already quoted for the shell; a run that takes more
// than two minutes is killed.
headlessresult runvemraheadless(const std::string &arguments);
// A file's bytes, "" when it cannot be read.
std::string readfile(const std::string &path);

// The input bytes as frames 0 to frames - 1 of a run of the test romset left
// them, port0 and port2 in one value (port0 << 8 | port2).
std::vector<uint16_t> portsbyframe(const char *keys, const char *pad, uint32_t frames);

// The character code of a video RAM cell: its byte plus bits 0-1 of the
// colour RAM byte times 256.
unsigned cellcode(int row, int column);
// A screen row's text: the program prints colour n of ASCII code a as
// character 0x80 * n + a, so the low 7 bits are the character.
std::string screenrow(int row);
// The text colour of a cell (0 white, 1 green, 2 red, ...).
int cellcolour(int row, int column);

// Where cell (row, column) of the screen lies in the frame buffer, in the
// board's orientation: the top-left buffer pixel of its 8 x 8 block.
void cellblock(int row, int column, bool flipped, int *bufferrow, int *buffercolumn);
// Pixel (r, x) of an 8 x 8 character as the renderer draws it (byte r of each
// plane, bit 7 leftmost); 0-7.
int charpixel(unsigned code, int r, int x);
// Pixel (r, x) of a 16 x 16 sprite, unmirrored; 0-7.
int spritepixel(unsigned code, int r, int x);
