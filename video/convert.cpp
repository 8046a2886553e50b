// The per-frame conversion. A plain loop over picture rows reads the frame
// buffer a column at a time, one cache line per pixel; instead the frame is
// walked in 8 x 8 blocks: eight buffer rows are read eight bytes at a time,
// and each byte lane becomes eight neighbouring pixels of one picture row.
// Blocks are grouped in tiles so that the buffer rows and the picture rows in
// use stay in the first-level cache.
#include <algorithm>
#include <cstring>

#include "video/videocore.h"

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

template <typename entry>
void rotate(const uint32_t *table, const uint8_t *frame, int width, int height, uint8_t *dest,
            ptrdiff_t pitch) {
    const int width8 = width & ~7, height8 = height & ~7;
    for (int j0 = 0; j0 < height8; j0 += tile) {
        const int jend = std::min(j0 + tile, height8);
        for (int c0 = 0; c0 < width8; c0 += tile) {
            const int cend = std::min(c0 + tile, width8);
            for (int j = j0; j < jend; j += 8)
                for (int c = c0; c < cend; c += 8)
                    block8<entry>(table, frame, width, dest, pitch, j, c);
        }
    }
    // The columns right of the last whole block, then the rows below it.
    for (int j = 0; j < height; j++) {
        for (int c = j < height8 ? width8 : 0; c < width; c++) {
            entry pixel = (entry)table[frame[(size_t)j * width + c]];
            memcpy(dest + (ptrdiff_t)(width - 1 - c) * pitch + (ptrdiff_t)j * sizeof(entry), &pixel,
                   sizeof pixel);
        }
    }
}

} // namespace

void convertrotate(const palettetable &p, const uint8_t *frame, int width, int height,
                   uint8_t *dest, ptrdiff_t pitch) {
    if (p.entries.size() < 256) return;
    switch (entrysize(p.depth)) {
    case 2: rotate<uint16_t>(p.entries.data(), frame, width, height, dest, pitch); break;
    case 4: rotate<uint32_t>(p.entries.data(), frame, width, height, dest, pitch); break;
    }
}
