// gfxconv: turns the test romset's text-art graphics into the board's bit
// planes.
//
//     gfxconv FONT SPRITES TILES MAP OUTDIR
//
// writes OUTDIR/gfxrom.bin (0x6000 bytes: planes 0, 1, 2 of 0x2000 each, the
// characters and sprites), OUTDIR/bgtiles.bin (0x1800: three planes of 0x800)
// and OUTDIR/bgmap.bin (0x800: eight pages of 256 tile numbers).
//
// Every picture in the sources is drawn upright, as it reads on the screen.
// The board shows its frame buffer turned a quarter turn counter-clockwise, so
// the converter stores each one turned the other way: in a character, plane
// byte x holds screen column x with screen row y in bit y; in a 16 x 16
// sprite or tile, byte x holds rows 0-7 and byte x + 16 rows 8-15.
//
// Source formats (a ';' starts a comment line; blank lines are ignored; words
// after those a header line needs name the picture for the reader):
//   font:    "copy OFFSET COLOUR" places the whole font at character code
//            OFFSET (hex, a multiple of 0x80) drawn in pixel value COLOUR
//            (1-7); "glyph CODE" (hex, below 0x80) is followed by 8 rows of 8
//            '.' (clear) or '#' (set).
//   sprites: "sprite CODE" (hex, 0-FF), then 16 rows of 16 '.' (transparent)
//            or digits 1-7.
//   tiles:   "tile NUMBER" (hex, 0-3F), then 16 rows of 16 digits 0-7 or
//            '.' for 0; the board shows pixel value d in palette entry 8 + d.
//   map:     "legend C TILE" makes the character C stand for tile TILE (hex)
//            in the pages that follow; "page N" (0-7) is followed by 16 rows
//            of 16 legend characters, the screen's tile rows top to bottom.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

enum : unsigned {
    planesize = 0x2000,    // one plane of characters and sprites
    charcount = 0x400,     // 1,024 characters of 8 bytes per plane
    tileplanesize = 0x800, // one plane of background tiles
    tilecount = 64,
    mappages = 8,
};

struct graphics {
    std::vector<uint8_t> gfxrom = std::vector<uint8_t>(3 * planesize, 0);
    std::vector<uint8_t> bgtiles = std::vector<uint8_t>(3 * tileplanesize, 0);
    std::vector<uint8_t> bgmap = std::vector<uint8_t>(mappages * 256, 0);
    std::vector<bool> charused = std::vector<bool>(charcount, false);
    std::vector<bool> tileused = std::vector<bool>(tilecount, false);
};

// The lines of one source file that carry content, with their line numbers.
struct sourcefile {
    std::string path;
    std::vector<std::string> lines;
    std::vector<int> numbers;
    size_t next = 0;
};

bool readsource(const char *path, sourcefile *file) {
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "gfxconv: cannot read %s\n", path);
        return false;
    }
    file->path = path;
    std::string line;
    for (int number = 1; std::getline(in, line); number++) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' '))
            line.pop_back();
        if (line.empty() || line[0] == ';') continue;
        file->lines.push_back(line);
        file->numbers.push_back(number);
    }
    return true;
}

bool fail(const sourcefile &file, size_t index, const char *message) {
    int number = index < file.numbers.size() ? file.numbers[index] : 0;
    fprintf(stderr, "%s:%d: %s\n", file.path.c_str(), number, message);
    return false;
}

// Reads a hex number that must be the whole word.
bool hexword(const std::string &word, unsigned *value) {
    if (word.empty() || word.size() > 4) return false;
    for (char c : word)
        if (!isxdigit((unsigned char)c)) return false;
    *value = (unsigned)strtoul(word.c_str(), nullptr, 16);
    return true;
}

std::vector<std::string> words(const std::string &line) {
    std::istringstream in(line);
    std::vector<std::string> result;
    std::string word;
    while (in >> word)
        result.push_back(word);
    return result;
}

