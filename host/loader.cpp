#include "host/loader.h"

#include <cstdio>
#include <unistd.h>

#include <minizip/unzip.h>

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
    if (unzOpenCurrentFile(zip) != UNZ_OK) {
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
    // A checksum error reported here does not fail the load.
    unzCloseCurrentFile(zip);
    return 0;
}

// Every image of list, in list order, stopping at the first failure.
int loadlist(desktop &desk, unzFile zip, const rom *list, const char *setname, bool parent) {
    for (int i = 0; i < 16 && list[i].name; i++)
        if (loadimage(desk, zip, list[i], setname, parent) != 0) return 1;
    return 0;
}

bool archivepath(char *path, size_t size, const char *directory, const char *name) {
    int length = snprintf(path, size, "%s/%s.zip", directory, name);
    return length >= 0 && (size_t)length < size;
}

} // namespace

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

    if (set->parent) {
        unzFile zip = unzOpen(parentpath);
        if (!zip) {
            errorbox(desk, "error opening zip file %s.zip, you need this to run this game",
                     set->parent->name);
            return 1;
        }
        logmsg("loading parent romset roms: %s\n", parentpath);
        int failed = loadlist(desk, zip, set->parent->roms, set->name, true);
        unzClose(zip);
        if (failed) return 1;
    }

    logmsg("loading romset roms: %s\n", path);
    unzFile zip = unzOpen(path);
    if (!zip) {
        errorbox(desk, "error opening zip file %s.zip", set->name);
        return 1;
    }
    int failed = loadlist(desk, zip, set->roms, set->name, false);
    unzClose(zip);
    if (failed) return 1;
    logmsg("roms loaded ok from zip file\n");
    return 0;
}
