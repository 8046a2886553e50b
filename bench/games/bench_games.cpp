// btimerender in its costliest frame: the background on with page offset 1
// (three pages in the board's loop), every character cell non-blank and
// different from the frame before, all eight sprites on. The renderer draws
// again only the cells that changed, so frames alternate between two boards
// whose cells all differ; "changed:0" draws one board again and again, the
// cost of a frame where no cell changed.
#include <cstdarg>
#include <cstring>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "games/games.h"

namespace {

void nocolour(int, uint8_t, uint8_t, uint8_t) {}
uint16_t nopc() { return 0; }
void nolog(const char *, ...) {}

struct board {
    std::vector<uint8_t> mainmem = std::vector<uint8_t>(mainmemsize);
    std::vector<uint8_t> soundmem = std::vector<uint8_t>(soundmemsize);
    std::vector<uint8_t> opcodemem = std::vector<uint8_t>(opcodememsize);
    std::vector<uint8_t> gfxrom = std::vector<uint8_t>(gfxromsize);
    std::vector<uint8_t> bgtiles = std::vector<uint8_t>(bgtilessize);
    std::vector<uint8_t> bgmap = std::vector<uint8_t>(bgmapsize);
    cpu6502 maincpu{}, soundcpu{};
    uint8_t port0 = 0xFF, port1 = 0xFF, port2 = 0xFF, port3 = 0x80;
    gameinfo info{};
    const romset *set = getromsets()[0];

    board(uint8_t screenflip, unsigned cellseed) {
        info = {&maincpu,
                &soundcpu,
                set,
                mainmem.data(),
                soundmem.data(),
                opcodemem.data(),
                gfxrom.data(),
                bgtiles.data(),
                bgmap.data(),
                &port0,
                &port1,
                &port2,
                &port3,
                nocolour,
                nopc,
                nopc,
                nolog};
        setgameinfo(&info);
        loaddips(nullptr);
        set->init();
        std::mt19937 random(1);
        for (auto *region : {&gfxrom, &bgtiles, &bgmap})
            for (uint8_t &b : *region)
                b = uint8_t(random());
        // No blank character: every code has a non-zero row.
        for (unsigned code = 0; code < 1024; code++)
            gfxrom[code * 8] |= 0x81;
        std::mt19937 cellrandom(cellseed);
        for (unsigned i = 0; i < 0x800; i++)
            mainmem[0x1000 + i] = uint8_t(cellrandom());
        for (unsigned k = 0; k < 8; k++) {
            mainmem[0x1000 + 128 * k] = uint8_t(1 | (k << 1)); // on, each mirror
            mainmem[0x1040 + 128 * k] = uint8_t(0x20 + 24 * k);
            mainmem[0x1060 + 128 * k] = uint8_t(0x30 + 20 * k);
        }
        set->mainwrite(0x4002, screenflip);
        set->mainwrite(0x4004, 0x11); // background on, s = 1
    }
};

void BM_btimerender(benchmark::State &state) {
    const uint8_t screenflip = uint8_t(state.range(0));
    const bool changed = state.range(1);
    board one(screenflip, 1), other(screenflip, 2);
    // Every drawn cell differs; the outer ring, with the sprites, stays.
    for (unsigned i = 0; i < 0x800; i++) {
        unsigned row = i & 31;
        if (row != 0 && row != 31 && other.mainmem[0x1000 + i] == one.mainmem[0x1000 + i])
            other.mainmem[0x1000 + i] ^= 1;
    }
    // On a 64-byte boundary, as the blitters' frame buffers are.
    alignas(64) static uint8_t frame[65536];
    bool odd = false;
    for (auto _ : state) {
        setgameinfo(odd ? &other.info : &one.info);
        odd = changed && !odd;
        one.set->render(frame);
        benchmark::DoNotOptimize(frame);
        benchmark::ClobberMemory();
    }
    state.counters["fps"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_btimerender)
    ->ArgNames({"screenflip", "changed"})
    ->ArgsProduct({{0, 1}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