// Reads the rows of one picture after its header line. value() turns a
// character into a pixel value, or -1 when the character is not allowed.
template <typename valuefn>
bool readpicture(sourcefile &file, size_t size, valuefn value, std::vector<int> *pixels) {
    pixels->assign(size * size, 0);
    for (size_t y = 0; y < size; y++) {
        size_t index = file.next;
        if (index >= file.lines.size()) return fail(file, index - 1, "picture ends early");
        const std::string &row = file.lines[index];
        if (row.size() != size) {
            char message[64];
            snprintf(message, sizeof message, "row must be %zu characters wide", size);
            return fail(file, index, message);
        }
        for (size_t x = 0; x < size; x++) {
            int v = value(row[x]);
            if (v < 0) return fail(file, index, "character not allowed in this picture");
            (*pixels)[y * size + x] = v;
        }
        file.next++;
    }
    return true;
}

// Stores a 16 x 16 picture (screen rows, screen columns) into three planes of
// 32-byte blocks starting at offset within each plane.
void storeblock(const std::vector<int> &pixels, uint8_t *plane0, size_t planestride,
                size_t offset) {
    for (int p = 0; p < 3; p++) {
        uint8_t *block = plane0 + p * planestride + offset;
        for (int y = 0; y < 16; y++) {
            for (int x = 0; x < 16; x++) {
                if (!((pixels[y * 16 + x] >> p) & 1)) continue;
                int byte = y < 8 ? x : x + 16;
                block[byte] |= (uint8_t)(1u << (y & 7));
            }
        }
    }
}

int digitvalue(char c, bool dotiszero) {
    if (c == '.') return dotiszero ? 0 : -1;
    if (c >= '0' && c <= '7') return c - '0';
    return -1;
}

bool convertfont(sourcefile &file, graphics *gfx) {
    struct copy {
        unsigned offset, colour;
    };
    std::vector<copy> copies;
    struct glyph {
        unsigned code;
        std::vector<int> pixels;
    };
    std::vector<glyph> glyphs;
    std::vector<bool> defined(0x80, false);

    while (file.next < file.lines.size()) {
        size_t index = file.next++;
        std::vector<std::string> w = words(file.lines[index]);
        unsigned a = 0, b = 0;
        if (w.size() >= 3 && w[0] == "copy") {
            if (!hexword(w[1], &a) || a % 0x80 != 0 || a >= charcount)
                return fail(file, index, "copy offset must be a multiple of 80 below 400");
            if (w[2].size() != 1 || w[2][0] < '1' || w[2][0] > '7')
                return fail(file, index, "copy colour must be 1-7");
            copies.push_back({a, (unsigned)(w[2][0] - '0')});
        } else if (w.size() >= 2 && w[0] == "glyph") {
            if (!hexword(w[1], &b) || b >= 0x80)
                return fail(file, index, "glyph code must be 00-7F");
            if (defined[b]) return fail(file, index, "glyph defined twice");
            defined[b] = true;
            glyph g{b, {}};
            auto value = [](char c) { return c == '.' ? 0 : c == '#' ? 1 : -1; };
            if (!readpicture(file, 8, value, &g.pixels)) return false;
            glyphs.push_back(g);
        } else {
            return fail(file, index, "expected \"copy OFFSET COLOUR\" or \"glyph CODE\"");
        }
    }
    if (copies.empty()) return fail(file, file.lines.size(), "font has no copy line");

    for (const copy &c : copies) {
        for (const glyph &g : glyphs) {
            unsigned code = c.offset + g.code;
            if (gfx->charused[code]) {
                fprintf(stderr, "%s: character %03X is drawn twice\n", file.path.c_str(), code);
                return false;
            }
            gfx->charused[code] = true;
            for (int p = 0; p < 3; p++) {
                if (!((c.colour >> p) & 1)) continue;
                uint8_t *bytes = gfx->gfxrom.data() + p * planesize + code * 8;
                for (int y = 0; y < 8; y++)
                    for (int x = 0; x < 8; x++)
                        if (g.pixels[y * 8 + x]) bytes[x] |= (uint8_t)(1u << y);
            }
        }
    }
    return true;
}

bool convertsprites(sourcefile &file, graphics *gfx) {
    while (file.next < file.lines.size()) {
        size_t index = file.next++;
        std::vector<std::string> w = words(file.lines[index]);
        unsigned code = 0;
        if (w.size() < 2 || w[0] != "sprite" || !hexword(w[1], &code) || code > 0xFF)
            return fail(file, index, "expected \"sprite CODE\" with CODE 00-FF");
        // A sprite covers the four characters 4 x code .. 4 x code + 3.
        for (unsigned c = code * 4; c < code * 4 + 4; c++) {
            if (gfx->charused[c]) return fail(file, index, "sprite overlaps a font character");
            gfx->charused[c] = true;
        }
        std::vector<int> pixels;
        auto value = [](char c) { return c == '0' ? -1 : digitvalue(c, true); };
        if (!readpicture(file, 16, value, &pixels)) return false;
        storeblock(pixels, gfx->gfxrom.data(), planesize, code * 32);
    }
    return true;
}

