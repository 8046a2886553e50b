/*
 * Turns the running machine into one block of bytes and back. A table of sections per format
 * drives both directions: writestate walks the newest format's table to fill a buffer, checkstate
 * walks the table of the version it reads and leaves pointers into the caller's bytes, and
 * applystate runs the table's apply functions on those pointers. Loading has to go in that order,
 * as the apply step tests nothing itself and the bytes must outlive the statefields. The file
 * commands at the end wrap this with reading, writing and error boxes. The thumbnail of the last
 * state loaded is shared between applying and writing.
 */
#include "host/savestate.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <zlib.h>

#include "host/internal.h"
#include "host/log.h"

namespace {

const uint8_t magic[8] = {'V', 'E', 'M', 'R', 'A', 'S', 'T', 0x1A};
// 28 bytes: magic, version, reserved word, set name, ROM CRC. This puts the name at offset 12 and
// the CRC at 24, where checkset reads them, and the first section at 28.
const size_t headersize = 8 + 2 + 2 + 12 + 4;
// Five registers, two bytes of pc, four of cycles, one of pending; putcpu and getcpu must both
// agree with it.
const size_t cpusize = 12;
const size_t picturesize = 256 * 256;
const size_t thumbbytes = (size_t)thumbnailsize * thumbnailsize * 3;
// A format 1 state is about 330 KB; anything far larger is no state.
const size_t filelimit = 4u << 20;

// A struct around the array, so that liveregions can return it by value.
struct regionset {
    uint8_t *r[6];
};

// The order is that of regiontags and regionsizes, since regionsection uses one index for all
// three.
regionset liveregions() { return {{mainmem, soundmem, opcodemem, gfxrom, bgtiles, bgmap}}; }

// The put functions return the place after what they wrote, so calls can be chained. The low byte
// goes first whatever the host's own order: 0x1234 is stored as 34 12.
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

// Widened before the shift: a top byte of 0x80 or more, shifted by 24 as a plain int, would run
// into the sign bit.
uint32_t get32(const uint8_t *p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

// The inner call with Z_NULL yields zlib's starting value. The size is narrowed to uInt, so a
// block has to fit in one.
uint32_t crcof(const uint8_t *data, size_t size) {
    return (uint32_t)crc32(crc32(0L, Z_NULL, 0), data, (uInt)size);
}

// Leaves a to p at offsets 0 to 4, pc at 5, cycles at 7 and pending at 11. getcpu reads by these
// fixed offsets, so a change here needs the same change there, in cpusize and in the format
// version.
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
    // Region 2 (OPCD) is passed over, as no memplace here names it: places 1 and 2 are one above
    // their region's index, places 3 to 5 equal it.
    out[3] = regions[3];
    out[4] = regions[4];
    out[5] = regions[5];
}

// The last frame upright, every fourth pixel of every fourth row: picture
// row i is buffer column 255 - i.
void makethumbnail(const uint8_t *frame, uint8_t *out) {
    // With no frame shown yet there is nothing to sample, and the thumbnail is black.
    if (!frame) {
        memset(out, 0, thumbbytes);
        return;
    }
    const int step = 256 / thumbnailsize;
    for (int i = 0; i < thumbnailsize; i++) {
        // Samples near the middle of each 4 by 4 block rather than at its corner. With a step of
        // 4, row 0 reads column 255 - 2 = 253 and row 63 reads column 255 - 254 = 1; j moves down
        // the buffer's rows, from 2 to 254. The first pixel out is thus frame[2 * 256 + 253].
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
    // Frame, count and scanline together identify the picture the bytes belong to; the pointer is
    // only compared, not read through.
    const uint8_t *frame = nullptr;
    uint32_t framecount = 0;
    uint16_t scanline = 0;
    uint8_t bytes[thumbbytes];
};
// Filled by applystate, made invalid by applystatequietly, and read when the THMB section is
// written.
keptthumbnail kept;

// ---- the sections ----

// One section of a state: its tag, its size, how the running machine writes
// it, what its bytes must be (null: any will do; else what is wrong with
// them), and how they are put in place (null: nothing to put back, as for a
// picture). Sections are written, checked and put in place in table order.
struct statesection {
    const char *tag;
    // A function and not a number, because the memory and game sections learn their size from the
    // games library when asked.
    size_t (*size)();
    void (*write)(const CVemraApp &app, uint8_t *out); // null: only read (format 1)
    // The text returned is a phrase that follows the file's name in the error box.
    const char *(*check)(const uint8_t *in);
    void (*apply)(CVemraApp &app, const uint8_t *in);
};

// Picks the CPU by template parameter, so that the lambdas below capture nothing and can be stored
// as plain function pointers.
template <int which> cpu6502 &statecpu() { return which == 0 ? maincpu : soundcpu; }

template <int which>
constexpr statesection cpusection = {
    which == 0 ? "CPU0" : "CPU1",
    [] { return cpusize; },
    [](const CVemraApp &, uint8_t *out) { putcpu(out, statecpu<which>()); },
    nullptr,
    // Only the registers: handlers and page tables stay as the set's init
    // left them, pointing into the same regions.
    [](CVemraApp &, const uint8_t *in) { getcpu(in, statecpu<which>()); },
};

// Called with a null buffer, savegamememory gives the size; the same call supplies the length for
// writing, checking and loading, so the four cannot disagree.
constexpr statesection memorysection = {
    "MEMY",
    [] { return (size_t)savegamememory(nullptr, 0); },
    [](const CVemraApp &, uint8_t *out) { savegamememory(out, savegamememory(nullptr, 0)); },
    [](const uint8_t *in) -> const char * {
        return checkgamememory(in, savegamememory(nullptr, 0)) != 0
                   ? "is damaged (its memory section is wrong)"
                   : nullptr;
    },
    [](CVemraApp &, const uint8_t *in) { loadgamememory(in, savegamememory(nullptr, 0)); },
};

// After the memory: the library shows the colours palette RAM holds.
constexpr statesection gamesection = {
    "GAME",
    [] { return (size_t)savegamestate(nullptr, 0); },
    [](const CVemraApp &, uint8_t *out) { savegamestate(out, savegamestate(nullptr, 0)); },
    nullptr,
    [](CVemraApp &, const uint8_t *in) { loadgamestate(in, savegamestate(nullptr, 0)); },
};

// The inputs are sampled once a frame, at vblankline. A machine put back before that line goes on
// reading the values kept here.
constexpr statesection portsection = {
    "PORT",
    [] { return (size_t)4; },
    [](const CVemraApp &, uint8_t *out) {
        out[0] = port0;
        out[1] = port1;
        out[2] = port2;
        out[3] = port3;
    },
    nullptr,
    [](CVemraApp &, const uint8_t *in) {
        port0 = in[0];
        port1 = in[1];
        port2 = in[2];
        port3 = in[3];
    },
};

constexpr statesection schedulersection = {
    "SCHD",
    [] { return (size_t)6; },
    [](const CVemraApp &app, uint8_t *out) { put16(put32(out, app.m_framecount), app.m_scanline); },
    [](const uint8_t *in) -> const char * {
        // The scheduler sets the scanline back to 0 when it reaches framelines, so framelines
        // itself is already out of range.
        return get16(in + 4) >= framelines ? "is damaged (its scanline is out of range)" : nullptr;
    },
    [](CVemraApp &app, const uint8_t *in) {
        app.m_framecount = get32(in);
        app.m_scanline = get16(in + 4);
    },
};

constexpr statesection thumbnailsection = {
    "THMB",
    [] { return thumbbytes; },
    [](const CVemraApp &app, uint8_t *out) {
        // The buffer's address alone would not do, as a later frame may be drawn into the same
        // buffer; the frame count and scanline tell the two apart.
        if (kept.valid && kept.frame == app.shownframe() && kept.framecount == app.m_framecount &&
            kept.scanline == app.m_scanline)
            memcpy(out, kept.bytes, thumbbytes);
        else
            makethumbnail(app.shownframe(), out);
    },
    nullptr,
    nullptr,
};

// Format 1's regions, whole, in the order of regionsizes.
constexpr const char *regiontags[6] = {"MAIN", "SOND", "OPCD", "GFXR", "BGTL", "BGMP"};
// Without a write function the section can only be loaded. Applying it overwrites the live region
// in place, so pointers into the region stay good.
template <int r>
constexpr statesection regionsection = {
    regiontags[r],
    [] { return regionsizes[r]; },
    nullptr,
    nullptr,
    [](CVemraApp &, const uint8_t *in) { memcpy(liveregions().r[r], in, regionsizes[r]); },
};

// Nothing to apply: format 1's draw function copies these bytes to the frame buffer instead.
constexpr statesection picturesection = {
    "PICT", [] { return picturesize; }, nullptr, nullptr, nullptr,
};

// The order is part of the file format, and statefields::section is indexed by it. Memory must
// stay ahead of the game section, which is applied after it.
constexpr statesection format2[] = {cpusection<0>, cpusection<1>,    memorysection,   gamesection,
                                    portsection,   schedulersection, thumbnailsection};
constexpr statesection format1[] = {cpusection<0>,    cpusection<1>,    regionsection<0>,
                                    regionsection<1>, regionsection<2>, regionsection<3>,
                                    regionsection<4>, regionsection<5>, gamesection,
                                    portsection,      schedulersection, picturesection};
// The index of MAIN in format1, after the two CPU sections; the six regions follow from there, so
// at + v1_main can be passed as an array of regions.
enum : int { v1_main = 2 };
// Testing format1 is enough: it has twelve sections, format2 seven.
static_assert(sizeof format1 / sizeof format1[0] <= maxstatesections, "statefields holds them");

// A format: its sections, what they must agree on beyond each one's own
// check (null: nothing), and how the picture a state shows is drawn.
struct stateformat {
    const statesection *sections;
    int count;
    // at[] is indexed like sections, one pointer to each section's bytes.
    const char *(*check)(const uint8_t *const at[]);
    void (*draw)(const uint8_t *const at[], uint8_t *framebuffer);
};

// The sections by tag; every format has both of the two looked up.
int sectionindex(const stateformat &format, const char *tag) {
    for (int i = 0; i < format.count; i++)
        if (strcmp(format.sections[i].tag, tag) == 0) return i;
    // Reached for THMB in format 1; checkstate turns the -1 into a null thumbnail.
    return -1;
}

constexpr stateformat formats[2] = {
    {format1, sizeof format1 / sizeof format1[0],
     // The regions hold the ROM images too, which must be the set's.
     [](const uint8_t *const at[]) -> const char * {
         const uint8_t *places[6];
         byplace(at + v1_main, places);
         // Computed over the state's own bytes, at the places the set's ROM list gives. RAM in the
         // same regions lies outside those places and does not count.
         return romchecksum(currentromset, places) != currentromcrc
                    ? "is damaged (its ROM bytes do not match its ROM checksum)"
                    : nullptr;
     },
     [](const uint8_t *const at[], uint8_t *framebuffer) {
         memcpy(framebuffer, at[sectionindex(formats[0], "PICT")], picturesize);
     }},
    {format2, sizeof format2 / sizeof format2[0], nullptr,
     [](const uint8_t *const at[], uint8_t *framebuffer) {
         (void)at;
         // Format 2 carries no full picture, so it is drawn from the machine itself. That is right
         // only once the sections have been applied.
         redrawgame(framebuffer);
     }},
};

// Any version but 1 gets format 2's table, so a version from a file must pass checkheader first,
// which refuses 0 and those above stateversion.
const stateformat &formatof(uint16_t version) { return formats[version == 1 ? 0 : 1]; }

// ---- the steps of checkstate ----

// The magic, the version and the reserved word; the format, or null with *why.
const stateformat *checkheader(const uint8_t *data, size_t size, std::string *why) {
    if (size < 8 || memcmp(data, magic, 8) != 0) {
        *why = "is not a vemra save state";
        return nullptr;
    }
    // Ten bytes are enough to read the version. It is judged before the full header length is
    // asked for, so that a newer format is reported as newer even if its header differs.
    if (size < 10) {
        *why = "is cut short (in its header)";
        return nullptr;
    }
    uint16_t version = get16(data + 8);
    if (version > stateversion) {
        *why = "is a save state of a newer vemra (format " + std::to_string(version) +
               "; this one reads formats 1 and " + std::to_string(stateversion) + ")";
        return nullptr;
    }
    if (size < headersize) {
        *why = "is cut short (in its header)";
        return nullptr;
    }
    if (version == 0 || get16(data + 10) != 0) {
        *why = "is damaged (its header is wrong)";
        return nullptr;
    }
    return &formatof(version);
}

// Each section's tag and length in turn: at[] is where its bytes lie, and
// *end where the last one ends.
bool locatesections(const stateformat &format, const uint8_t *data, size_t size,
                    const uint8_t *at[], size_t *end, std::string *why) {
    // pos never passes size: checkheader has ensured size is at least headersize, and pos grows
    // only after the bytes have been found to be there. The subtractions below therefore cannot
    // wrap round.
    size_t pos = headersize;
    for (int i = 0; i < format.count; i++) {
        const char *tag = format.sections[i].tag;
        const size_t expected = format.sections[i].size();
        if (size - pos < 8) {
            *why = std::string("is cut short (at section ") + tag + ")";
            return false;
        }
        if (memcmp(data + pos, tag, 4) != 0) {
            *why = std::string("is damaged (section ") + tag + " is missing)";
            return false;
        }
        uint32_t length = get32(data + pos + 4);
        // The length must equal what the loaded set gives for this section, so the apply functions
        // can use their own sizes without looking at the file's.
        if (length != expected) {
            *why = std::string("is damaged (section ") + tag + " has length " +
                   std::to_string(length) + ", not " + std::to_string(expected) + ")";
            return false;
        }
        pos += 8;
        if (size - pos < length) {
            *why = std::string("is cut short (in section ") + tag + ")";
            return false;
        }
        // Points into the caller's data; nothing is copied.
        at[i] = data + pos;
        pos += length;
    }
    *end = pos;
    return true;
}

// The checksum right after the last section, over every byte before it.
bool checktrailer(const uint8_t *data, size_t size, size_t end, std::string *why) {
    // end is at most size, as locatesections leaves it. Exactly four bytes must remain, so both a
    // shortened and a lengthened file are caught before the checksum is compared.
    if (size - end < 4) {
        *why = "is cut short (in its checksum)";
        return false;
    }
    if (size - end > 4) {
        *why = "is damaged (bytes follow its checksum)";
        return false;
    }
    if (get32(data + end) != crcof(data, end)) {
        *why = "is damaged (its checksum does not match its contents)";
        return false;
    }
    return true;
}

// The set's name and its ROM images' CRC: those of the loaded set.
bool checkset(const uint8_t *data, std::string *why) {
    // One byte more than the field, so that strlen stops even when all twelve bytes are used.
    char name[13] = {};
    memcpy(name, data + 12, 12);
    // Printable and NUL-padded, as the writer leaves it; a box quotes it.
    size_t length = strlen(name);
    // The writer copies at most 11 characters, so a name of 12 is refused. Three letters followed
    // by nine zeros pass; three letters, a zero and then another letter do not, because the
    // padding must be zeros to the end.
    bool wellformed = length > 0 && length < 12;
    for (size_t i = 0; i < 12; i++)
        wellformed = wellformed && (i < length ? name[i] > ' ' && name[i] < 0x7F : name[i] == 0);
    if (!wellformed) {
        *why = "is damaged (its set name is wrong)";
        return false;
    }
    if (strcmp(name, currentromset->name) != 0) {
        *why = std::string("is a save state of ") + name + ", not of " + currentromset->name;
        return false;
    }
    // The name alone is not enough: a state without ROM bytes would run on whatever images are
    // loaded, so they must be the ones it was saved with.
    if (get32(data + 24) != currentromcrc) {
        *why = std::string("was saved with other ROM images of ") + currentromset->name;
        return false;
    }
    return true;
}

// What the format asks of its sections together, then each one's own check.
bool checksections(const stateformat &format, const uint8_t *const at[], std::string *why) {
    // The first complaint ends the search and becomes *why, the format's own taking precedence.
    const char *wrong = format.check ? format.check(at) : nullptr;
    for (int i = 0; !wrong && i < format.count; i++)
        if (format.sections[i].check) wrong = format.sections[i].check(at[i]);
    if (wrong) *why = wrong;
    return !wrong;
}

} // namespace

uint32_t romchecksum(const romset *set, const uint8_t *const places[6]) {
    uLong crc = crc32(0L, Z_NULL, 0);
    // The CRC runs on from one image to the next, so the order of the lists and of the images in
    // them is part of the result. A set without a parent contributes only its own list.
    const romset *lists[2] = {set->parent, set};
    for (const romset *list : lists) {
        if (!list) continue;
        // A list ends at its first entry without a name, or after 16 entries.
        for (int k = 0; k < 16 && list->roms[k].name; k++) {
            const rom &r = list->roms[k];
            // Images placed outside memplace 1 to 5 have no entry in places and do not count.
            if (r.memplace < inmainmem || r.memplace > inbgmap) continue;
            crc = crc32(crc, places[r.memplace] + r.offset, r.size);
        }
    }
    return (uint32_t)crc;
}

size_t statesize() {
    const stateformat &format = formatof(stateversion);
    // The 4 is the closing CRC; the 8 added per section is its tag and length.
    size_t size = headersize + 4;
    for (int i = 0; i < format.count; i++)
        size += 8 + format.sections[i].size();
    return size;
}

// The buffer gets its full size at once and p walks through it, so what is written here and what
// statesize adds up must stay in step. It needs a loaded set, whose name and CRC go into the
// header.
std::vector<uint8_t> writestate(const CVemraApp &app) {
    const stateformat &format = formatof(stateversion);
    std::vector<uint8_t> out(statesize());
    uint8_t *p = out.data();
    memcpy(p, magic, 8);
    p = put16(p + 8, stateversion);
    p = put16(p, 0);
    memset(p, 0, 12);
    // At most 11 characters over a field already zeroed, which leaves the closing zero checkset
    // insists on.
    memcpy(p, currentromset->name, strnlen(currentromset->name, 11));
    p += 12;
    p = put32(p, currentromcrc);
    for (int i = 0; i < format.count; i++) {
        const statesection &section = format.sections[i];
        const size_t size = section.size();
        memcpy(p, section.tag, 4);
        p = put32(p + 4, (uint32_t)size);
        section.write(app, p);
        p += size;
    }
    // p now stands after the last section, so the sum covers the header and the sections but not
    // itself.
    put32(p, crcof(out.data(), (size_t)(p - out.data())));
    return out;
}

int checkstate(const uint8_t *data, size_t size, statefields *fields, std::string *why) {
    const stateformat *format = checkheader(data, size, why);
    if (!format) return 1;
    const uint8_t *at[maxstatesections] = {};
    size_t end = 0;
    // The order matters: the trailer can be found only once the sections are located, and the
    // section checks ask the loaded set, so the name and CRC must match first. On failure *fields
    // is left as it was.
    if (!locatesections(*format, data, size, at, &end, why) ||
        !checktrailer(data, size, end, why) || !checkset(data, why) ||
        !checksections(*format, at, why))
        return 1;
    *fields = statefields{};
    fields->version = get16(data + 8);
    // Copies the whole array; entries past the format's last section are null.
    memcpy(fields->section, at, sizeof at);
    fields->scheduler = at[sectionindex(*format, "SCHD")];
    int thumbnail = sectionindex(*format, "THMB");
    fields->thumbnail = thumbnail >= 0 ? at[thumbnail] : nullptr;
    return 0;
}

// Expects fields filled by checkstate, with the bytes behind them still in memory.
void applystatequietly(CVemraApp &app, const statefields &f) {
    const stateformat &format = formatof(f.version);
    for (int i = 0; i < format.count; i++)
        if (format.sections[i].apply) format.sections[i].apply(app, f.section[i]);
    // A state holds no cut slice: its scanline starts whole.
    app.m_host->m_slicecpu = 0;
    app.m_host->m_sliceused = 0;
    // The picture on show no longer belongs to the machine's state, so a thumbnail kept from an
    // earlier load must not be written with it.
    kept.valid = false;
}

void applystate(CVemraApp &app, const statefields &f) {
    applystatequietly(app, f);
    if (app.m_blitter) {
        // Without a frame buffer the state is still in place, only not drawn, and no thumbnail is
        // kept.
        if (uint8_t *framebuffer = app.m_blitter->framestart()) {
            // Comes after the sections are applied, since format 2 draws from the live memory.
            formatof(f.version).draw(f.section, framebuffer);
            app.m_blitter->blit();
            app.setshownframe(framebuffer);
            if (f.thumbnail) {
                // The count and scanline are those just loaded. Saving again before another frame
                // is played finds them unchanged and writes the file's own thumbnail back.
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
    // Must come first: writestate reads the current set's name.
    if (!emuloaded) {
        errorbox(app, "error saving state, no romset is loaded");
        return 1;
    }
    // The state is complete in memory before the file is written.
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
    // The frame count is the first four bytes of the scheduler section, read here before anything
    // is applied.
    uint32_t saved = get32(fields.scheduler);
    if (frame && saved != *frame) {
        errorbox(app, "error loading state, " + path + " is of frame " + std::to_string(saved) +
                          ", not of frame " + std::to_string(*frame));
        return 1;
    }
    // The last refusal is behind, so a callback that ends a recording or playback does not do so
    // for a load that fails.
    if (accepted) accepted(app);
    const dipbanks *banks = getdipbanks();
    // The player's own DIP banks are noted only when no state's banks are in force. A second load
    // in a row would otherwise note the first state's banks as the player's.
    if (!app.m_host->m_statedips) {
        app.m_host->m_playerdips[0] = *banks->value[0];
        app.m_host->m_playerdips[1] = *banks->value[1];
    }
    applystate(app, fields);
    app.m_host->m_statedips = true;
    // Read through the same pointers after the state is applied, so these are the banks now in
    // force.
    app.m_host->m_statebanks[0] = *banks->value[0];
    app.m_host->m_statebanks[1] = *banks->value[1];
    logmsg("state loaded from %s (frame %u)\n", path.c_str(), app.m_framecount);
    return 0;
}

bool statethumbnail(const std::string &path, std::vector<uint32_t> *pixels) {
    std::vector<uint8_t> bytes;
    std::string why;
    // Failures give false and no box, since a menu may ask about slots that hold no usable file.
    if (!emuloaded || readregularfile(path, filelimit, &bytes, &why) != 0) return false;
    statefields fields{};
    if (checkstate(bytes.data(), bytes.size(), &fields, &why) != 0) return false;
    // Zeros are black, which is what a format 1 state, having no thumbnail, returns with true.
    pixels->assign((size_t)thumbnailsize * thumbnailsize, 0);
    if (!fields.thumbnail) return true;
    for (size_t i = 0; i < pixels->size(); i++) {
        // Undoes makethumbnail's byte order: three bytes a pixel, red first, so pixel 2 starts at
        // byte 6.
        const uint8_t *rgb = fields.thumbnail + 3 * i;
        (*pixels)[i] = (uint32_t)rgb[0] << 16 | (uint32_t)rgb[1] << 8 | rgb[2];
    }
    return true;
}
