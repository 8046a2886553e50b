// The x86 fast paths of the btime renderer, each drawing exactly what its
// portable counterpart in btimerender.cpp draws: the layers two regions at a
// time with AVX2, the picture copy with AVX2, and the changed rows of a cell
// column from one SSE2 compare. Each was measured faster than the portable
// code in wall-clock time (bench/games).
#include <immintrin.h>

#include "games/btimelayers.h"

namespace {

// With AVX2 two neighbouring regions go through one set of 256-bit
// registers, region tilecolumn in the low 128-bit lane and the next one in
// the high lane. Every step of drawregion stays within a lane, so each lane
// computes exactly what drawregion does for its region, and a buffer row of
// both regions is one 32-byte store.
#define AVX2 __attribute__((target("avx2"), always_inline)) inline

// Four 8-byte blocks: left and right of one region in the low lane, of the
// next region in the high one.
AVX2 __m256i blocks(const uint8_t *a, const uint8_t *b, const uint8_t *c, const uint8_t *d) {
    auto pair = [](const uint8_t *left, const uint8_t *right) __attribute__((always_inline)) {
        __m128i l = _mm_loadl_epi64((const __m128i *)left);
        return _mm_castpd_si128(_mm_loadh_pd(_mm_castsi128_pd(l), (const double *)right));
    };
    return _mm256_set_m128i(pair(c, d), pair(a, b));
}

template <int by> AVX2 __m256i wideshifted(__m256i v) {
    if constexpr (by >= 0)
        return _mm256_srli_epi64(v, by);
    else
        return _mm256_slli_epi64(v, -by);
}

AVX2 void widelayer(const __m256i back[3], const __m256i front[3], __m256i bgmask, __m256i out[4]) {
    __m256i shown = _mm256_or_si256(_mm256_or_si256(front[0], front[1]), front[2]);
    for (unsigned q = 0; q < 3; q++)
        out[q] = _mm256_or_si256(front[q], _mm256_andnot_si256(shown, back[q]));
    out[3] = _mm256_andnot_si256(shown, bgmask);
}

template <int x> AVX2 __m256i widecolumn(const __m256i planes[4]) {
    const __m256i one = _mm256_set1_epi64x((long long)ones);
    return _mm256_or_si256(
        _mm256_or_si256(_mm256_and_si256(wideshifted<7 - x>(planes[0]), one),
                        _mm256_and_si256(wideshifted<6 - x>(planes[1]), _mm256_slli_epi64(one, 1))),
        _mm256_or_si256(
            _mm256_and_si256(wideshifted<5 - x>(planes[2]), _mm256_slli_epi64(one, 2)),
            _mm256_and_si256(wideshifted<4 - x>(planes[3]), _mm256_slli_epi64(one, 3))));
}

__attribute__((target("avx2"))) void drawregions(uint8_t *to, const __m256i back[3],
                                                 const __m256i front[3], __m256i bgmask) {
    __m256i planes[4];
    widelayer(back, front, bgmask, planes);
    __m256i c0 = widecolumn<0>(planes), c1 = widecolumn<1>(planes), c2 = widecolumn<2>(planes);
    __m256i c3 = widecolumn<3>(planes), c4 = widecolumn<4>(planes), c5 = widecolumn<5>(planes);
    __m256i c6 = widecolumn<6>(planes), c7 = widecolumn<7>(planes);
    __m256i l01 = _mm256_unpacklo_epi8(c0, c1), l23 = _mm256_unpacklo_epi8(c2, c3);
    __m256i l45 = _mm256_unpacklo_epi8(c4, c5), l67 = _mm256_unpacklo_epi8(c6, c7);
    __m256i r01 = _mm256_unpackhi_epi8(c0, c1), r23 = _mm256_unpackhi_epi8(c2, c3);
    __m256i r45 = _mm256_unpackhi_epi8(c4, c5), r67 = _mm256_unpackhi_epi8(c6, c7);
    __m256i la = _mm256_unpacklo_epi16(l01, l23), lb = _mm256_unpackhi_epi16(l01, l23);
    __m256i lc = _mm256_unpacklo_epi16(l45, l67), ld = _mm256_unpackhi_epi16(l45, l67);
    __m256i ra = _mm256_unpacklo_epi16(r01, r23), rb = _mm256_unpackhi_epi16(r01, r23);
    __m256i rc = _mm256_unpacklo_epi16(r45, r67), rd = _mm256_unpackhi_epi16(r45, r67);
    __m256i left[4] = {_mm256_unpacklo_epi32(la, lc), _mm256_unpackhi_epi32(la, lc),
                       _mm256_unpacklo_epi32(lb, ld), _mm256_unpackhi_epi32(lb, ld)};
    __m256i right[4] = {_mm256_unpacklo_epi32(ra, rc), _mm256_unpackhi_epi32(ra, rc),
                        _mm256_unpacklo_epi32(rb, rd), _mm256_unpackhi_epi32(rb, rd)};
    for (unsigned pair = 0; pair < 4; pair++) {
        __m256i even = _mm256_unpacklo_epi64(left[pair], right[pair]);
        __m256i odd = _mm256_unpackhi_epi64(left[pair], right[pair]);
        _mm256_storeu_si256((__m256i *)(to + 256 * (2 * pair)), even);
        _mm256_storeu_si256((__m256i *)(to + 256 * (2 * pair + 1)), odd);
    }
}

} // namespace

