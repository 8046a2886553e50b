// Whole frames of the test romset through the session and scheduler: the
// CPUs alone (nothing drawn or shown), and everything a frame does with the
// memory blitter (render, convert and rotate at depth 32).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "headless/headless.h"

namespace {

// Takes a buffer and shows nothing, so a frame costs its CPU slices only.
class nullblitter : public memblitter {
  public:
    void blit() override {}
};

blitter *makenull(int) { return new nullblitter; }

void norender(uint8_t *) {}

std::string romsdir() {
    const char *dir = std::getenv("VEMRA_ROMS");
    return dir ? dir : VEMRA_DEFAULT_ROMS;
}

void runframes(benchmark::State &state, bool draw) {
    headlessdesktop desk(nullptr);
    fakeregistry store;
    uifactory ui = headlessui();
    if (!draw) ui.makeblitter = makenull;
    CVemraApp app(desk, store, ui);
    desk.setkeys(keyscript(), app.keys());
    app.InitInstance("");
    app.loadandstart(romsdir().c_str(), "btime");
    if (!emuloaded) {
        state.SkipWithError("the test romset is not built (build/roms/btime.zip)");
        return;
    }
    romset quiet = *currentromset;
    if (!draw) {
        quiet.render = norender;
        currentromset = &quiet;
    }
    // Past the self-tests, into the program's main loop.
    for (uint32_t f = 0; f < 120; f++) {
        desk.frame = f;
        app.runframe();
    }
    uint32_t frame = 120;
    for (auto _ : state) {
        desk.frame = frame++;
        app.runframe();
    }
    if (!app.m_running) state.SkipWithError("emulation stopped");
    state.SetItemsProcessed(state.iterations());
    app.closeemu(false);
    app.ExitInstance();
}

void runframe_cpus(benchmark::State &state) { runframes(state, false); }
void runframe_whole(benchmark::State &state) { runframes(state, true); }

} // namespace

BENCHMARK(runframe_cpus)->Unit(benchmark::kMicrosecond);
BENCHMARK(runframe_whole)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
