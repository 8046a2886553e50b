// Inside the conversion: the 8 x 8 block step and the tile size, shared by
// the portable conversion in convert.cpp and the x86 fast paths in
// convert_x86.cpp, which fall back on the block step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

const int tile = 64;

// Eight frame buffer bytes as one word, the leftmost in the low byte.
inline uint64_t load8(const uint8_t *bytes) {
    uint64_t word;
    memcpy(&word, bytes, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    word = __builtin_bswap64(word);
#endif
    return word;
}

// Buffer rows j to j + 7, columns c to c + 7.
template <typename entry>
inline void block8(const uint32_t *table, const uint8_t *frame, int width, uint8_t *dest,
                   ptrdiff_t pitch, int j, int c) {
    uint64_t words[8];
    for (int r = 0; r < 8; r++)
        words[r] = load8(frame + (size_t)(j + r) * width + c);
    uint8_t *out = dest + (ptrdiff_t)(width - 1 - c) * pitch + (ptrdiff_t)j * sizeof(entry);
    for (int k = 0; k < 8; k++, out -= pitch) {
        for (int r = 0; r < 8; r++) {
            entry pixel = (entry)table[words[r] & 0xFF];
            words[r] >>= 8;
            memcpy(out + r * sizeof(entry), &pixel, sizeof pixel);
        }
    }
}

} // namespace

#if defined(VEMRA_X86_PATHS)
// The x86 fast paths (convert_x86.cpp): convert and rotate as the portable
// code does, with AVX2 or SSSE3 where the processor has them and the frame's
// size suits; false, with nothing written, where none applies.
template <typename entry>
bool convertx86(const uint32_t *table, const uint8_t *frame, int width, int height, uint8_t *dest,
                ptrdiff_t pitch);
#endif
