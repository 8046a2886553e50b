// The viewers beside the debugger on arbitrary input, against a small
// machine loaded once through the session. By the mode byte's low two bits:
//   0  a watch expression: taken or refused with a reason; a taken one reads
//      the same value from the line the file keeps, and its value text is
//      "--" or a number;
//   1  a search pattern: refused with a reason, or every place found in a
//      space holds the pattern, forwards and backwards;
//   2  a range: refused with a reason, or both ends inside the space, in order;
//   3  the video: the rest is video and colour RAM, the two latches and the
//      main CPU's stack; the picture composed from the viewer's parts is
//      byte for byte the renderer's, and the call stack's frames lie on the
//      stack page, innermost first.
// Bit 2 reads the sound CPU (watches) or the second space (search, range).
#include <cstring>
#include <string>

#include "debug/callstack.h"
#include "debug/memsearch.h"
#include "debug/videoview.h"
#include "debug/watchlist.h"
#include "host/vemra.h"
#include "platform/fake/fakeplatform.h"
#include "testsupport/check.h"
#include "testsupport/support.h"

namespace {

blitter *makememblitter(int) { return new checkedblitter; }

struct machine {
    quietdesktop desk;
    fakeregistry store;
    uifactory ui{makememblitter, nullptr, nullptr, nullptr, nullptr, nullptr};
    CVemraApp *app = nullptr;
    std::vector<uint8_t> mainmem0;
    labelset labels;
};

machine *m;

// A program that loops in place, over graphics of every bit pattern.
std::vector<zipitem> machineimages() {
    return setimages(setnamed("btime"), [](int image, unsigned i) -> uint8_t {
        static const uint8_t loop[3] = {0x4C, 0x00, 0xC0}; // JMP $C000
        if (image == 0) return i < 3 ? loop[i] : 0x20;
        if (image == 3) {
            static const uint8_t vectors[6] = {0x00, 0xC0, 0x00, 0xC0, 0x00, 0xC0};
            return i >= 0xFFA ? vectors[i - 0xFFA] : 0xEA;
        }
        return (uint8_t)(i * 13 + image * 7 + (i >> 8));
    });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    m = new machine;
    if (!writezip(scratchdir() + "/btime.zip", machineimages())) std::abort();
    m->app = new CVemraApp(m->desk, m->store, m->ui);
    std::string cmdline = "-roms " + scratchdir() + " -romset btime";
    if (!m->app->InitInstance(cmdline.c_str()) || !emuloaded) {
        std::fprintf(stderr, "viewerfield: the machine did not load: %s\n",
                     m->desk.lastbox.c_str());
        std::abort();
    }
    m->app->stopemu();
    m->mainmem0.assign(mainmem, mainmem + mainmemsize);
    std::string error;
    if (!parselabels("al 000012 .credits\nal 00C000 .reset\n", &m->labels, &error)) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 1) return 0;
    std::memcpy(mainmem, m->mainmem0.data(), mainmemsize);
    const unsigned mode = data[0] & 3;
    const bool second = data[0] & 4;
    std::string text(reinterpret_cast<const char *>(data + 1), size - 1);
    std::string error;
    std::vector<memspace> spaces = memspaces();
    const memspace &space = spaces[second ? 4 : 0]; // main cpu, or video RAM

    if (mode == 0) {
        watchlist w;
        bool taken = addwatch(w, (second ? "sound " : "") + text, m->labels, &error);
        fuzzcheck(taken ? w.entries.size() == 1 : w.entries.empty() && !error.empty(),
                  "a watch is taken or refused with a reason");
        if (!taken) return 0;
        refreshwatches(w);
        watchlist again;
        fuzzcheck(addwatch(again, watchline(w.entries[0]), m->labels, &error),
                  "the line kept reads back: %s", error.c_str());
        refreshwatches(again);
        fuzzcheck(again.entries[0].value == w.entries[0].value &&
                      again.entries[0].cpu == w.entries[0].cpu,
                  "the line kept reads %ld, not %ld", again.entries[0].value, w.entries[0].value);
        std::string value = watchvalue(w.entries[0]);
        fuzzcheck(value == "--" || value[0] == '$' || value[0] == '-', "value \"%s\"",
                  value.c_str());
        return 0;
    }
    if (mode == 1) {
        std::vector<uint8_t> pattern;
        if (!parsepattern(text, &pattern, &error)) {
            fuzzcheck(!error.empty(), "a refused pattern says why");
            return 0;
        }
        fuzzcheck(!pattern.empty(), "an empty pattern taken");
        for (bool forward : {true, false}) {
            long at = searchmemory(space, pattern, forward ? 0 : space.size - 1, forward);
            if (at < 0) continue;
            fuzzcheck(uint64_t(at) + pattern.size() <= space.size, "found past the end");
            for (size_t i = 0; i < pattern.size(); i++)
                fuzzcheck(memviewpeek(space, uint32_t(at + long(i))) == pattern[i],
                          "found at %ld where the pattern is not", at);
        }
        return 0;
    }
    if (mode == 2) {
        uint32_t first = 0, last = 0;
        if (!parserange(text, m->labels, space.size, &first, &last, &error)) {
            fuzzcheck(!error.empty(), "a refused range says why");
            return 0;
        }
        fuzzcheck(first <= last && last < space.size, "range %u-%u", first, last);
        return 0;
    }

    // The video and the stack from the input's bytes.
    size_t at = 0;
    auto next = [&]() -> uint8_t { return at < text.size() ? uint8_t(text[at++]) : 0; };
    currentromset->mainwrite(0x4002, next());
    currentromset->mainwrite(0x4004, next());
    maincpu.s = next();
    for (unsigned i = 0; i < 0x100; i++)
        mainmem[0x0100 + i] = next();
    for (unsigned i = 0; i < 0x800 && at < text.size(); i++)
        mainmem[0x1000 + i] = next();
    std::vector<uint8_t> viewer, picture(256 * 256);
    composepicture(readvideolatches(), &viewer);
    currentromset->render(picture.data());
    fuzzcheck(viewer == picture, "the viewer's parts are not the picture");
    std::vector<stackframe> frames = callstack(&maincpu, m->labels);
    unsigned above = 0x0100u + maincpu.s;
    for (const stackframe &f : frames) {
        fuzzcheck(f.at > above && f.at + (f.interrupt ? 2u : 1u) <= 0x01FF, "frame at %04X", f.at);
        above = f.at + (f.interrupt ? 2u : 1u);
    }
    return 0;
}
