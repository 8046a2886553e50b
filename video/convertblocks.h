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

// The change-only conversion: the pixels of frame whose index differs from
// shown (the frame the picture shows now) are converted into dest and copied
// into shown. Rows are compared whole first, which the library's compare does
// fastest, as a frame of the board mostly leaves them as they were; a row that
// changed is compared in runs of 64 bytes, and within a run that changed a
// mask of the bytes that did (changedbytes: bit n for byte n) picks them out.
template <typename entry, uint64_t (*changedbytes)(const uint8_t *, const uint8_t *)>
inline void changedrows(const uint32_t *table, const uint8_t *frame, uint8_t *shown, int width,
                        int height, uint8_t *dest, ptrdiff_t pitch) {
    // Picture row i, column j shows buffer row j, column width - 1 - i.
    auto convert = [&](int row, int column, const uint8_t *now, uint8_t *was) {
        was[column] = now[column];
        entry pixel = (entry)table[now[column]];
        memcpy(dest + (ptrdiff_t)(width - 1 - column) * pitch + (ptrdiff_t)row * sizeof(entry),
               &pixel, sizeof pixel);
    };
    for (int row = 0; row < height; row++) {
        const uint8_t *now = frame + (size_t)row * width;
        uint8_t *was = shown + (size_t)row * width;
        if (memcmp(now, was, (size_t)width) == 0) continue;
        int column = 0;
        for (; column + 64 <= width; column += 64) {
            uint64_t differ = changedbytes(now + column, was + column);
            while (differ) {
                convert(row, column + __builtin_ctzll(differ), now, was);
                differ &= differ - 1;
            }
        }
        for (; column < width; column++)
            if (now[column] != was[column]) convert(row, column, now, was);
    }
}

} // namespace

#if defined(VEMRA_X86_PATHS)
// The change-only conversion with SSE2's byte compares; false, with nothing
// written, where the processor has none.
template <typename entry>
bool convertchangedx86(const uint32_t *table, const uint8_t *frame, uint8_t *shown, int width,
                       int height, uint8_t *dest, ptrdiff_t pitch);
// The x86 fast paths (convert_x86.cpp): convert and rotate as the portable
// code does, with AVX2 or SSSE3 where the processor has them and the frame's
// size suits; false, with nothing written, where none applies.
template <typename entry>
bool convertx86(const uint32_t *table, const uint8_t *frame, int width, int height, uint8_t *dest,
                ptrdiff_t pitch);
#endif
