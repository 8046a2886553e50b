#include "host/savestate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "host/log.h"

namespace {

const uint8_t magic[8] = {'V', 'E', 'M', 'R', 'A', 'S', 'T', 0x1A};
const size_t headersize = 8 + 2 + 2 + 12 + 4;
const size_t cpusize = 12;
const size_t picturesize = 256 * 256;
const size_t thumbbytes = (size_t)thumbnailsize * thumbnailsize * 3;
// A format 1 state is about 330 KB; anything far larger is no state.
const size_t filelimit = 4u << 20;

struct section {
    char tag[5];
    size_t size;
};

// Format 1, in file order; the game section's size is the library's own.
enum {
    v1_cpu0,
    v1_cpu1,
    v1_main,
    v1_game = v1_main + 6,
    v1_ports,
    v1_scheduler,
    v1_picture,
    v1_count
};

// Format 2.
enum { s_cpu0, s_cpu1, s_memory, s_game, s_ports, s_scheduler, s_thumbnail, s_count };

int layout(uint16_t version, section out[v1_count]) {
    if (version == 1) {
        const section fixed[v1_count] = {{"CPU0", cpusize},
                                         {"CPU1", cpusize},
                                         {"MAIN", regionsizes[0]},
                                         {"SOND", regionsizes[1]},
                                         {"OPCD", regionsizes[2]},
                                         {"GFXR", regionsizes[3]},
                                         {"BGTL", regionsizes[4]},
                                         {"BGMP", regionsizes[5]},
                                         {"GAME", savegamestate(nullptr, 0)},
                                         {"PORT", 4},
                                         {"SCHD", 6},
                                         {"PICT", picturesize}};
        for (int i = 0; i < v1_count; i++)
            out[i] = fixed[i];
        return v1_count;
    }
    const section fixed[s_count] = {{"CPU0", cpusize},
                                    {"CPU1", cpusize},
                                    {"MEMY", savegamememory(nullptr, 0)},
                                    {"GAME", savegamestate(nullptr, 0)},
                                    {"PORT", 4},
                                    {"SCHD", 6},
                                    {"THMB", thumbbytes}};
    for (int i = 0; i < s_count; i++)
        out[i] = fixed[i];
    return s_count;
}

struct regionset {
    uint8_t *r[6];
};

regionset liveregions() { return {{mainmem, soundmem, opcodemem, gfxrom, bgtiles, bgmap}}; }

uint8_t *put16(uint8_t *p, uint16_t v) {
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    return p + 2;
}

uint8_t *put32(uint8_t *p, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        *p++ = (uint8_t)(v >> shift);
    return p;
}

uint16_t get16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

uint32_t get32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint32_t crcof(const uint8_t *data, size_t size) {
    return (uint32_t)crc32(crc32(0L, Z_NULL, 0), data, (uInt)size);
}

uint8_t *putcpu(uint8_t *p, const cpu6502 &c) {
    const uint8_t registers[5] = {c.a, c.x, c.y, c.s, c.p};
    memcpy(p, registers, 5);
    p = put16(p + 5, c.pc);
    p = put32(p, c.cycles);
    *p++ = c.pending;
    return p;
}

void getcpu(const uint8_t *p, cpu6502 &c) {
    c.a = p[0];
    c.x = p[1];
    c.y = p[2];
    c.s = p[3];
    c.p = p[4];
    c.pc = get16(p + 5);
    c.cycles = get32(p + 7);
    c.pending = p[11];
}

// The regions as memplace 1 to 5 name them (index 0 unused).
void byplace(const uint8_t *const regions[6], const uint8_t *out[6]) {
    out[0] = nullptr;
    out[1] = regions[0];
    out[2] = regions[1];
    out[3] = regions[3];
    out[4] = regions[4];
    out[5] = regions[5];
}

// The last frame upright, every fourth pixel of every fourth row: picture
// row i is buffer column 255 - i.
void makethumbnail(const uint8_t *frame, uint8_t *out) {
    if (!frame) {
        memset(out, 0, thumbbytes);
        return;
    }
    const int step = 256 / thumbnailsize;
    for (int i = 0; i < thumbnailsize; i++) {
        int column = 255 - (step * i + step / 2);
        for (int j = 0; j < thumbnailsize; j++) {
            uint32_t c = shownpalette[frame[(step * j + step / 2) * 256 + column]];
            *out++ = (uint8_t)(c >> 16);
            *out++ = (uint8_t)(c >> 8);
            *out++ = (uint8_t)c;
        }
    }
}

// The thumbnail of the state last put in place, kept while its picture is
// still the one shown, so that a state loaded and saved again is the same
// bytes whatever its thumbnail held.
struct keptthumbnail {
    bool valid = false;
    const uint8_t *frame = nullptr;
    uint32_t framecount = 0;
    uint16_t scanline = 0;
    uint8_t bytes[thumbbytes];
};
keptthumbnail kept;

} // namespace

