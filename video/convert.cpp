// The per-frame conversion. A plain loop over picture rows reads the frame
// buffer a column at a time, one cache line per pixel; instead the frame is
// walked in 8 x 8 blocks: eight buffer rows are read eight bytes at a time,
// and each byte lane becomes eight neighbouring pixels of one picture row.
// Blocks are grouped in tiles so that the buffer rows and the picture rows in
// use stay in the first-level cache.
//
// The x86 fast paths (SSSE3 and AVX2 lookups of 16-colour frames, SSE2
// compares of the change-only conversion) live in convert_x86.cpp; this file
// is the whole conversion without them.
#include <algorithm>
#include <cstring>

#include "video/convertblocks.h"
#include "video/videocore.h"

namespace {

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

template <typename entry>
void convert(const uint32_t *table, const uint8_t *frame, int width, int height, uint8_t *dest,
             ptrdiff_t pitch) {
#if defined(VEMRA_X86_PATHS)
    if (convertx86<entry>(table, frame, width, height, dest, pitch)) return;
#endif
    rotate<entry>(table, frame, width, height, dest, pitch);
}

// Bit n set where byte n of the two 64-byte runs differs.
inline uint64_t changedbytes(const uint8_t *a, const uint8_t *b) {
    uint64_t differ = 0;
    for (int n = 0; n < 64; n++)
        differ |= (uint64_t)(a[n] != b[n]) << n;
    return differ;
}

template <typename entry>
void changed(const uint32_t *table, const uint8_t *frame, uint8_t *shown, int width, int height,
             uint8_t *dest, ptrdiff_t pitch) {
#if defined(VEMRA_X86_PATHS)
    if (convertchangedx86<entry>(table, frame, shown, width, height, dest, pitch)) return;
#endif
    changedrows<entry, changedbytes>(table, frame, shown, width, height, dest, pitch);
}

} // namespace

void convertchanged(const palettetable &p, const uint8_t *frame, uint8_t *shown, int width,
                    int height, uint8_t *dest, ptrdiff_t pitch) {
    if (p.entries.size() < 256) return;
    switch (entrysize(p.depth)) {
    case 2: changed<uint16_t>(p.entries.data(), frame, shown, width, height, dest, pitch); break;
    case 4: changed<uint32_t>(p.entries.data(), frame, shown, width, height, dest, pitch); break;
    }
}

void convertrotate(const palettetable &p, const uint8_t *frame, int width, int height,
                   uint8_t *dest, ptrdiff_t pitch) {
    if (p.entries.size() < 256) return;
    switch (entrysize(p.depth)) {
    case 2: convert<uint16_t>(p.entries.data(), frame, width, height, dest, pitch); break;
    case 4: convert<uint32_t>(p.entries.data(), frame, width, height, dest, pitch); break;
    }
}
