// The x86 fast paths of the conversion, each writing exactly the picture
// the portable code in convert.cpp writes. Both were measured faster than it
// in wall-clock time (bench/video): SSSE3 about 2-3 times, AVX2 a further
// 7-30%. The change-only conversion compares with SSE2.
#include <algorithm>

#include <immintrin.h>

#include "video/convertblocks.h"

namespace {

// The board draws with 16 colours, so in practice every byte of a frame is
// below 16. Then a 16 x 16 block is turned by a byte transpose in registers,
// and each column of 16 indices becomes 16 pixels by looking the entry bytes
// up with pshufb: one byte plane of entries 0 to 15 per register. Blocks
// holding any larger index take the table path.
struct shuffletables {
    __m128i plane[4];
};

__attribute__((target("ssse3"))) inline void transpose16(__m128i r[16]) {
    __m128i t[16], u[16];
    for (int i = 0; i < 8; i++) {
        t[2 * i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    for (int g = 0; g < 4; g++) {
        const __m128i *a = t + 4 * g;
        u[4 * g] = _mm_unpacklo_epi16(a[0], a[2]);
        u[4 * g + 1] = _mm_unpackhi_epi16(a[0], a[2]);
        u[4 * g + 2] = _mm_unpacklo_epi16(a[1], a[3]);
        u[4 * g + 3] = _mm_unpackhi_epi16(a[1], a[3]);
    }
    // u[0..3] hold columns 0-3, 4-7, 8-11, 12-15 of rows 0-3; u[4..7] of rows
    // 4-7 and so on.
    for (int q = 0; q < 4; q++) {
        __m128i lo0 = _mm_unpacklo_epi32(u[q], u[4 + q]);      // rows 0-7, columns 4q, 4q+1
        __m128i hi0 = _mm_unpackhi_epi32(u[q], u[4 + q]);      // columns 4q+2, 4q+3
        __m128i lo1 = _mm_unpacklo_epi32(u[8 + q], u[12 + q]); // rows 8-15
        __m128i hi1 = _mm_unpackhi_epi32(u[8 + q], u[12 + q]);
        r[4 * q] = _mm_unpacklo_epi64(lo0, lo1);
        r[4 * q + 1] = _mm_unpackhi_epi64(lo0, lo1);
        r[4 * q + 2] = _mm_unpacklo_epi64(hi0, hi1);
        r[4 * q + 3] = _mm_unpackhi_epi64(hi0, hi1);
    }
}

template <int size>
__attribute__((target("ssse3"))) inline void store16(const shuffletables &s, __m128i index,
                                                     uint8_t *out) {
    __m128i b0 = _mm_shuffle_epi8(s.plane[0], index);
    __m128i b1 = _mm_shuffle_epi8(s.plane[1], index);
    if (size == 2) {
        _mm_storeu_si128((__m128i *)out, _mm_unpacklo_epi8(b0, b1));
        _mm_storeu_si128((__m128i *)(out + 16), _mm_unpackhi_epi8(b0, b1));
        return;
    }
    __m128i b2 = _mm_shuffle_epi8(s.plane[2], index);
    __m128i b3 = _mm_shuffle_epi8(s.plane[3], index);
    __m128i lo01 = _mm_unpacklo_epi8(b0, b1), hi01 = _mm_unpackhi_epi8(b0, b1);
    __m128i lo23 = _mm_unpacklo_epi8(b2, b3), hi23 = _mm_unpackhi_epi8(b2, b3);
    _mm_storeu_si128((__m128i *)out, _mm_unpacklo_epi16(lo01, lo23));
    _mm_storeu_si128((__m128i *)(out + 16), _mm_unpackhi_epi16(lo01, lo23));
    _mm_storeu_si128((__m128i *)(out + 32), _mm_unpacklo_epi16(hi01, hi23));
    _mm_storeu_si128((__m128i *)(out + 48), _mm_unpackhi_epi16(hi01, hi23));
}

// Buffer rows j to j + 15, columns c to c + 15; false, with nothing written,
// when an index is 16 or more.
template <typename entry>
__attribute__((target("ssse3"))) inline bool block16(const shuffletables &s, const uint8_t *frame,
                                                     int width, uint8_t *dest, ptrdiff_t pitch,
                                                     int j, int c) {
    __m128i r[16], any = _mm_setzero_si128();
    for (int k = 0; k < 16; k++) {
        r[k] = _mm_loadu_si128((const __m128i *)(frame + (size_t)(j + k) * width + c));
        any = _mm_or_si128(any, r[k]);
    }
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(any, _mm_set1_epi8((char)0xF0)),
                                         _mm_setzero_si128())) != 0xFFFF)
        return false;
    transpose16(r);
    uint8_t *out = dest + (ptrdiff_t)(width - 1 - c) * pitch + (ptrdiff_t)j * sizeof(entry);
    for (int k = 0; k < 16; k++, out -= pitch)
        store16<sizeof(entry)>(s, r[k], out);
    return true;
}