__attribute__((target("avx2"))) void drawlayersavx2(uint8_t *frame, const uint32_t regions[8]) {
    const layersource source;
    const __m256i bgmask = _mm256_set_m128i((__m128i)source.bgmask, (__m128i)source.bgmask);
    for (unsigned band = 0; band < 32; band++) {
        uint8_t *to = frame + band * 8 * 256;
        for (unsigned tilecolumn = 0; tilecolumn < 16; tilecolumn += 2, to += 32) {
            if (!(regions[tilecolumn / 2] >> band & 1)) continue;
            __m256i back[3], front[3];
            for (unsigned q = 0; q < 3; q++) {
                if (!source.background) {
                    back[q] = _mm256_setzero_si256();
                    continue;
                }
                const uint8_t *a = source.tilerows(band, tilecolumn, q);
                const uint8_t *b = source.tilerows(band, tilecolumn + 1, q);
                back[q] = blocks(a + 16, a, b + 16, b);
            }
            const uint8_t *cell[4];
            unsigned stride[4];
            for (unsigned k = 0; k < 4; k++)
                cell[k] = source.cellrows(band, tilecolumn * 2 + k, &stride[k]);
            for (unsigned q = 0; q < 3; q++)
                front[q] = blocks(cell[0] + q * stride[0], cell[1] + q * stride[1],
                                  cell[2] + q * stride[2], cell[3] + q * stride[3]);
            drawregions(to, back, front, bgmask);
        }
    }
}

bool x86avx2() {
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2;
}

__attribute__((target("avx2"))) void copypictureavx2(uint8_t *to, const uint8_t *from) {
    for (unsigned i = 0; i < framesize; i += 64) {
        __m256i a = _mm256_loadu_si256((const __m256i *)(from + i));
        __m256i b = _mm256_loadu_si256((const __m256i *)(from + i + 32));
        _mm256_storeu_si256((__m256i *)(to + i), a);
        _mm256_storeu_si256((__m256i *)(to + i + 32), b);
    }
}

// Bit r is set where row r of the column's cells differs; rows 0 and 31,
// the outer ring, never count.
uint32_t changedrowssse2(const uint8_t *video, const uint8_t *newvideo, const uint8_t *colour,
                         const uint8_t *newcolour) {
    auto same = [&](unsigned at) {
        auto load = [at](const uint8_t *p) { return _mm_loadu_si128((const __m128i *)(p + at)); };
        return uint32_t(
            _mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(load(video), load(newvideo)),
                                            _mm_cmpeq_epi8(load(colour), load(newcolour)))));
    };
    return ~(same(0) | same(16) << 16) & 0x7FFFFFFE;
}
