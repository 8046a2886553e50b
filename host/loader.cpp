#include "host/loader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>
#include <unistd.h>

#include <minizip/unzip.h>

#include "host/files.h"
#include "host/log.h"
#include "host/vemra.h"

namespace {

// unzLocateFile's code for a comparison without regard to case.
const int nocase = 2;

// Where a reported problem names its maintainers.
const char contact[] = "the vemra issue tracker";

// The host's error box with the names filled in.
void errorbox(desktop &desk, const char *format, const char *a, const char *b = nullptr) {
    char text[512];
    snprintf(text, sizeof text, format, a, b);
    errorbox(desk, text);
}

// An archive read whole through the checked reader, which minizip then
// reads from memory: the file is opened once, never blocks and is bounded.
struct memarchive {
    std::vector<uint8_t> bytes;
    uint64_t at = 0;
};

voidpf ZCALLBACK memopen(voidpf opaque, const void *, int mode) {
    return (mode & ZLIB_FILEFUNC_MODE_WRITE) ? nullptr : opaque;
}

uLong ZCALLBACK memread(voidpf, voidpf stream, void *buffer, uLong size) {
    memarchive *m = (memarchive *)stream;
    uint64_t left = m->bytes.size() - m->at;
    if (size > left) size = (uLong)left;
    if (size) memcpy(buffer, m->bytes.data() + m->at, size);
    m->at += size;
    return size;
}

uLong ZCALLBACK memwrite(voidpf, voidpf, const void *, uLong) { return 0; }

ZPOS64_T ZCALLBACK memtell(voidpf, voidpf stream) { return ((memarchive *)stream)->at; }

long ZCALLBACK memseek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    memarchive *m = (memarchive *)stream;
    uint64_t base = origin == ZLIB_FILEFUNC_SEEK_CUR   ? m->at
                    : origin == ZLIB_FILEFUNC_SEEK_END ? m->bytes.size()
                                                       : 0;
    if (offset > m->bytes.size() - base) return -1;
    m->at = base + offset;
    return 0;
}

int ZCALLBACK memclose(voidpf, voidpf) { return 0; }
int ZCALLBACK memerror(voidpf, voidpf) { return 0; }

// Null when the bytes are no zip archive.
unzFile openmemory(memarchive *m) {
    zlib_filefunc64_def calls = {memopen, memread,  memwrite, memtell,
                                 memseek, memclose, memerror, m};
    return unzOpen2_64("", &calls);
}

// The region of a memplace, or null for a bad one.
uint8_t *region(uint8_t memplace, size_t *size) {
    switch (memplace) {
    case inmainmem: *size = mainmemsize; return mainmem;
    case insoundmem: *size = soundmemsize; return soundmem;
    case ingfxrom: *size = gfxromsize; return gfxrom;
    case inbgtiles: *size = bgtilessize; return bgtiles;
    case inbgmap: *size = bgmapsize; return bgmap;
    default: *size = 0; return nullptr;
    }
}

