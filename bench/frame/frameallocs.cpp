// frameallocs: counts the heap allocations of whole frames of the test
// romset, everything a frame does included: the CPU slices, the key samples,
// btimerender and the memory blitter's convert-and-rotate in blit, from the
// test program's main loop on (after its boot self-tests). malloc and
// its relatives are replaced for the whole program (operator new goes
// through malloc), so allocations by the C++ library count as well.
//
//     frameallocs [ROMSDIR] [FRAMES]     prints: frames=N allocations=M
//
// The exit code is 0 when no frame allocated anything.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <malloc.h>

#include "headless/headless.h"

extern "C" {
void *__libc_malloc(size_t size);
void *__libc_calloc(size_t count, size_t size);
void *__libc_realloc(void *p, size_t size);
void *__libc_memalign(size_t alignment, size_t size);
}

namespace {
bool counting = false;
long allocations = 0;

void count() {
    if (counting) allocations++;
}
} // namespace

extern "C" {
void *malloc(size_t size) {
    count();
    return __libc_malloc(size);
}
void *calloc(size_t n, size_t size) {
    count();
    return __libc_calloc(n, size);
}
void *realloc(void *p, size_t size) {
    count();
    return __libc_realloc(p, size);
}
void *memalign(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
void *aligned_alloc(size_t alignment, size_t size) {
    count();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void **p, size_t alignment, size_t size) {
    count();
    *p = __libc_memalign(alignment, size);
    return *p ? 0 : 12; // ENOMEM
}
}

int main(int argc, char **argv) {
    std::string roms = argc > 1 ? argv[1] : VEMRA_DEFAULT_ROMS;
    const uint32_t frames = argc > 2 ? (uint32_t)strtoul(argv[2], nullptr, 10) : 1000;
    headlessdesktop desk(stderr);
    fakeregistry store;
    CVemraApp app(desk, store, headlessui());
    keyscript script;
    std::string error;
    // Coins, both starts, the button and a held direction: every input path.
    if (parsekeyscript("coina@110,coinb@115,start1@120,start2@125,button1@130,right1@140-"
                       "4000000000,up1@300-400",
                       &script, &error) != 0) {
        fprintf(stderr, "frameallocs: %s\n", error.c_str());
        return 2;
    }
    desk.setkeys(script, app.keys());
    app.InitInstance("");
    app.loadandstart(roms.c_str(), "btime");
    if (!emuloaded || !app.m_running) {
        fprintf(stderr, "frameallocs: the test romset is not in %s\n", roms.c_str());
        return 2;
    }
    // The boot self-tests log (each log entry is a string) and frame 0 writes
    // the first title; counting starts in the program's main loop.
    const uint32_t boot = 120;
    for (uint32_t f = 0; f < boot; f++) {
        desk.frame = f;
        app.runframe();
    }
    counting = true;
    for (uint32_t f = boot; f < boot + frames && app.m_running; f++) {
        desk.frame = f;
        app.runframe();
    }
    counting = false;
    bool running = app.m_running;
    app.closeemu(false);
    app.ExitInstance();
    printf("frames=%u allocations=%ld\n", frames, allocations);
    if (!running) fprintf(stderr, "frameallocs: emulation stopped\n");
    return running && allocations == 0 ? 0 : 1;
}