uint32_t romchecksum(const romset *set, const uint8_t *const places[6]) {
    uLong crc = crc32(0L, Z_NULL, 0);
    const romset *lists[2] = {set->parent, set};
    for (const romset *list : lists) {
        if (!list) continue;
        for (int k = 0; k < 16 && list->roms[k].name; k++) {
            const rom &r = list->roms[k];
            if (r.memplace < inmainmem || r.memplace > inbgmap) continue;
            crc = crc32(crc, places[r.memplace] + r.offset, r.size);
        }
    }
    return (uint32_t)crc;
}

size_t statesize() {
    section sections[v1_count];
    int count = layout(stateversion, sections);
    size_t size = headersize + 4;
    for (int i = 0; i < count; i++)
        size += 8 + sections[i].size;
    return size;
}

std::vector<uint8_t> writestate(const CVemraApp &app) {
    section sections[v1_count];
    layout(stateversion, sections);
    std::vector<uint8_t> out(statesize());
    uint8_t *p = out.data();
    memcpy(p, magic, 8);
    p = put16(p + 8, stateversion);
    p = put16(p, 0);
    memset(p, 0, 12);
    memcpy(p, currentromset->name, strnlen(currentromset->name, 11));
    p += 12;
    p = put32(p, currentromcrc);

    for (int i = 0; i < s_count; i++) {
        memcpy(p, sections[i].tag, 4);
        p = put32(p + 4, (uint32_t)sections[i].size);
        switch (i) {
        case s_cpu0: p = putcpu(p, maincpu); break;
        case s_cpu1: p = putcpu(p, soundcpu); break;
        case s_memory: p += savegamememory(p, (unsigned)sections[i].size); break;
        case s_game: p += savegamestate(p, (unsigned)sections[i].size); break;
        case s_ports:
            *p++ = port0;
            *p++ = port1;
            *p++ = port2;
            *p++ = port3;
            break;
        case s_scheduler:
            p = put32(p, app.m_framecount);
            p = put16(p, app.m_scanline);
            break;
        case s_thumbnail:
            if (kept.valid && kept.frame == app.shownframe() &&
                kept.framecount == app.m_framecount && kept.scanline == app.m_scanline)
                memcpy(p, kept.bytes, thumbbytes);
            else
                makethumbnail(app.shownframe(), p);
            p += thumbbytes;
            break;
        }
    }
    put32(p, crcof(out.data(), (size_t)(p - out.data())));
    return out;
}

