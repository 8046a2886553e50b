// The whole board with arbitrary program, graphics and sound ROMs, run for a
// few frames with arbitrary inputs through the session: the ROM images are
// packed into the set's archives, the application loads them with -roms and
// -romset as the program would, and each idle call runs one frame into a
// memory blitter. Every frame shown holds palette indices only; the machine
// closes cleanly and leaks nothing.
//
// Input: set (0 btime, 1 btime2, 2 btimem, modulo 3), frames (1 + n % 6),
// the six vectors of the main CPU's and the sound CPU's ROMs (NMI, reset,
// IRQ, low byte first), two key bytes per frame, then the body, repeated over
// the images of the parent's list and then the set's own list.
#include <cstring>
#include <string>

#include "host/vemra.h"
#include "platform/fake/fakeplatform.h"
#include "testsupport/check.h"
#include "testsupport/support.h"

namespace {

const size_t headersize = 14;

checkedblitter *lastblitter;
blitter *makememblitter(int) { return lastblitter = new checkedblitter; }

struct input {
    const romset *set;
    unsigned frames;
    const uint8_t *vectors; // 12 bytes
    const uint8_t *keys;    // 2 per frame
    const uint8_t *body;
    size_t bodysize;
};

bool parse(const uint8_t *data, size_t size, input *in) {
    if (size < headersize) return false;
    static const char *const names[3] = {"btime", "btime2", "btimem"};
    in->set = setnamed(names[data[0] % 3]);
    in->frames = 1 + data[1] % 6;
    in->vectors = data + 2;
    if (size < headersize + 2 * in->frames) return false;
    in->keys = data + headersize;
    in->body = in->keys + 2 * in->frames;
    in->bodysize = size - headersize - 2 * in->frames;
    return true;
}

// The images of one list, the body running on from *at; an image that ends
// at 0xFFFF of a CPU's space carries the vectors.
std::vector<zipitem> images(const romset *set, const input &in, size_t *at) {
    std::vector<zipitem> items = setimages(set, [&](int, unsigned) -> uint8_t {
        uint8_t b = in.bodysize ? in.body[*at % in.bodysize] : 0xEA;
        ++*at;
        return b;
    });
    for (int k = 0; k < (int)items.size(); k++) {
        const rom &r = set->roms[k];
        if ((r.memplace == inmainmem || r.memplace == insoundmem) && r.offset + r.size == 0x10000) {
            const uint8_t *v = in.vectors + (r.memplace == inmainmem ? 0 : 6);
            std::memcpy(items[k].data.data() + r.size - 6, v, 6);
        }
    }
    return items;
}

// The nine inputs in the order of the key bits.
void presskeys(quietdesktop &desk, CVemraApp &app, unsigned bits) {
    const uint8_t codes[9] = {app.coina, app.coinb, app.start1, app.start2, app.up1,
                              app.down1, app.left1, app.right1, app.button1};
    desk.keysdown.clear();
    for (int i = 0; i < 9; i++)
        if (bits & (1u << i)) desk.keysdown.insert(codes[i]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    input in;
    if (!parse(data, size, &in)) return 0;
    const std::string &dir = scratchdir();
    size_t at = 0;
    const romset *parent = in.set->parent ? in.set->parent : in.set;
    if (!writezip(dir + "/" + parent->name + ".zip", images(parent, in, &at))) std::abort();
    if (in.set->parent && !writezip(dir + "/" + in.set->name + ".zip", images(in.set, in, &at)))
        std::abort();

    quietdesktop desk;
    desk.step = 1000000; // a stopped machine paces each idle call: keep that short
    fakeregistry store;
    uifactory ui{makememblitter, nullptr, nullptr, nullptr, nullptr, nullptr};
    {
        CVemraApp app(desk, store, ui);
        std::string cmdline = "-roms " + dir + " -romset " + in.set->name;
        fuzzcheck(app.InitInstance(cmdline.c_str()), "start-up failed");
        fuzzcheck(emuloaded && app.m_running, "the set did not load: %s", desk.lastbox.c_str());
        checkedblitter *screen = lastblitter;
        for (unsigned f = 0; f < in.frames; f++) {
            presskeys(desk, app, in.keys[2 * f] | in.keys[2 * f + 1] << 8);
            unsigned long shown = screen->blits;
            bool wasrunning = app.m_running;
            bool more = app.OnIdle(0);
            // A frame cut short by a bad opcode before its scanline 240 shows
            // nothing; a stopped machine shows a picture while it fades.
            unsigned long pictures = screen->blits - shown;
            unsigned long expected = wasrunning ? 1 : more ? 1 : 0;
            fuzzcheck(pictures == expected || (wasrunning && !app.m_running && pictures == 0),
                      "frame %u showed %lu pictures", f, pictures);
            fuzzcheck(more || !app.m_running, "frame %u: running, yet no more work", f);
            if (!app.m_running) continue; // the fade shows the last picture again
            for (unsigned i = 0; i < 256 * 256; i++)
                fuzzcheck(screen->framebuffer[i] <= 15, "frame %u byte %u is %u", f, i,
                          screen->framebuffer[i]);
        }
        app.ExitInstance();
    }
    fuzzcheck(!emuloaded, "the session is still loaded after the application ended");
    fuzzcheck(store.openhandles == 0, "%d registry handles left open", store.openhandles);
    return 0;
}
