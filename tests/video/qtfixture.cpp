#include "tests/video/qtfixture.h"

#include "video/blitter.h"

shown shownentry(int depth, uint32_t e) {
    // Qt widens 5 and 6 bits by repeating their top bits.
    auto widen5 = [](uint32_t v) { return (int)((v << 3) | (v >> 2)); };
    auto widen6 = [](uint32_t v) { return (int)((v << 2) | (v >> 4)); };
    switch (depth) {
    case depth555: return {widen5((e >> 10) & 31), widen5((e >> 5) & 31), widen5(e & 31)};
    case depth565: return {widen5((e >> 11) & 31), widen6((e >> 5) & 63), widen5(e & 31)};
    default: return {(int)(e >> 16) & 255, (int)(e >> 8) & 255, (int)e & 255};
    }
}
