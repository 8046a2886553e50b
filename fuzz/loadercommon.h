// What the two loader targets share: regions of exact size from the heap (so
// a write past one shows under ASan), and the loader's promises checked after
// every load: a failure has shown exactly one error box, a success none, and
// no archive is left open.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "fuzz/check.h"
#include "fuzz/support.h"
#include "host/loader.h"
#include "host/vemra.h"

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

inline void checkedload(const romset *set) {
    quietdesktop desk;
    int before = lowestfreefd();
    int result = loadroms(desk, scratchdir().c_str(), set);
    int after = lowestfreefd();
    fuzzcheck(result == 0 || result == 1, "loadroms returned %d", result);
    fuzzcheck(result == 0 ? desk.boxes == 0 : desk.boxes == 1,
              "loadroms returned %d after %lu boxes (last: %s)", result, desk.boxes,
              desk.lastbox.c_str());
    fuzzcheck(before == after, "a descriptor stayed open (lowest free %d, then %d)", before, after);
}
