#include "host/savestate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unistd.h>

#include <zlib.h>

#include "host/log.h"

namespace {

const uint8_t magic[8] = {'V', 'E', 'M', 'R', 'A', 'S', 'T', 0x1A};
const size_t headersize = 8 + 2 + 2 + 12 + 4;
const size_t cpusize = 12;
const size_t picturesize = 256 * 256;
// A state is about 330 KB; anything far larger is no state of this format.
const size_t filelimit = 4u << 20;

struct section {
    char tag[5];
    size_t size;
};

// In file order; the game section's size is the library's own.
enum {
    s_cpu0,
    s_cpu1,
    s_main,
    s_sound,
    s_opcode,
    s_gfx,
    s_bgtiles,
    s_bgmap,
    s_game,
    s_ports,
    s_scheduler,
    s_picture,
    sectioncount
};

void sections(section out[sectioncount]) {
    const section fixed[sectioncount] = {{"CPU0", cpusize},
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
    for (int i = 0; i < sectioncount; i++)
        out[i] = fixed[i];
}

struct regionset {
    uint8_t *r[6];
};

regionset liveregions() { return {{mainmem, soundmem, opcodemem, gfxrom, bgtiles, bgmap}}; }

void put16(std::vector<uint8_t> &out, uint16_t v) {
    out.push_back((uint8_t)v);
    out.push_back((uint8_t)(v >> 8));
}

void put32(std::vector<uint8_t> &out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back((uint8_t)(v >> shift));
}

uint16_t get16(const uint8_t *p) { return (uint16_t)(p[0] | p[1] << 8); }

uint32_t get32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint32_t crcof(const uint8_t *data, size_t size) {
    return (uint32_t)crc32(crc32(0L, Z_NULL, 0), data, (uInt)size);
}

void putcpu(std::vector<uint8_t> &out, const cpu6502 &c) {
    out.insert(out.end(), {c.a, c.x, c.y, c.s, c.p});
    put16(out, c.pc);
    put32(out, c.cycles);
    out.push_back(c.pending);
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

std::vector<uint8_t> writestate(const CVemraApp &app) {
    section layout[sectioncount];
    sections(layout);
    std::vector<uint8_t> out(magic, magic + 8);
    put16(out, stateversion);
    put16(out, 0);
    char name[12] = {};
    memcpy(name, currentromset->name, strnlen(currentromset->name, sizeof name - 1));
    out.insert(out.end(), name, name + sizeof name);
    const uint8_t *places[6];
    byplace(liveregions().r, places);
    put32(out, romchecksum(currentromset, places));

    std::vector<uint8_t> body;
    for (int i = 0; i < sectioncount; i++) {
        body.clear();
        switch (i) {
        case s_cpu0: putcpu(body, maincpu); break;
        case s_cpu1: putcpu(body, soundcpu); break;
        case s_game:
            body.resize(layout[i].size);
            savegamestate(body.data(), (unsigned)body.size());
            break;
        case s_ports: body = {port0, port1, port2, port3}; break;
        case s_scheduler:
            put32(body, app.m_framecount);
            put16(body, app.m_scanline);
            break;
        case s_picture:
            if (app.shownframe())
                body.assign(app.shownframe(), app.shownframe() + picturesize);
            else
                body.assign(picturesize, 0);
            break;
        default: {
            const uint8_t *region = liveregions().r[i - s_main];
            body.assign(region, region + layout[i].size);
        }
        }
        out.insert(out.end(), layout[i].tag, layout[i].tag + 4);
        put32(out, (uint32_t)body.size());
        out.insert(out.end(), body.begin(), body.end());
    }
    put32(out, crcof(out.data(), out.size()));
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
               "; this one reads format " + std::to_string(stateversion) + ")";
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

    section layout[sectioncount];
    sections(layout);
    const uint8_t *at[sectioncount];
    size_t pos = headersize;
    for (int i = 0; i < sectioncount; i++) {
        const char *tag = layout[i].tag;
        if (size - pos < 8) {
            *why = std::string("is cut short (at section ") + tag + ")";
            return 1;
        }
        if (memcmp(data + pos, tag, 4) != 0) {
            *why = std::string("is damaged (section ") + tag + " is missing)";
            return 1;
        }
        uint32_t length = get32(data + pos + 4);
        if (length != layout[i].size) {
            *why = std::string("is damaged (section ") + tag + " has length " +
                   std::to_string(length) + ", not " + std::to_string(layout[i].size) + ")";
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
    const uint8_t *places[6], *live[6];
    const uint8_t *saved[6];
    for (int r = 0; r < 6; r++)
        saved[r] = at[s_main + r];
    byplace(saved, places);
    byplace(liveregions().r, live);
    uint32_t stored = get32(data + 24);
    if (stored != romchecksum(currentromset, live)) {
        *why = std::string("was saved with other ROM images of ") + currentromset->name;
        return 1;
    }
    if (stored != romchecksum(currentromset, places)) {
        *why = "is damaged (its ROM bytes do not match its ROM checksum)";
        return 1;
    }
    if (get16(at[s_scheduler] + 4) >= framelines) {
        *why = "is damaged (its scanline is out of range)";
        return 1;
    }

    fields->cpu[0] = at[s_cpu0];
    fields->cpu[1] = at[s_cpu1];
    for (int r = 0; r < 6; r++)
        fields->region[r] = at[s_main + r];
    fields->game = at[s_game];
    fields->gamesize = layout[s_game].size;
    fields->ports = at[s_ports];
    fields->scheduler = at[s_scheduler];
    fields->picture = at[s_picture];
    return 0;
}

void applystate(CVemraApp &app, const statefields &f) {
    regionset regions = liveregions();
    for (int r = 0; r < 6; r++)
        memcpy(regions.r[r], f.region[r], regionsizes[r]);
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
    loadgamestate(f.game, (unsigned)f.gamesize);
    if (app.m_blitter) {
        if (uint8_t *framebuffer = app.m_blitter->framestart()) {
            memcpy(framebuffer, f.picture, picturesize);
            app.m_blitter->blit();
            app.setshownframe(framebuffer);
        }
    }
    if (app.m_debugger) app.m_debugger->refreshview();
}

std::string slotpath(const std::string &datahome, const char *set, int slot) {
    return datahome + "/Kelpmoor/vemra/states/" + set + "-" + std::to_string(slot) + ".state";
}

int writewholefile(const std::string &path, const void *data, size_t size, std::string *error) {
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(path).parent_path();
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    std::string temporary = path + ".tmp";
    FILE *file = fopen(temporary.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok && size) ok = fwrite(data, 1, size, file) == size;
    if (ok) ok = fflush(file) == 0 && fsync(fileno(file)) == 0;
    int saved = errno;
    if (file && fclose(file) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (ok) return 0;
    if (file) remove(temporary.c_str());
    *error = "cannot write " + path + ": " + strerror(saved);
    return 1;
}

bool readwholefile(const std::string &path, size_t limit, std::vector<uint8_t> *data) {
    FILE *file = fopen(path.c_str(), "rb");
    if (!file) return false;
    data->clear();
    uint8_t chunk[65536];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, file)) > 0) {
        data->insert(data->end(), chunk, chunk + got);
        if (data->size() > limit) break;
    }
    bool ok = !ferror(file);
    fclose(file);
    return ok;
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
    if (!readwholefile(path, filelimit, &bytes)) {
        errorbox(app, "error loading state, cannot read " + path + ": " + strerror(errno));
        return 1;
    }
    statefields fields{};
    std::string why;
    if (bytes.size() > filelimit) why = "is not a vemra save state (it is far too large)";
    if (!why.empty() || checkstate(bytes.data(), bytes.size(), &fields, &why) != 0) {
        errorbox(app, "error loading state, " + path + " " + why);
        return 1;
    }
    uint32_t saved = (uint32_t)fields.scheduler[0] | (uint32_t)fields.scheduler[1] << 8 |
                     (uint32_t)fields.scheduler[2] << 16 | (uint32_t)fields.scheduler[3] << 24;
    if (frame && saved != *frame) {
        errorbox(app, "error loading state, " + path + " is of frame " + std::to_string(saved) +
                          ", not of frame " + std::to_string(*frame));
        return 1;
    }
    if (accepted) accepted(app);
    applystate(app, fields);
    logmsg("state loaded from %s (frame %u)\n", path.c_str(), app.m_framecount);
    return 0;
}
