// The per-frame convert-and-rotate step of both blitters: one 256 x 256 frame
// through the palette table into a picture, at 2- and 4-byte entries.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "video/videocore.h"

namespace {

void convertframe(benchmark::State &state) {
    const int depth = (int)state.range(0), size = 256;
    palettetable pal;
    paletteinit(pal, depth, 256);
    std::mt19937 random(1);
    for (int i = 0; i < 256; i++)
        palettesetcolor(pal, i, random() & 0xFF, random() & 0xFF, random() & 0xFF);
    // Argument 1: the board's frames hold 16 colours (1), or any byte (0).
    const bool board = state.range(1) != 0;
    std::vector<uint8_t> frame((size_t)size * size);
    for (uint8_t &byte : frame)
        byte = random() & (board ? 0x0F : 0xFF);
    const ptrdiff_t pitch = (ptrdiff_t)size * entrysize(depth);
    picturebuffer<uint8_t> picture((size_t)pitch * size); // as the blitters allocate it

    for (auto _ : state) {
        convertrotate(pal, frame.data(), size, size, picture.data(), pitch);
        benchmark::DoNotOptimize(picture.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * size * size);
}

} // namespace

BENCHMARK(convertframe)
    ->ArgNames({"depth", "board"})
    ->ArgsProduct({{16, 32}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
