// fuzzseeds OUTDIR [ROMSDIR]: writes the seed corpus of every fuzz target
// into OUTDIR/<target>/. The seeds are made here: small archives written with
// minizip's zip API, configuration files, command lines, field texts, little
// 6502 programs; and, when ROMSDIR holds the test romset (btime.zip,
// btime2.zip, btimem.zip as the build packs them), seeds cut from its images,
// so the board and the renderer start from the project's own test program.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <unzip.h>

#include "fuzz/statemachine.h"
#include "games/games.h"
#include "host/savestate.h"
#include "testsupport/support.h"

namespace {

std::string outdir;
int written = 0;

void seed(const std::string &target, const std::string &name, const std::vector<uint8_t> &data) {
    std::string dir = outdir + "/" + target;
    std::filesystem::create_directories(dir);
    if (!writefile(dir + "/" + name, data.data(), data.size())) {
        std::fprintf(stderr, "fuzzseeds: cannot write %s/%s\n", dir.c_str(), name.c_str());
        std::exit(1);
    }
    written++;
}

void seed(const std::string &target, const std::string &name, const std::string &text) {
    seed(target, name, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<uint8_t> bytes(const std::string &s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Distinct bytes per image, so a misplaced image would show.
uint8_t pattern(int image, unsigned i) { return (uint8_t)(image * 17 + i * 3 + (i >> 8)); }

// ---- images of the project's test romset, when it is built ----

typedef std::map<std::string, std::vector<uint8_t>> imageset;

bool readimages(const std::string &path, const romset *set, imageset *images) {
    unzFile zip = unzOpen(path.c_str());
    if (!zip) return false;
    bool ok = true;
    for (int k = 0; k < 16 && set->roms[k].name && ok; k++) {
        const rom &r = set->roms[k];
        std::vector<uint8_t> data(r.size);
        ok = unzLocateFile(zip, r.name, 2) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK;
        if (ok) {
            ok = unzReadCurrentFile(zip, data.data(), r.size) == (int)r.size;
            unzCloseCurrentFile(zip);
        }
        (*images)[r.name] = data;
    }
    unzClose(zip);
    return ok;
}

// ---- loader ----

std::vector<zipitem> fullset(const romset *set, bool deflate) {
    std::vector<zipitem> items = setimages(set, pattern);
    for (zipitem &item : items)
        item.deflate = deflate;
    return items;
}

void loaderseeds(const std::string &romsdir) {
    const romset *btime = setnamed("btime");
    seed("loader", "full-deflated", zipbytes(fullset(btime, true)));
    seed("loader", "full-stored", zipbytes(fullset(btime, false)));

    std::vector<zipitem> upper = fullset(btime, true);
    for (zipitem &item : upper)
        for (char &c : item.name)
            c = (char)toupper((unsigned char)c);
    seed("loader", "upper-case-names", zipbytes(upper));

    std::vector<zipitem> missing = fullset(btime, true);
    missing.erase(missing.begin() + 5); // aa12.7k
    seed("loader", "missing-image", zipbytes(missing));

    std::vector<zipitem> folder = fullset(btime, false);
    for (zipitem &item : folder)
        item.name = "roms/" + item.name;
    seed("loader", "images-in-folder", zipbytes(folder));

    std::vector<zipitem> sizes = fullset(btime, true);
    sizes[0].data.resize(0x800);  // short: cannot be read
    sizes[1].data.resize(0x2000); // long: its first 0x1000 bytes load
    seed("loader", "short-entry", zipbytes(sizes));
    sizes[0].data.resize(0x1000);
    seed("loader", "long-entry", zipbytes(sizes));

    std::vector<zipitem> extra = fullset(btime, true);
    extra.push_back({"readme.txt", bytes("not a rom"), true});
    seed("loader", "extra-entry", zipbytes(extra));

    seed("loader", "empty-archive", zipbytes({}));
    std::vector<uint8_t> whole = zipbytes(fullset(btime, true));
    seed("loader", "cut-archive", std::vector<uint8_t>(whole.begin(), whole.begin() + 200));
    seed("loader", "not-an-archive", std::string("PK\x05\x06 this is no archive"));

    std::vector<uint8_t> built;
    if (readfile(romsdir + "/btime.zip", &built)) seed("loader", "testromset", built);
}

void loaderpairseeds(const std::string &romsdir) {
    const romset *btime = setnamed("btime"), *btime2 = setnamed("btime2"),
                 *btimem = setnamed("btimem");
    std::vector<uint8_t> mark = bytes(pairmark);
    std::vector<uint8_t> parent = zipbytes(fullset(btime, true));
    seed("loaderpair", "btime2",
         std::vector<uint8_t>{0} + zipbytes(fullset(btime2, true)) + mark + parent);
    seed("loaderpair", "btimem",
         std::vector<uint8_t>{1} + zipbytes(fullset(btimem, false)) + mark + parent);
    seed("loaderpair", "no-parent", std::vector<uint8_t>{0} + zipbytes(fullset(btime2, true)));
    std::vector<zipitem> lacking = fullset(btime, true);
    lacking.erase(lacking.begin() + 5);
    seed("loaderpair", "parent-lacks-image",
         std::vector<uint8_t>{1} + zipbytes(fullset(btimem, true)) + mark + zipbytes(lacking));

    std::vector<uint8_t> p, c2, cm;
    if (readfile(romsdir + "/btime.zip", &p) && readfile(romsdir + "/btime2.zip", &c2) &&
        readfile(romsdir + "/btimem.zip", &cm)) {
        seed("loaderpair", "testromset-btime2", std::vector<uint8_t>{0} + c2 + mark + p);
        seed("loaderpair", "testromset-btimem", std::vector<uint8_t>{1} + cm + mark + p);
    }
}

// ---- settings ----

void settingsseeds() {
    const std::string defaults =
        "[settings]\nblitter=0\nsound=0\nsamplerate=22050\nframelimit=0\nx=-1\ny=-1\nw=256\n"
        "h=256\ncoina=112\ncoinb=113\nstart1=114\nstart2=115\nup1=38\ndown1=40\nleft1=37\n"
        "right1=39\nbutton1=32\n\n[dips]\nbtime_dip1=63\nbtime_dip2=31\nbtime2_dip1=63\n"
        "btime2_dip2=31\nbtimem_dip1=63\nbtimem_dip2=31\n";
    const std::vector<std::pair<std::string, std::string>> files = {
        {"defaults", defaults},
        {"edge-values", "[settings]\ncoina=300\nx=-5\ny=10\nw=abc\nblitter=7\n"
                        "samplerate=\"  +44100junk\"\nframelimit=99999999999\n"
                        "[dips]\nbtime_dip1=300\nbtime_dip2=-1\nbtime2_dip1=abc\n"},
        {"qt-types", "[settings]\nw=@ByteArray(640)\nh=@Variant(\\0\\0\\0\\x2\\0\\0\\x1\\xe0)\n"
                     "x=1, 2, 3\ny=@Invalid()\nsound=\"quoted \\\"text\\\"\"\n"},
        {"escapes", "[settings]\n%62litter=1\nw=\\x0031\\x0032\nh=\"\\t480\"\n"
                    "[%64ips]\nbtime_dip1=12\n"},
        {"crlf", "[settings]\r\nw=512\r\nh=448\r\n[dips]\r\nbtime_dip2=7\r\n"},
        {"general-and-nesting", "[General]\nsettings\\w=5\nsettings/h=6\n[settings]\n"
                                "sub\\w=7\n[settings\\deeper]\nw=8\n"},
        {"duplicates", "[settings]\nw=1\nw=2\n[dips]\nbtime_dip1=5\n[settings]\nw=3\nh=4\n"},
        {"long-value",
         "[settings]\nw=" + std::string(300, '9') + "\nh=" + std::string(255, '7') + "\n"},
        {"comments-and-junk", "; comment\n# another\n[settings\nw=5\n=7\n[]\nh\n[dips]\n"
                              "btime_dip1 = 9 \n"},
        {"empty", ""},
        {"binary", std::string("[settings]\nw=\x01\x02\xff\xfe\n\0\0h=12\n", 24)},
    };
    for (const auto &f : files) {
        seed("settings", f.first, f.second);
        seed("settingssave", f.first, f.second);
    }
}

// ---- command line ----

void cmdlineseeds() {
    const std::vector<std::pair<std::string, std::string>> lines = {
        {"plain", "-roms /home/user/roms -romset btime"},
        {"relative", "-roms roms -romset btime2"},
        {"archive", "-romset c:/games/btime2.zip"},
        {"quoted", "-roms \"/my roms\" -romset btimem"},
        {"quoted-words", "-roms\n\"/my\nroms\"\n-romset\nbtime"},
        {"quoted-one-word", "-roms\n\"/roms\"\n-ROMSET\nbtime"},
        {"unclosed-quote", "-roms\n\"/my\nroms\n-romset\nbtime"},
        {"help", "-romset btime -h"},
        {"help-words", "-romset\nbtime\n-?\n-HELP"},
        {"last-word-option", "-romset btime -roms"},
        {"long-name", "-romset " + std::string(40, 'b')},
        {"long-dir", "-roms /" + std::string(600, 'd')},
        {"archive-no-dot", "-romset /games/btime"},
        {"many-words",
         [] {
             std::string s;
             for (int i = 0; i < 70; i++)
                 s += "w" + std::to_string(i) + " ";
             return s;
         }()},
        {"spaces", "   -roms    /x     -romset  btime   "},
    };
    for (const auto &l : lines)
        seed("cmdline", l.first, l.second);
}

// ---- board ----

struct boardseed {
    uint8_t set, frames;
    uint8_t vectors[12];
    std::vector<uint8_t> keys, body;
    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out{set, frames};
        out.insert(out.end(), vectors, vectors + 12);
        std::vector<uint8_t> k = keys;
        k.resize(2 * (1 + frames % 6), 0);
        return out + k + body;
    }
};

// Main and sound CPU vectors: NMI, reset, IRQ.
void setvectors(boardseed *s, uint16_t nmi, uint16_t reset, uint16_t irq, uint16_t snd) {
    const uint16_t v[6] = {nmi, reset, irq, snd, snd, snd};
    for (int i = 0; i < 6; i++) {
        s->vectors[2 * i] = (uint8_t)v[i];
        s->vectors[2 * i + 1] = (uint8_t)(v[i] >> 8);
    }
}

void boardseeds(const std::string &romsdir) {
    // A demo written for the board's map: palette, background control and
    // flip latches, video RAM through both views, a sprite, the sound latch,
    // then a loop that reads the ports and the DIP banks. Body offset 0 is
    // 0xC000, and the sound CPU's ROM (at body offset 0x4000 of a repeated
    // body) runs the same bytes from 0xF000.
    static const uint8_t demo[] = {
        0x78, 0xD8, 0xA2, 0xFF, 0x9A,       // sei, cld, ldx #$ff, txs
        0xA2, 0x0F, 0x8A, 0x9D, 0x00, 0x0C, // ldx #15: txa, sta $0c00,x
        0xCA, 0x10, 0xF9,                   // dex, bpl
        0xA9, 0x14, 0x8D, 0x04, 0x40,       // lda #$14, sta $4004 (bgctrl)
        0xA9, 0x01, 0x8D, 0x02, 0x40,       // lda #1, sta $4002 (screenflip)
        0xA2, 0x00, 0x8A, 0x9D, 0x00, 0x10, // ldx #0: txa, sta $1000,x
        0x9D, 0x00, 0x18, 0x9D, 0x00, 0x14, // sta $1800,x, sta $1400,x
        0xE8, 0xD0, 0xF3,                   // inx, bne
        0xA9, 0x01, 0x8D, 0x00, 0x10,       // sprite 0 on
        0xA9, 0x70, 0x8D, 0x40, 0x10,       // v
        0xA9, 0x80, 0x8D, 0x60, 0x10,       // h
        0xAD, 0x00, 0x40, 0x8D, 0x03, 0x40, // lda $4000, sta $4003 (sound latch)
        0xAD, 0x03, 0x40, 0xAD, 0x04, 0x40, // lda $4003, lda $4004
        0x2C, 0x03, 0x40, 0x30, 0xFB,       // bit $4003, bmi (wait for vertical blank)
        0x20, 0x50, 0xC0, 0x4C, 0x36, 0xC0, // jsr $c050, jmp to the port loop
    };
    boardseed s{};
    s.set = 0;
    s.frames = 3;
    setvectors(&s, 0xC060, 0xC000, 0xC060, 0xF000);
    s.body.assign(0x4000 + 0x100, 0xEA);
    std::memcpy(s.body.data(), demo, sizeof demo);
    s.body[0x50] = 0x60;                                                // the subroutine: rts
    s.body[0x60] = 0x40;                                                // both interrupts: rti
    std::memcpy(s.body.data() + 0x4000, "\xAD\x00\xA0\x4C\x00\xF0", 6); // lda $a000, jmp $f000
    s.keys = {0x01, 0x00, 0x14, 0x01, 0xFF, 0x01};
    for (uint8_t set = 0; set < 3; set++) {
        s.set = set;
        seed("board", std::string("demo-") + "012"[set], s.bytes());
    }

    boardseed sled{};
    sled.frames = 1;
    setvectors(&sled, 0xC000, 0xC000, 0xC000, 0xF000);
    sled.body = {0xEA};
    seed("board", "nop-sled", sled.bytes());

    boardseed bad{};
    bad.frames = 2;
    setvectors(&bad, 0xC000, 0xC000, 0xC000, 0xF000);
    bad.body = {0xEA, 0xEA, 0x02}; // an unimplemented opcode stops the machine
    seed("board", "bad-opcode", bad.bytes());

    // The test romset's own program and graphics: the body is the parent's
    // images in list order, the vectors those the images hold.
    const romset *btime = setnamed("btime");
    imageset images;
    if (readimages(romsdir + "/btime.zip", btime, &images)) {
        boardseed t{};
        t.frames = 5;
        std::vector<uint8_t> main = images["aa07.15b"], sound = images["ab14.12h"];
        std::memcpy(t.vectors, main.data() + 0xFFA, 6);
        std::memcpy(t.vectors + 6, sound.data() + 0xFFA, 6);
        for (int k = 0; k < 16 && btime->roms[k].name; k++)
            t.body = t.body + images[btime->roms[k].name];
        t.keys = {0x00, 0x00, 0x01, 0x00, 0x04, 0x00, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00};
        seed("board", "testromset", t.bytes());
    }
}

// ---- render ----

void renderseeds(const std::string &romsdir) {
    const uint8_t latches[][2] = {{0x00, 0x00}, {0x00, 0x10}, {0x00, 0x14},
                                  {0x01, 0x13}, {0x01, 0x17}, {0xFF, 0xFF}};
    uint32_t lcg = 12345;
    for (const auto &l : latches) {
        std::vector<uint8_t> s{l[0], l[1]};
        for (int i = 0; i < 0x900; i++) {
            lcg = lcg * 1103515245u + 12345u;
            s.push_back((uint8_t)(lcg >> 16));
        }
        char name[32];
        std::snprintf(name, sizeof name, "random-%02x-%02x", l[0], l[1]);
        seed("render", name, s);
    }
    seed("render", "blank-background", std::vector<uint8_t>{0x00, 0x10, 0x00});

    // Sprites at the bottom edge and past column 240, every one switched on.
    std::vector<uint8_t> edge{0x00, 0x00};
    edge.resize(2 + 0x800, 0);
    for (int k = 0; k < 8; k++) {
        edge[2 + 128 * k] = (uint8_t)(1 | (k & 6));
        edge[2 + 0x20 + 128 * k] = (uint8_t)k;
        edge[2 + 0x40 + 128 * k] = (uint8_t)(k * 2);
        edge[2 + 0x60 + 128 * k] = (uint8_t)(k * 3);
    }
    edge.resize(2 + 0x800 + 0x100, 0xFF);
    seed("render", "edge-sprites", edge);

    const romset *btime = setnamed("btime");
    imageset images;
    if (readimages(romsdir + "/btime.zip", btime, &images)) {
        std::vector<uint8_t> s{0x00, 0x10};
        s.resize(2 + 0x800, 0);
        for (int i = 0; i < 0x400; i++)
            s[2 + i] = (uint8_t)i; // every character code's low byte
        for (int k = 0; k < 16 && btime->roms[k].name; k++)
            if (btime->roms[k].memplace >= ingfxrom) s = s + images[btime->roms[k].name];
        s.resize(2 + 0x800 + 0x6000 + 0x2000 + 0x800, 0);
        // The planes of bgtiles are 0x1800 bytes, then 0x800 never loaded:
        // move bgmap to its place after them.
        std::vector<uint8_t> map(s.begin() + 2 + 0x800 + 0x6000 + 0x1800,
                                 s.begin() + 2 + 0x800 + 0x6000 + 0x2000);
        std::fill(s.begin() + 2 + 0x800 + 0x6000 + 0x1800, s.begin() + 2 + 0x800 + 0x6000 + 0x2000,
                  0);
        std::copy(map.begin(), map.end(), s.begin() + 2 + 0x800 + 0x6000 + 0x2000);
        seed("render", "testromset", s);
        s[0] = 0x01;
        s[1] = 0x15;
        seed("render", "testromset-flipped", s);
    }
}

// ---- debugger fields ----

void debugfieldseeds() {
    const char *const texts[] = {"$c000", "0x1F",       "0X1f",        "c000",        " $c000",
                                 "-1",    "4294967295", "99999999999", "$",           "0x",
                                 "+12",   "$-0x1f",     "  -42abc",    "\t$10",       "10",
                                 "0",     "$ffff",      "$1c000",      "-2147483649", "$7fffffff"};
    int n = 0;
    for (const char *t : texts) {
        for (uint8_t selector : {0, 1, 14}) {
            std::vector<uint8_t> s{selector};
            s = s + bytes(t);
            seed("debugfield", "field-" + std::to_string(n++), s);
        }
    }
    seed("debugfield", "empty-field", std::vector<uint8_t>{0});
}

// ---- the viewers' fields and the video ----

void viewerfieldseeds() {
    const char *const watches[] = {"[credits]", "w[$0010]", "(a + x) & $0F", "[$0010] + 1",
                                   "credits",   "pc - 1",   "[credits",      "w[reset+1] ^ y"};
    const char *const patterns[] = {"A9 20", "\"TEXT\"", "0x4C, 0xEA", "$20 $20", "A9 2", "\"\""};
    const char *const ranges[] = {"$0100-$01FF", "reset-reset+15", "0-65535", "$0400-$0300",
                                  "credits"};
    int n = 0;
    for (uint8_t cpu : {0, 4}) {
        for (const char *t : watches)
            seed("viewerfield", "watch-" + std::to_string(n++),
                 std::vector<uint8_t>{cpu} + bytes(t));
        for (const char *t : patterns)
            seed("viewerfield", "pattern-" + std::to_string(n++),
                 std::vector<uint8_t>{uint8_t(1 | cpu)} + bytes(t));
        for (const char *t : ranges)
            seed("viewerfield", "range-" + std::to_string(n++),
                 std::vector<uint8_t>{uint8_t(2 | cpu)} + bytes(t));
    }
    // The video: latches (flip, bgctrl), the stack pointer, the stack page,
    // then video and colour RAM.
    for (uint8_t latches : {0x00, 0x15}) {
        std::vector<uint8_t> s{3, uint8_t(latches & 1), uint8_t(latches | 0x10), 0xF9};
        for (unsigned i = 0; i < 0x100; i++)
            s.push_back(uint8_t(i * 7));
        for (unsigned i = 0; i < 0x800; i++)
            s.push_back(uint8_t(i * 31 + (i >> 5)));
        seed("viewerfield", "video-" + std::to_string(latches), s);
    }
}

} // namespace

// ---- state ----

// Real states of each set: the test romset (made-up images without it, as
// the target has then too) run with coins, starts and the joystick, at a few
// points; each with the CRC as it is and one the target makes right again.
void stateseeds(const std::string &romsdir) {
    if (std::filesystem::exists(romsdir + "/btime.zip")) setenv("VEMRA_ROMS", romsdir.c_str(), 1);
    statemachine machine;
    const char *const names[3] = {"btime", "btime2", "btimem"};
    for (uint8_t set = 0; set < 3; set++) {
        if (!machine.load(names[set])) {
            std::fprintf(stderr, "fuzzseeds: %s did not load\n", names[set]);
            std::exit(1);
        }
        struct step {
            unsigned frames, keys;
            const char *name;
        };
        // Keys by keycodes order: 1 coin A, 4 start 1, 0x80 right, 0x100 button.
        const step steps[] = {
            {1, 0, "reset"}, {60, 0x01, "coin"}, {40, 0x04, "started"}, {80, 0x180, "playing"}};
        for (const step &st : steps) {
            machine.run(st.frames, st.keys);
            std::vector<uint8_t> state = writestate(*machine.app);
            std::string base = std::string(names[set]) + "-" + st.name;
            seed("state", base, std::vector<uint8_t>{set} + state);
            seed("state", base + "-crcfixed", std::vector<uint8_t>{(uint8_t)(set | 4)} + state);
        }
    }
    seed("state", "foreign", std::string("\x04VEMRAST\x1a\x02\x00"));
}

int main(int argc, char **argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fuzzseeds OUTDIR [ROMSDIR]\n");
        return 2;
    }
    outdir = argv[1];
    std::string romsdir = argc > 2 ? argv[2] : "";
    loaderseeds(romsdir);
    loaderpairseeds(romsdir);
    settingsseeds();
    cmdlineseeds();
    boardseeds(romsdir);
    renderseeds(romsdir);
    debugfieldseeds();
    viewerfieldseeds();
    stateseeds(romsdir);
    std::printf("fuzzseeds: %d seeds in %s%s\n", written, outdir.c_str(),
                std::filesystem::exists(romsdir + "/btime.zip") ? " (with the test romset)" : "");
    return 0;
}