bool converttiles(sourcefile &file, graphics *gfx) {
    while (file.next < file.lines.size()) {
        size_t index = file.next++;
        std::vector<std::string> w = words(file.lines[index]);
        unsigned number = 0;
        if (w.size() < 2 || w[0] != "tile" || !hexword(w[1], &number) || number >= tilecount)
            return fail(file, index, "expected \"tile NUMBER\" with NUMBER 00-3F");
        if (gfx->tileused[number]) return fail(file, index, "tile defined twice");
        gfx->tileused[number] = true;
        std::vector<int> pixels;
        auto value = [](char c) { return digitvalue(c, true); };
        if (!readpicture(file, 16, value, &pixels)) return false;
        storeblock(pixels, gfx->bgtiles.data(), tileplanesize, number * 32);
    }
    return true;
}

bool convertmap(sourcefile &file, graphics *gfx) {
    int legend[256];
    for (int &t : legend)
        t = -1;
    std::vector<bool> pagedone(mappages, false);

    while (file.next < file.lines.size()) {
        size_t index = file.next++;
        const std::string &line = file.lines[index];
        std::vector<std::string> w = words(line);
        unsigned value = 0;
        if (w.size() == 3 && w[0] == "legend" && w[1].size() == 1) {
            if (!hexword(w[2], &value) || value >= tilecount || !gfx->tileused[value])
                return fail(file, index, "legend names a tile that the tiles file does not define");
            legend[(unsigned char)w[1][0]] = (int)value;
        } else if (w.size() == 2 && w[0] == "page") {
            if (!hexword(w[1], &value) || value >= mappages)
                return fail(file, index, "page must be 0-7");
            if (pagedone[value]) return fail(file, index, "page defined twice");
            pagedone[value] = true;
            std::vector<int> tiles;
            auto lookup = [&legend](char c) { return legend[(unsigned char)c]; };
            if (!readpicture(file, 16, lookup, &tiles)) return false;
            // Entry j of a page shows at screen tile row j >> 4, column j & 15.
            for (int j = 0; j < 256; j++)
                gfx->bgmap[value * 256 + j] = (uint8_t)tiles[j];
        } else {
            return fail(file, index, "expected \"legend C TILE\" or \"page N\"");
        }
    }
    for (unsigned p = 0; p < mappages; p++) {
        if (pagedone[p]) continue;
        fprintf(stderr, "%s: page %u is missing\n", file.path.c_str(), p);
        return false;
    }
    return true;
}

// Writes through a temporary file so that a failed run leaves no half file.
bool writefile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::string temporary = path + ".tmp";
    FILE *out = fopen(temporary.c_str(), "wb");
    if (!out) {
        fprintf(stderr, "gfxconv: cannot write %s\n", temporary.c_str());
        return false;
    }
    bool ok = fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    ok = fclose(out) == 0 && ok;
    if (ok) ok = rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) {
        fprintf(stderr, "gfxconv: cannot write %s\n", path.c_str());
        remove(temporary.c_str());
    }
    return ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 6) {
        fprintf(stderr, "usage: gfxconv FONT SPRITES TILES MAP OUTDIR\n");
        return 2;
    }
    sourcefile font, sprites, tiles, map;
    if (!readsource(argv[1], &font) || !readsource(argv[2], &sprites) ||
        !readsource(argv[3], &tiles) || !readsource(argv[4], &map))
        return 1;

    graphics gfx;
    if (!convertfont(font, &gfx) || !convertsprites(sprites, &gfx) || !converttiles(tiles, &gfx) ||
        !convertmap(map, &gfx))
        return 1;

    std::string dir = argv[5];
    if (!writefile(dir + "/gfxrom.bin", gfx.gfxrom) ||
        !writefile(dir + "/bgtiles.bin", gfx.bgtiles) || !writefile(dir + "/bgmap.bin", gfx.bgmap))
        return 1;
    return 0;
}
