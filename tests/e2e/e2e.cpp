/*
 * Runs the emulator inside the test process and turns the memory it leaves behind into values a
 * test can compare. A machinerun is started with a set and its scripts, then driven by runto,
 * which steps the application one frame at a time. The cell and pixel helpers read the global
 * emulated memory and so see what the latest machine left there; they need a successful start
 * first.
 */
#include "tests/e2e/e2e.h"

#include <cstdlib>
#include <filesystem>

#include "host/log.h"

std::string romsdir() { return VEMRA_ROMS; }

void scratchcase::SetUp() {
    const char *tmp = getenv("TMPDIR");
    // Unset and empty TMPDIR both give /tmp. mkdtemp writes the real name over the six X's, so it
    // needs this writable copy.
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vemra-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr) << pattern;
    dir = pattern;
}

void scratchcase::TearDown() {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    EXPECT_FALSE(ec) << dir << ": " << ec.message();
}

machinerun::machinerun() : app(new CVemraApp(desk, store, headlessui())) {}

machinerun::~machinerun() {
    // Runs before any member is destroyed, so the application shuts down while its desktop, store
    // and pads still exist.
    if (app) app->ExitInstance();
}

bool machinerun::start(const char *set, const char *keys, const char *pad) {
    keyscript script, padscript;
    std::string error;
    if (parsekeyscript(keys, &script, &error) != 0 ||
        (pad && parsepadscript(pad, &padscript, &error) != 0)) {
        ADD_FAILURE() << error;
        return false;
    }
    desk.setkeys(script, app->keys());
    if (pad) {
        // The pads get the address of the frame number that runto sets before each frame, so pad
        // ranges follow the machine's count.
        pads = std::make_unique<scriptpads>(padscript, &desk.frame);
        app->m_pads = pads.get();
    }
    if (!app->InitInstance("")) return false;
    std::string dir = romsdir();
    app->loadandstart(dir.c_str(), set);
    return emuloaded && app->m_running;
}

std::vector<uint16_t> portsbyframe(const char *keys, const char *pad, uint32_t frames) {
    machinerun run;
    std::vector<uint16_t> ports;
    if (!run.start("btime", keys, pad)) return ports;
    for (uint32_t f = 0; f < frames; f++) {
        if (!run.runto(f + 1)) break;
        // A run that stops early returns fewer values; callers check the size.
        ports.push_back((uint16_t)(port0 << 8 | port2));
    }
    return ports;
}

bool machinerun::runto(uint32_t last) {
    // The machine's own frame count, which a loaded state or a hard reset sets.
    for (frame = app->m_framecount; frame < last; frame = app->m_framecount) {
        desk.frame = frame;
        app->runframe();
        if (!app->m_running) {
            ADD_FAILURE() << "emulation stopped in frame " << frame << ": "
                          << (messagelog.empty() ? "" : messagelog.back());
            return false;
        }
    }
    return true;
}

unsigned cellcode(int row, int column) {
    // Row 2, column 5 is cell 69, read at 0x1045 and 0x1445.
    int i = row * 32 + column;
    return mainmem[0x1000 + i] + 256 * (mainmem[0x1400 + i] & 3);
}

std::string screenrow(int row) {
    std::string text;
    for (int c = 0; c < 32; c++)
        text += (char)(cellcode(row, c) & 0x7F);
    return text;
}

// Code 0x141 is colour 2 with character 0x41, 'A'.
int cellcolour(int row, int column) { return (int)(cellcode(row, column) >> 7); }

// Cell (0, 0) goes to buffer row 0, column 248, or when flipped to row 248, column 0.
void cellblock(int row, int column, bool flipped, int *bufferrow, int *buffercolumn) {
    // Video RAM cell i is drawn at buffer row 8 (i & 31), column 8 (31 - (i >> 5)),
    // mirrored in both when the screen is flipped.
    int i = row * 32 + column;
    *bufferrow = 8 * (flipped ? 31 - (i & 31) : i & 31);
    *buffercolumn = 8 * (flipped ? i >> 5 : 31 - (i >> 5));
}

int charpixel(unsigned code, int r, int x) {
    int v = 0;
    for (int p = 0; p < 3; p++)
        if ((gfxrom[p * 0x2000 + code * 8 + r] >> (7 - x)) & 1) v |= 1 << p;
    return v;
}

int spritepixel(unsigned code, int r, int x) {
    int v = 0;
    for (int p = 0; p < 3; p++) {
        const uint8_t *block = gfxrom + p * 0x2000 + code * 32;
        // The left half is in bytes 16-31: pixel (2, 3) is bit 4 of byte 18.
        uint8_t byte = x < 8 ? block[r + 16] : block[r];
        if ((byte >> (7 - (x & 7))) & 1) v |= 1 << p;
    }
    return v;
}