// Reads one image from the open archive. setname is the requested set, also
// while the parent's archive is read. The caller closes the archive.
int loadimage(desktop &desk, unzFile zip, const rom &image, const char *setname, bool parent) {
    if (unzLocateFile(zip, image.name, nocase) != UNZ_OK) {
        errorbox(desk, "error loading rom, %s is missing from set %s zip file", image.name,
                 setname);
        return 1;
    }
    // minizip would hand out an encrypted entry's bytes as they are stored.
    unz_file_info64 info{};
    if (unzGetCurrentFileInfo64(zip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK ||
        (info.flag & 1) || unzOpenCurrentFile(zip) != UNZ_OK) {
        errorbox(desk, "error loading rom, %s couldnt be opened from set %s zip file", image.name,
                 setname);
        return 1;
    }

    // An image that would not fit its region is as much a table error as a
    // bad memplace.
    size_t size = 0;
    uint8_t *base = region(image.memplace, &size);
    if (!base || (size_t)image.offset + image.size > size) {
        char text[256];
        snprintf(text, sizeof text,
                 "bug: rom->memplace for file %s is bad, or something fucked up %s memory, email "
                 "%s and tell me to help you",
                 image.name, parent ? "your" : "my", contact);
        errorbox(desk, text);
        unzCloseCurrentFile(zip);
        return 1;
    }

    uint8_t *dest = base + image.offset;
    unsigned got = 0;
    while (got < image.size) {
        int n = unzReadCurrentFile(zip, dest + got, image.size - got);
        if (n <= 0) break;
        got += (unsigned)n;
    }
    if (got < image.size) {
        errorbox(desk, "error loading rom, %s couldnt be read from set %s zip file", image.name,
                 setname);
        unzCloseCurrentFile(zip);
        return 1;
    }
    // A checksum error does not fail the load (stored images may rely on
    // it), but it is said.
    if (unzCloseCurrentFile(zip) == UNZ_CRCERROR)
        logmsg("crc of %s in set %s zip file does not match\n", image.name, setname);
    return 0;
}

// Every image of list, in list order, stopping at the first failure.
int loadlist(desktop &desk, unzFile zip, const rom *list, const char *setname, bool parent) {
    for (int i = 0; i < 16 && list[i].name; i++)
        if (loadimage(desk, zip, list[i], setname, parent) != 0) return 1;
    return 0;
}

// The box's text with the checked reader's reason where the file is no
// file to read at all (a FIFO, a folder, too large); a missing or damaged
// archive keeps the text alone.
std::string reason(const char *text, const std::string &why) {
    bool telling = why.find(" is not a regular file") != std::string::npos ||
                   why.find(" is too large ") != std::string::npos;
    return telling ? std::string(text) + " (" + why + ")" : text;
}

bool archivepath(char *path, size_t size, const char *directory, const char *name) {
    int length = snprintf(path, size, "%s/%s.zip", directory, name);
    return length >= 0 && (size_t)length < size;
}

} // namespace

int readarchive(const std::string &path, std::vector<uint8_t> *bytes, std::string *why) {
    return readregularfile(path, archivelimit, bytes, why);
}

bool isromsetarchive(const std::string &path, std::string *why) {
    size_t slash = path.rfind('/');
    std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    // The core matches set names without regard to case, as archive entries are.
    if (file.size() <= 4 || strcasecmp(file.c_str() + file.size() - 4, ".zip") != 0) {
        *why = path + " is not a romset archive (btime.zip, btime2.zip or btimem.zip)";
        return false;
    }
    // A missing archive and a name no set has are the loader's to say.
    std::string problem;
    if (checkregularfile(path, archivelimit, &problem) != 1) return true;
    *why = problem;
    return false;
}

int loadroms(desktop &desk, const char *directory, const romset *set) {
    char path[512], parentpath[512];
    if (!archivepath(path, sizeof path, directory, set->name) ||
        (set->parent &&
         !archivepath(parentpath, sizeof parentpath, directory, set->parent->name))) {
        errorbox(desk, "error loading roms, the path of %s.zip is too long", set->name);
        return 1;
    }
    if (access(path, R_OK) != 0) {
        errorbox(desk, "error loading roms, file/dir doesnt exist");
        return 1;
    }

    std::string why;
    if (set->parent) {
        memarchive parent;
        unzFile zip = nullptr;
        if (readarchive(parentpath, &parent.bytes, &why) == 0) zip = openmemory(&parent);
        if (!zip) {
            char text[512];
            snprintf(text, sizeof text,
                     "error opening zip file %s.zip, you need this to run this game",
                     set->parent->name);
            errorbox(desk, reason(text, why).c_str());
            return 1;
        }
        logmsg("loading parent romset roms: %s\n", parentpath);
        int failed = loadlist(desk, zip, set->parent->roms, set->name, true);
        unzClose(zip);
        if (failed) return 1;
    }

    logmsg("loading romset roms: %s\n", path);
    memarchive own;
    unzFile zip = nullptr;
    why.clear();
    if (readarchive(path, &own.bytes, &why) == 0) zip = openmemory(&own);
    if (!zip) {
        char text[512];
        snprintf(text, sizeof text, "error opening zip file %s.zip", set->name);
        errorbox(desk, reason(text, why).c_str());
        return 1;
    }
    int failed = loadlist(desk, zip, set->roms, set->name, false);
    unzClose(zip);
    if (failed) return 1;
    logmsg("roms loaded ok from zip file\n");
    return 0;
}