template <typename entry>
__attribute__((target("ssse3"))) void shufflerotate(const uint32_t *table, const uint8_t *frame,
                                                    int width, int height, uint8_t *dest,
                                                    ptrdiff_t pitch) {
    shuffletables s;
    alignas(16) uint8_t planes[4][16];
    for (int i = 0; i < 16; i++)
        for (int b = 0; b < 4; b++)
            planes[b][i] = (uint8_t)(table[i] >> (8 * b));
    for (int b = 0; b < 4; b++)
        s.plane[b] = _mm_load_si128((const __m128i *)planes[b]);
    for (int j0 = 0; j0 < height; j0 += tile) {
        const int jend = std::min(j0 + tile, height);
        for (int c0 = 0; c0 < width; c0 += tile) {
            const int cend = std::min(c0 + tile, width);
            for (int j = j0; j < jend; j += 16)
                for (int c = c0; c < cend; c += 16) {
                    if (block16<entry>(s, frame, width, dest, pitch, j, c)) continue;
                    for (int h = 0; h < 16; h += 8)
                        for (int w = 0; w < 16; w += 8)
                            block8<entry>(table, frame, width, dest, pitch, j + h, c + w);
                }
        }
    }
}

bool canshuffle(int width, int height) {
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    return ssse3 && width % 16 == 0 && height % 16 == 0;
}

