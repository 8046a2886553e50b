// What the two loader targets share: regions of exact size from the heap (so
// a write past one shows under ASan), and the loader's promises checked after
// every load: a failure has shown exactly one error box, a success none, no
// archive is left open, and after a success every image's bytes sit where the
// table puts them (the parent's list first, then the set's own over it).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <unzip.h>

#include "host/loader.h"
#include "host/vemra.h"
#include "testsupport/check.h"
#include "testsupport/support.h"

inline void allocateregions() {
    uint8_t **regions[6] = {&mainmem, &soundmem, &opcodemem, &gfxrom, &bgtiles, &bgmap};
    const size_t sizes[6] = {mainmemsize, soundmemsize, opcodememsize,
                             gfxromsize,  bgtilessize,  bgmapsize};
    for (int i = 0; i < 6; i++) {
        *regions[i] = static_cast<uint8_t *>(std::malloc(sizes[i]));
        if (!*regions[i]) std::abort();
        std::memset(*regions[i], 0, sizes[i]);
    }
}

// The lowest free descriptor: it moves up when something stays open.
inline int lowestfreefd() {
    int fd = open("/dev/null", O_RDONLY);
    if (fd >= 0) close(fd);
    return fd;
}

inline uint8_t *regionof(uint8_t memplace) {
    uint8_t *regions[6] = {nullptr, mainmem, soundmem, gfxrom, bgtiles, bgmap};
    return memplace >= 1 && memplace <= 5 ? regions[memplace] : nullptr;
}

// One image read straight from its archive: the first size bytes of the
// entry of that name, found without regard to case.
inline bool readimage(const std::string &archive, const rom &r, std::vector<uint8_t> *data) {
    unzFile zip = unzOpen(archive.c_str());
    if (!zip) return false;
    bool ok = unzLocateFile(zip, r.name, 2) == UNZ_OK && unzOpenCurrentFile(zip) == UNZ_OK;
    data->assign(r.size, 0);
    unsigned got = 0;
    if (ok) {
        int n;
        while (got < r.size && (n = unzReadCurrentFile(zip, data->data() + got, r.size - got)) > 0)
            got += (unsigned)n;
        unzCloseCurrentFile(zip);
    }
    unzClose(zip);
    return ok && got == r.size;
}

// After a successful load: the regions as the two lists, applied in order,
// leave them.
inline void checkplaced(const romset *set) {
    struct placed {
        const rom *image;
        std::vector<uint8_t> data;
    };
    std::vector<placed> order;
    auto add = [&](const romset *from) {
        std::string archive = scratchdir() + "/" + from->name + ".zip";
        for (int k = 0; k < 16 && from->roms[k].name; k++) {
            placed p{&from->roms[k], {}};
            fuzzcheck(readimage(archive, from->roms[k], &p.data),
                      "%s loaded, but its image %s cannot be read back", set->name,
                      from->roms[k].name);
            order.push_back(std::move(p));
        }
    };
    if (set->parent) add(set->parent);
    add(set);
    for (size_t i = 0; i < order.size(); i++) {
        const rom &r = *order[i].image;
        for (unsigned b = 0; b < r.size; b++) {
            // The byte's last writer is the image that is checked for it.
            bool later = false;
            for (size_t j = i + 1; j < order.size() && !later; j++) {
                const rom &o = *order[j].image;
                later = o.memplace == r.memplace && r.offset + b >= o.offset &&
                        r.offset + b < o.offset + o.size;
            }
            if (later) continue;
            uint8_t got = regionof(r.memplace)[r.offset + b];
            fuzzcheck(got == order[i].data[b],
                      "%s: byte %u of %s is %02X in the region, %02X in "
                      "the archive",
                      set->name, b, r.name, got, order[i].data[b]);
        }
    }
}

inline void checkedload(const romset *set) {
    quietdesktop desk;
    int before = lowestfreefd();
    int result = loadroms(desk, scratchdir().c_str(), set);
    int after = lowestfreefd();
    fuzzcheck(result == 0 || result == 1, "loadroms returned %d", result);
    fuzzcheck(result == 0 ? desk.boxcount == 0 : desk.boxcount == 1,
              "loadroms returned %d after %lu boxes (last: %s)", result, desk.boxcount,
              desk.lastbox.c_str());
    fuzzcheck(before == after, "a descriptor stayed open (lowest free %d, then %d)", before, after);
    if (result == 0) checkplaced(set);
}
