#include "tests/ui/romfixture.h"

#include <initializer_list>
#include <vector>
#include <zip.h>
#include <zlib.h>

namespace {

// Assembles at 0xC000. All of the program stays below 0xC100: a write whose
// next instruction has address bits 2 and 8 set would have that opcode
// decoded by the board, and no address of page 0xC0 has bit 8.
struct assembler {
    std::vector<uint8_t> bytes;

    int here() const { return 0xC000 + (int)bytes.size(); }
    void emit(std::initializer_list<int> values) {
        for (int v : values)
            bytes.push_back((uint8_t)v);
    }
    void absolute(int opcode, int address) { emit({opcode, address & 0xFF, address >> 8}); }
    void branch(int opcode, int target) { emit({opcode, (target - (here() + 2)) & 0xFF}); }
};

enum : int { nmihandler = 0xC0F0 };

// Palette byte written for each of the five entries (colours in fixturergb).
const uint8_t palettebytes[5] = {0xBF, 0xF8, 0xC7, 0x00, 0x3F};

int cell(int r, int c) { return 0x1000 + r * 32 + c; }

std::vector<uint8_t> mainprogram() {
    assembler a;
    a.emit({0x78, 0xD8, 0xA2, 0xFF, 0x9A}); // sei; cld; ldx #$ff; txs
    for (int k = 0; k < 5; k++) {
        a.emit({0xA9, palettebytes[k]}); // lda #
        a.absolute(0x8D, 0x0C00 + k);    // sta $0c00+k
    }
    // Row 2, columns 3..12: character 1.
    a.emit({0xA2, 9, 0xA9, 1}); // ldx #9; lda #1
    int bar = a.here();
    a.absolute(0x9D, cell(2, 3)); // sta cell,x
    a.emit({0xCA});               // dex
    a.branch(0x10, bar);          // bpl
    // Column 5, rows 5..11: character 2.
    a.emit({0xA9, 2});
    for (int r = 5; r <= 11; r++)
        a.absolute(0x8D, cell(r, 5));
    a.emit({0xA9, 3});
    a.absolute(0x8D, cell(20, 25));
    a.emit({0xA9, 4});
    a.absolute(0x8D, cell(27, 2));
    // Forever: port0's five low bits, active low, as character 3 or 0.
    int loop = a.here();
    a.absolute(0xAD, 0x4000); // lda $4000
    a.emit({0x85, 0x00});     // sta $00
    a.emit({0xA2, 0x00});     // ldx #0
    int bit = a.here();
    a.emit({0xA9, 0x00});                          // lda #0
    a.emit({0x46, 0x00});                          // lsr $00
    a.emit({0xB0, 0x02});                          // bcs +2: released
    a.emit({0xA9, fixturelit});                    // lda #lit
    a.absolute(0x9D, cell(inputrow, inputcolumn)); // sta cell,x
    a.emit({0xE8, 0xE0, 0x05});                    // inx; cpx #5
    a.branch(0xD0, bit);                           // bne
    a.absolute(0x4C, loop);                        // jmp
    std::vector<uint8_t> image(0x1000, 0);
    if (a.bytes.size() > (size_t)(nmihandler - 0xC000)) return {};
    std::copy(a.bytes.begin(), a.bytes.end(), image.begin());
    image[nmihandler - 0xC000] = 0x40; // rti: coin NMIs return at once
    return image;
}

struct image {
    const char *name;
    std::vector<uint8_t> bytes;
};

std::vector<image> btimeimages() {
    // The romset table's list for btime: name and size, in load order.
    const struct {
        const char *name;
        size_t size;
    } table[15] = {
        {"aa04.9b", 0x1000},  {"aa06.13b", 0x1000}, {"aa05.10b", 0x1000}, {"aa07.15b", 0x1000},
        {"ab14.12h", 0x1000}, {"aa12.7k", 0x1000},  {"ab13.9k", 0x1000},  {"ab10.10k", 0x1000},
        {"ab11.12k", 0x1000}, {"aa8.13k", 0x1000},  {"ab9.15k", 0x1000},  {"ab00.1b", 0x800},
        {"ab01.3b", 0x800},   {"ab02.4b", 0x800},   {"ab03.6b", 0x800},
    };
    std::vector<image> images;
    for (const auto &entry : table)
        images.push_back({entry.name, std::vector<uint8_t>(entry.size, 0)});
    images[0].bytes = mainprogram();
    // Main CPU vectors at 0xFFFA: NMI, reset, IRQ.
    std::vector<uint8_t> &top = images[3].bytes;
    const int vectors[3] = {nmihandler, 0xC000, nmihandler};
    for (int v = 0; v < 3; v++) {
        top[0xFFA + 2 * v] = vectors[v] & 0xFF;
        top[0xFFB + 2 * v] = vectors[v] >> 8;
    }
    // The sound CPU spins at 0xF000.
    std::vector<uint8_t> &sound = images[4].bytes;
    sound[0] = 0x4C, sound[1] = 0x00, sound[2] = 0xF0;
    sound[0xFFC] = 0x00, sound[0xFFD] = 0xF0;
    // Characters 1 to 4 solid in pixel values 1 (plane 0), 2 (plane 1),
    // 3 (planes 0 and 1) and 4 (plane 2); a character is 8 bytes per plane.
    for (int row = 0; row < 8; row++) {
        images[5].bytes[1 * 8 + row] = 0xFF;
        images[7].bytes[2 * 8 + row] = 0xFF;
        images[5].bytes[3 * 8 + row] = 0xFF;
        images[7].bytes[3 * 8 + row] = 0xFF;
        images[9].bytes[4 * 8 + row] = 0xFF;
    }
    return images;
}

} // namespace

bool writebtimefixture(const std::string &directory) {
    std::vector<image> images = btimeimages();
    if (images[0].bytes.empty()) return false;
    zipFile zip = zipOpen((directory + "/btime.zip").c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    bool ok = true;
    for (const image &i : images) {
        zip_fileinfo info = {};
        ok = ok &&
             zipOpenNewFileInZip(zip, i.name, &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                 Z_DEFAULT_COMPRESSION) == ZIP_OK &&
             zipWriteInFileInZip(zip, i.bytes.data(), (unsigned)i.bytes.size()) == ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

int fixturecell(int r, int c) {
    if (r == 2 && c >= 3 && c <= 12) return 1;
    if (c == 5 && r >= 5 && r <= 11) return 2;
    if (r == 20 && c == 25) return 3;
    if (r == 27 && c == 2) return 4;
    return 0;
}

uint32_t fixturergb(int index) {
    // The palette bytes' complements as 3-3-2 weights of 33, 71 and 151.
    const uint32_t colours[5] = {0x000047, 0xFF0000, 0x00FF00, 0xFFFFDE, 0x0000DE};
    return colours[index];
}