// With AVX2 two 16 x 16 blocks side by side go through one set of 256-bit
// registers: the transpose works within each 128-bit lane, so register k ends
// up holding column c + k in its low lane and column c + 16 + k in its high
// lane, and the lookups and interleaves serve both columns at once. That
// halves the shuffles, which bound the SSSE3 path.
__attribute__((target("avx2"))) inline void transpose16x2(__m256i r[16]) {
    __m256i t[16], u[16];
    for (int i = 0; i < 8; i++) {
        t[2 * i] = _mm256_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm256_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    for (int g = 0; g < 4; g++) {
        const __m256i *a = t + 4 * g;
        u[4 * g] = _mm256_unpacklo_epi16(a[0], a[2]);
        u[4 * g + 1] = _mm256_unpackhi_epi16(a[0], a[2]);
        u[4 * g + 2] = _mm256_unpacklo_epi16(a[1], a[3]);
        u[4 * g + 3] = _mm256_unpackhi_epi16(a[1], a[3]);
    }
    for (int q = 0; q < 4; q++) {
        __m256i lo0 = _mm256_unpacklo_epi32(u[q], u[4 + q]);
        __m256i hi0 = _mm256_unpackhi_epi32(u[q], u[4 + q]);
        __m256i lo1 = _mm256_unpacklo_epi32(u[8 + q], u[12 + q]);
        __m256i hi1 = _mm256_unpackhi_epi32(u[8 + q], u[12 + q]);
        r[4 * q] = _mm256_unpacklo_epi64(lo0, lo1);
        r[4 * q + 1] = _mm256_unpackhi_epi64(lo0, lo1);
        r[4 * q + 2] = _mm256_unpacklo_epi64(hi0, hi1);
        r[4 * q + 3] = _mm256_unpackhi_epi64(hi0, hi1);
    }
}

// Two registers holding 16 bytes of low in their low lanes and 16 of high in
// their high lanes: with aligned rows each of low and high takes one 32-byte
// store, otherwise four 16-byte stores (a 32-byte store that straddles cache
// lines costs more than two that do not).
template <bool aligned>
__attribute__((target("avx2"))) inline void store32x2(__m256i first, __m256i second, uint8_t *low,
                                                      uint8_t *high) {
    if (aligned) {
        _mm256_store_si256((__m256i *)low, _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_store_si256((__m256i *)high, _mm256_permute2x128_si256(first, second, 0x31));
        return;
    }
    _mm_storeu_si128((__m128i *)low, _mm256_castsi256_si128(first));
    _mm_storeu_si128((__m128i *)(low + 16), _mm256_castsi256_si128(second));
    _mm_storeu_si128((__m128i *)high, _mm256_extracti128_si256(first, 1));
    _mm_storeu_si128((__m128i *)(high + 16), _mm256_extracti128_si256(second, 1));
}

// The 16 pixels of the low lane's column go to low, those of the high lane's
// to high.
template <int size, bool aligned>
__attribute__((target("avx2"))) inline void store16x2(const __m256i plane[4], __m256i index,
                                                      uint8_t *low, uint8_t *high) {
    __m256i b0 = _mm256_shuffle_epi8(plane[0], index);
    __m256i b1 = _mm256_shuffle_epi8(plane[1], index);
    if (size == 2) {
        __m256i p0 = _mm256_unpacklo_epi8(b0, b1), p1 = _mm256_unpackhi_epi8(b0, b1);
        store32x2<aligned>(p0, p1, low, high);
        return;
    }
    __m256i b2 = _mm256_shuffle_epi8(plane[2], index);
    __m256i b3 = _mm256_shuffle_epi8(plane[3], index);
    __m256i lo01 = _mm256_unpacklo_epi8(b0, b1), hi01 = _mm256_unpackhi_epi8(b0, b1);
    __m256i lo23 = _mm256_unpacklo_epi8(b2, b3), hi23 = _mm256_unpackhi_epi8(b2, b3);
    store32x2<aligned>(_mm256_unpacklo_epi16(lo01, lo23), _mm256_unpackhi_epi16(lo01, lo23), low,
                       high);
    store32x2<aligned>(_mm256_unpacklo_epi16(hi01, hi23), _mm256_unpackhi_epi16(hi01, hi23),
                       low + 32, high + 32);
}

// Buffer rows j to j + 15, columns c to c + 31; false, with nothing written,
// when an index is 16 or more.
template <typename entry, bool aligned>
__attribute__((target("avx2"))) inline bool block16x2(const __m256i plane[4], const uint8_t *frame,
                                                      int width, uint8_t *dest, ptrdiff_t pitch,
                                                      int j, int c) {
    __m256i r[16], any = _mm256_setzero_si256();
    for (int k = 0; k < 16; k++) {
        r[k] = _mm256_loadu_si256((const __m256i *)(frame + (size_t)(j + k) * width + c));
        any = _mm256_or_si256(any, r[k]);
    }
    if (!_mm256_testz_si256(any, _mm256_set1_epi8((char)0xF0))) return false;
    transpose16x2(r);
    uint8_t *out = dest + (ptrdiff_t)(width - 1 - c) * pitch + (ptrdiff_t)j * sizeof(entry);
    for (int k = 0; k < 16; k++, out -= pitch)
        store16x2<sizeof(entry), aligned>(plane, r[k], out, out - 16 * pitch);
    return true;
}

template <typename entry, bool aligned>
__attribute__((target("avx2"))) void widerotate(const uint32_t *table, const uint8_t *frame,
                                                int width, int height, uint8_t *dest,
                                                ptrdiff_t pitch) {
    shuffletables s;
    __m256i plane[4];
    alignas(16) uint8_t planes[4][16];
    for (int i = 0; i < 16; i++)
        for (int b = 0; b < 4; b++)
            planes[b][i] = (uint8_t)(table[i] >> (8 * b));
    for (int b = 0; b < 4; b++) {
        s.plane[b] = _mm_load_si128((const __m128i *)planes[b]);
        plane[b] = _mm256_broadcastsi128_si256(s.plane[b]);
    }
    // Tiles of frame rows by columns that measured best for each entry size:
    // tall and narrow for 2-byte entries, short and wide for 4-byte ones.
    const int tilerows = sizeof(entry) == 2 ? 256 : 16, tilecolumns = sizeof(entry) == 2 ? 32 : 256;
    for (int j0 = 0; j0 < height; j0 += tilerows) {
        const int jend = std::min(j0 + tilerows, height);
        for (int c0 = 0; c0 < width; c0 += tilecolumns) {
            const int cend = std::min(c0 + tilecolumns, width);
            for (int j = j0; j < jend; j += 16)
                for (int c = c0; c < cend; c += 32) {
                    if (block16x2<entry, aligned>(plane, frame, width, dest, pitch, j, c)) continue;
                    for (int w = 0; w < 32; w += 16) {
                        if (block16<entry>(s, frame, width, dest, pitch, j, c + w)) continue;
                        for (int h = 0; h < 16; h += 8)
                            for (int x = 0; x < 16; x += 8)
                                block8<entry>(table, frame, width, dest, pitch, j + h, c + w + x);
                    }
                }
        }
    }
}

bool canwiden(int width, int height) {
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2 && width % 32 == 0 && height % 16 == 0;
}

} // namespace

template <typename entry>
bool convertx86(const uint32_t *table, const uint8_t *frame, int width, int height, uint8_t *dest,
                ptrdiff_t pitch) {
    if (canwiden(width, height)) {
        // Picture rows that start on 32-byte boundaries take whole 32-byte stores.
        if ((uintptr_t)dest % 32 == 0 && pitch % 32 == 0)
            widerotate<entry, true>(table, frame, width, height, dest, pitch);
        else
            widerotate<entry, false>(table, frame, width, height, dest, pitch);
        return true;
    }
    if (canshuffle(width, height)) {
        shufflerotate<entry>(table, frame, width, height, dest, pitch);
        return true;
    }
    return false;
}

namespace {

// Bit n set where byte n of the two 64-byte runs differs.
__attribute__((target("sse2"))) inline uint64_t changedbytessse2(const uint8_t *a,
                                                                 const uint8_t *b) {
    uint64_t same = 0;
    for (int k = 0; k < 4; k++) {
        __m128i x = _mm_loadu_si128((const __m128i *)(a + 16 * k));
        __m128i y = _mm_loadu_si128((const __m128i *)(b + 16 * k));
        same |= (uint64_t)(uint16_t)_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) << (16 * k);
    }
    return ~same;
}

template <typename entry>
__attribute__((target("sse2"))) void changedsse2(const uint32_t *table, const uint8_t *frame,
                                                 uint8_t *shown, int width, int height,
                                                 uint8_t *dest, ptrdiff_t pitch) {
    changedrows<entry, changedbytessse2>(table, frame, shown, width, height, dest, pitch);
}

} // namespace

template <typename entry>
bool convertchangedx86(const uint32_t *table, const uint8_t *frame, uint8_t *shown, int width,
                       int height, uint8_t *dest, ptrdiff_t pitch) {
    static const bool sse2 = __builtin_cpu_supports("sse2");
    if (!sse2) return false;
    changedsse2<entry>(table, frame, shown, width, height, dest, pitch);
    return true;
}

template bool convertx86<uint16_t>(const uint32_t *, const uint8_t *, int, int, uint8_t *,
                                   ptrdiff_t);
template bool convertx86<uint32_t>(const uint32_t *, const uint8_t *, int, int, uint8_t *,
                                   ptrdiff_t);
template bool convertchangedx86<uint16_t>(const uint32_t *, const uint8_t *, uint8_t *, int, int,
                                          uint8_t *, ptrdiff_t);
template bool convertchangedx86<uint32_t>(const uint32_t *, const uint8_t *, uint8_t *, int, int,
                                          uint8_t *, ptrdiff_t);