int checkstate(const uint8_t *data, size_t size, statefields *fields, std::string *why) {
    if (size < 8 || memcmp(data, magic, 8) != 0) {
        *why = "is not a vemra save state";
        return 1;
    }
    if (size < 10) {
        *why = "is cut short (in its header)";
        return 1;
    }
    uint16_t version = get16(data + 8);
    if (version > stateversion) {
        *why = "is a save state of a newer vemra (format " + std::to_string(version) +
               "; this one reads formats 1 and " + std::to_string(stateversion) + ")";
        return 1;
    }
    if (size < headersize) {
        *why = "is cut short (in its header)";
        return 1;
    }
    if (version == 0 || get16(data + 10) != 0) {
        *why = "is damaged (its header is wrong)";
        return 1;
    }

    section sections[v1_count];
    int count = layout(version, sections);
    const uint8_t *at[v1_count];
    size_t pos = headersize;
    for (int i = 0; i < count; i++) {
        const char *tag = sections[i].tag;
        if (size - pos < 8) {
            *why = std::string("is cut short (at section ") + tag + ")";
            return 1;
        }
        if (memcmp(data + pos, tag, 4) != 0) {
            *why = std::string("is damaged (section ") + tag + " is missing)";
            return 1;
        }
        uint32_t length = get32(data + pos + 4);
        if (length != sections[i].size) {
            *why = std::string("is damaged (section ") + tag + " has length " +
                   std::to_string(length) + ", not " + std::to_string(sections[i].size) + ")";
            return 1;
        }
        pos += 8;
        if (size - pos < length) {
            *why = std::string("is cut short (in section ") + tag + ")";
            return 1;
        }
        at[i] = data + pos;
        pos += length;
    }
    if (size - pos < 4) {
        *why = "is cut short (in its checksum)";
        return 1;
    }
    if (size - pos > 4) {
        *why = "is damaged (bytes follow its checksum)";
        return 1;
    }
    if (get32(data + pos) != crcof(data, pos)) {
        *why = "is damaged (its checksum does not match its contents)";
        return 1;
    }

    char name[13] = {};
    memcpy(name, data + 12, 12);
    // Printable and NUL-padded, as the writer leaves it; a box quotes it.
    size_t length = strlen(name);
    bool wellformed = length > 0 && length < 12;
    for (size_t i = 0; i < 12; i++)
        wellformed = wellformed && (i < length ? name[i] > ' ' && name[i] < 0x7F : name[i] == 0);
    if (!wellformed) {
        *why = "is damaged (its set name is wrong)";
        return 1;
    }
    if (strcmp(name, currentromset->name) != 0) {
        *why = std::string("is a save state of ") + name + ", not of " + currentromset->name;
        return 1;
    }
    uint32_t stored = get32(data + 24);
    if (stored != currentromcrc) {
        *why = std::string("was saved with other ROM images of ") + currentromset->name;
        return 1;
    }
    *fields = statefields{};
    fields->version = version;
    if (version == 1) {
        const uint8_t *places[6], *saved[6];
        for (int r = 0; r < 6; r++)
            saved[r] = at[v1_main + r];
        byplace(saved, places);
        if (stored != romchecksum(currentromset, places)) {
            *why = "is damaged (its ROM bytes do not match its ROM checksum)";
            return 1;
        }
        for (int r = 0; r < 6; r++)
            fields->region[r] = at[v1_main + r];
        fields->game = at[v1_game];
        fields->ports = at[v1_ports];
        fields->scheduler = at[v1_scheduler];
        fields->picture = at[v1_picture];
        fields->gamesize = sections[v1_game].size;
    } else {
        if (checkgamememory(at[s_memory], (unsigned)sections[s_memory].size) != 0) {
            *why = "is damaged (its memory section is wrong)";
            return 1;
        }
        fields->memory = at[s_memory];
        fields->game = at[s_game];
        fields->ports = at[s_ports];
        fields->scheduler = at[s_scheduler];
        fields->thumbnail = at[s_thumbnail];
        fields->gamesize = sections[s_game].size;
    }
    fields->cpu[0] = at[0];
    fields->cpu[1] = at[1];
    if (get16(fields->scheduler + 4) >= framelines) {
        *why = "is damaged (its scanline is out of range)";
        return 1;
    }
    return 0;
}

