// Save states and rewind on the test romset, in a game: a save (writestate),
// a load (checkstate and applystate, the picture drawn again), the cost that
// rewind adds to a frame (the frame's state kept as its difference from the
// last), and the memory of 60 seconds of history (57 frames a second).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "headless/headless.h"
#include "host/rewind.h"
#include "host/savestate.h"

namespace {

// The inputs bench/run plays: a coin, a start, then walking and firing.
const char keys[] = "coina@110,coinb@115,start1@120,start2@125,button1@130,button1@160,"
                    "right1@140-150,up1@140-145,right1@300-999999,button1@400-999999";

std::string romsdir() {
    const char *dir = std::getenv("VEMRA_ROMS");
    return dir ? dir : VEMRA_DEFAULT_ROMS;
}

struct game {
    headlessdesktop desk{nullptr};
    fakeregistry store;
    std::unique_ptr<CVemraApp> app;

    bool start(uint32_t frames) {
        app = std::make_unique<CVemraApp>(desk, store, headlessui());
        keyscript script;
        std::string error;
        parsekeyscript(keys, &script, &error);
        desk.setkeys(script, app->keys());
        app->InitInstance("");
        app->loadandstart(romsdir().c_str(), "btime");
        if (!emuloaded) return false;
        run(frames);
        return app->m_running;
    }
    void run(uint32_t frames) {
        for (uint32_t f = 0; f < frames; f++) {
            desk.frame = app->m_framecount;
            app->runframe();
        }
    }
    ~game() {
        if (!app) return;
        app->closeemu(false);
        app->ExitInstance();
    }
};

void state_save(benchmark::State &state) {
    game g;
    if (!g.start(600)) return state.SkipWithError("the test romset is not built");
    size_t size = 0;
    for (auto _ : state) {
        std::vector<uint8_t> bytes = writestate(*g.app);
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = (double)size;
}

void state_load(benchmark::State &state) {
    game g;
    if (!g.start(600)) return state.SkipWithError("the test romset is not built");
    std::vector<uint8_t> bytes = writestate(*g.app);
    g.run(30);
    for (auto _ : state) {
        statefields fields{};
        std::string why;
        if (checkstate(bytes.data(), bytes.size(), &fields, &why) != 0)
            return state.SkipWithError(why.c_str());
        applystate(*g.app, fields);
    }
}

// What a frame played costs more with rewind on.
void rewind_record(benchmark::State &state) {
    game g;
    if (!g.start(600)) return state.SkipWithError("the test romset is not built");
    for (auto _ : state) {
        state.PauseTiming();
        g.run(1);
        state.ResumeTiming();
        rewindrecord(*g.app);
    }
    rewindclear(*g.app);
}

// A minute of play kept: the history's memory at its end, and the frames
// it can go back.
void rewind_minute(benchmark::State &state) {
    game g;
    if (!g.start(120)) return state.SkipWithError("the test romset is not built");
    size_t bytes = 0, frames = 0;
    for (auto _ : state) {
        rewindhistory history;
        // The frame before the minute, then each of its frames.
        for (int f = 0; f <= 60 * 57; f++) {
            g.run(1);
            history.record(writestate(*g.app));
        }
        bytes = history.bytes();
        frames = history.frames();
    }
    state.counters["MB"] = (double)bytes / (1 << 20);
    state.counters["frames"] = (double)frames;
}

} // namespace

BENCHMARK(state_save)->Unit(benchmark::kMicrosecond);
BENCHMARK(state_load)->Unit(benchmark::kMicrosecond);
BENCHMARK(rewind_record)->Unit(benchmark::kMicrosecond);
BENCHMARK(rewind_minute)->Unit(benchmark::kMillisecond)->Iterations(1);

BENCHMARK_MAIN();