void applystatequietly(CVemraApp &app, const statefields &f) {
    if (f.version == 1) {
        regionset regions = liveregions();
        for (int r = 0; r < 6; r++)
            memcpy(regions.r[r], f.region[r], regionsizes[r]);
    } else {
        loadgamememory(f.memory, savegamememory(nullptr, 0));
    }
    // Only the registers: handlers and page tables stay as the set's init
    // left them, pointing into the same regions.
    getcpu(f.cpu[0], maincpu);
    getcpu(f.cpu[1], soundcpu);
    port0 = f.ports[0];
    port1 = f.ports[1];
    port2 = f.ports[2];
    port3 = f.ports[3];
    app.m_framecount = get32(f.scheduler);
    app.m_scanline = get16(f.scheduler + 4);
    // A state holds no cut slice: its scanline starts whole.
    app.m_slicecpu = 0;
    app.m_sliceused = 0;
    loadgamestate(f.game, (unsigned)f.gamesize);
    kept.valid = false;
}

void applystate(CVemraApp &app, const statefields &f) {
    applystatequietly(app, f);
    if (app.m_blitter) {
        if (uint8_t *framebuffer = app.m_blitter->framestart()) {
            if (f.version == 1)
                memcpy(framebuffer, f.picture, picturesize);
            else
                redrawgame(framebuffer);
            app.m_blitter->blit();
            app.setshownframe(framebuffer);
            if (f.thumbnail) {
                kept.valid = true;
                kept.frame = framebuffer;
                kept.framecount = app.m_framecount;
                kept.scanline = app.m_scanline;
                memcpy(kept.bytes, f.thumbnail, thumbbytes);
            }
        }
    }
    if (app.m_debugger) app.m_debugger->refreshview();
}

std::string slotpath(const std::string &datahome, const char *set, int slot) {
    return datahome + "/Kelpmoor/vemra/states/" + set + "-" + std::to_string(slot) + ".state";
}

int savestatefile(CVemraApp &app, const std::string &path) {
    if (!emuloaded) {
        errorbox(app, "error saving state, no romset is loaded");
        return 1;
    }
    std::vector<uint8_t> bytes = writestate(app);
    std::string error;
    if (writewholefile(path, bytes.data(), bytes.size(), &error) != 0) {
        errorbox(app, "error saving state, " + error);
        return 1;
    }
    logmsg("state saved to %s (frame %u)\n", path.c_str(), app.m_framecount);
    return 0;
}

int loadstatefile(CVemraApp &app, const std::string &path, const uint32_t *frame,
                  void (*accepted)(CVemraApp &app)) {
    if (!emuloaded) {
        errorbox(app, "error loading state, no romset is loaded");
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (readregularfile(path, filelimit, &bytes, &why) != 0) {
        errorbox(app, "error loading state, " + why);
        return 1;
    }
    statefields fields{};
    if (checkstate(bytes.data(), bytes.size(), &fields, &why) != 0) {
        errorbox(app, "error loading state, " + path + " " + why);
        return 1;
    }
    uint32_t saved = get32(fields.scheduler);
    if (frame && saved != *frame) {
        errorbox(app, "error loading state, " + path + " is of frame " + std::to_string(saved) +
                          ", not of frame " + std::to_string(*frame));
        return 1;
    }
    if (accepted) accepted(app);
    const dipbanks *banks = getdipbanks();
    if (!app.m_statedips) {
        app.m_playerdips[0] = *banks->value[0];
        app.m_playerdips[1] = *banks->value[1];
    }
    applystate(app, fields);
    app.m_statedips = true;
    app.m_statebanks[0] = *banks->value[0];
    app.m_statebanks[1] = *banks->value[1];
    logmsg("state loaded from %s (frame %u)\n", path.c_str(), app.m_framecount);
    return 0;
}

bool statethumbnail(const std::string &path, std::vector<uint32_t> *pixels) {
    std::vector<uint8_t> bytes;
    std::string why;
    if (!emuloaded || readregularfile(path, filelimit, &bytes, &why) != 0) return false;
    statefields fields{};
    if (checkstate(bytes.data(), bytes.size(), &fields, &why) != 0) return false;
    pixels->assign((size_t)thumbnailsize * thumbnailsize, 0);
    if (!fields.thumbnail) return true;
    for (size_t i = 0; i < pixels->size(); i++) {
        const uint8_t *rgb = fields.thumbnail + 3 * i;
        (*pixels)[i] = (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
    }
    return true;
}
