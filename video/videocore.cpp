/*
 * Keeps colours as ready-made pixel values and works out where a picture, or the changed part of
 * it, lands in a client area. paletteinit fixes a table's depth and size, and the other palette
 * functions go by those two fields, so a table that was never set up or has been freed stores and
 * yields nothing. For partial drawing the rectangles chain: changedrect finds the frame bytes that
 * differ, rotatedrect turns that area into picture coordinates, and shownrect scales it into the
 * place picturerect chose. No state is held here; it all lives in what the caller passes.
 */
#include "video/videocore.h"

#include <algorithm>
#include <cstring>

// The 0 for other codes doubles as the test for a missing table, because palettefree leaves depth
// at 0.
int entrysize(int depth) {
    switch (depth) {
    case depth555:
    case depth565: return 2;
    case depth888: return 4;
    default: return 0;
    }
}

bool framesizeok(int width, int height) {
    return width > 0 && height > 0 && width <= maxframesize && height <= maxframesize;
}

bool paletteinit(palettetable &p, int depth, int colours) {
    // Freed before the depth is checked, so a refused depth can't leave the old table in use.
    palettefree(p);
    if (entrysize(depth) == 0) return false;
    p.depth = depth;
    p.colours = std::max(colours, 0);
    p.entries.assign(std::max(p.colours, 256), 0);
    return true;
}

void palettefree(palettetable &p) {
    p.depth = 0;
    p.colours = 0;
    p.entries.clear();
    // clear alone keeps the capacity; this asks for the memory back too.
    p.entries.shrink_to_fit();
}

void palettesetcolor(palettetable &p, int index, uint8_t r, uint8_t g, uint8_t b) {
    // Checked against colours, not the table's length: entries past colours exist but must stay 0.
    if (index < 0 || index >= p.colours) return;
    uint32_t &e = p.entries[index];
    switch (p.depth) {
    // Low bits are dropped, not rounded: 255, 255, 222 gives 31, 31, 27, stored as 0x7FFB.
    case depth555: e = (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); break;
    case depth565: e = (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3); break;
    case depth888: e = (uint32_t)r << 16 | g << 8 | b; break;
    }
}

void palettegetcolor(const palettetable &p, int index, uint8_t *r, uint8_t *g, uint8_t *b) {
    *r = *g = *b = 0;
    if (index < 0 || index >= p.colours) return;
    uint32_t e = p.entries[index];
    switch (p.depth) {
    // The dropped low bits come back as zeros, so a stored 255 reads as 248 here, and green as 252
    // in 5-6-5.
    case depth555:
        *r = ((e >> 10) & 0x1F) * 8;
        *g = ((e >> 5) & 0x1F) * 8;
        *b = (e & 0x1F) * 8;
        break;
    case depth565:
        *r = ((e >> 11) & 0x1F) * 8;
        *g = ((e >> 5) & 0x3F) * 4;
        *b = (e & 0x1F) * 8;
        break;
    case depth888:
        *r = (e >> 16) & 0xFF;
        *g = (e >> 8) & 0xFF;
        *b = e & 0xFF;
        break;
    }
}

palettecopy *palettesave(const palettetable &p) {
    int size = entrysize(p.depth);
    if (size == 0) return nullptr;
    palettecopy *copy = new palettecopy;
    copy->depth = p.depth;
    copy->bytes.resize((size_t)p.colours * size);
    // Shifting writes the low byte first whatever the machine's byte order: 0xFFFB becomes FB, FF.
    for (int i = 0; i < p.colours; i++)
        for (int k = 0; k < size; k++)
            copy->bytes[(size_t)i * size + k] = (uint8_t)(p.entries[i] >> (8 * k));
    return copy;
}

void paletterestore(palettetable &p, const palettecopy *copy) {
    int size = entrysize(p.depth);
    if (!copy || size == 0 || entrysize(copy->depth) != size) return;
    // The division drops a trailing partial entry, and the minimum keeps a longer copy inside the
    // settable colours.
    size_t count = std::min(copy->bytes.size() / size, (size_t)p.colours);
    for (size_t i = 0; i < count; i++) {
        uint32_t e = 0;
        for (int k = 0; k < size; k++)
            e |= (uint32_t)copy->bytes[i * size + k] << (8 * k);
        p.entries[i] = e;
    }
}

int gdidepthcode(int screendepth) {
    switch (screendepth) {
    case 15: return depth555;
    case 24: return depth888;
    default: return screendepth;
    }
}

int dxdepthcode(int red, int green, int blue) {
    if (red == 5 && green == 6 && blue == 5) return depth565;
    if (red == 5 && green == 5 && blue == 5) return depth555;
    if (red == 8 && green == 8 && blue == 8) return depth888;
    return 0;
}

namespace {

// The largest rectangle of aspect aw:ah inside width x height, centred.
videorect fitaspect(int width, int height, long long aw, long long ah) {
    // 64-bit so the cross products below can't overflow. For 800 x 600 at 3:4, 3200 > 1800 means
    // too wide, so w becomes 450 and left 175.
    long long w = width, h = height;
    if (w * ah > h * aw)
        w = (h * aw + ah / 2) / ah;
    else
        h = (w * ah + aw / 2) / aw;
    const int left = (int)((width - w) / 2), top = (int)((height - h) / 2);
    return videorect{left, top, left + (int)w, top + (int)h};
}

} // namespace

videorect picturerect(int shape, int width, int height, int picturewidth, int pictureheight) {
    if (width <= 0 || height <= 0 || picturewidth <= 0 || pictureheight <= 0) return videorect{};
    switch (shape) {
    case shape_keepaspect: return fitaspect(width, height, monitoraspectwidth, monitoraspectheight);
    case shape_integer: {
        // 1000 x 700 with a 256 x 256 picture: the smaller of 3 and 2 gives 512 x 512 at 244, 94.
        const int scale = std::min(width / picturewidth, height / pictureheight);
        if (scale < 1) return fitaspect(width, height, picturewidth, pictureheight);
        const int w = picturewidth * scale, h = pictureheight * scale;
        const int left = (width - w) / 2, top = (height - h) / 2;
        return videorect{left, top, left + w, top + h};
    }
    default: return videorect{0, 0, width, height};
    }
}

videorect changedrect(const uint8_t *now, const uint8_t *was, int width, int height) {
    // Starts inside out so that the first differing row sets every edge; bottom still 0 at the end
    // means no row differed.
    videorect r{width, height, 0, 0};
    for (int row = 0; row < height; row++) {
        const uint8_t *a = now + (size_t)row * width, *b = was + (size_t)row * width;
        if (memcmp(a, b, (size_t)width) == 0) continue;
        int first = 0, last = width - 1;
        // Neither scan needs a bound, since memcmp has shown that the row holds a difference.
        while (a[first] == b[first])
            first++;
        while (a[last] == b[last])
            last--;
        r.top = std::min(r.top, row);
        r.bottom = row + 1;
        r.left = std::min(r.left, first);
        r.right = std::max(r.right, last + 1);
    }
    return r.bottom ? r : videorect{};
}

videorect rotatedrect(const videorect &frame, int width) {
    if (frame.right <= frame.left || frame.bottom <= frame.top) return videorect{};
    // Edges are half open, so no 1 is subtracted: with width 256, columns 10 to 30 become rows 226
    // to 246.
    return videorect{frame.top, width - frame.right, frame.bottom, width - frame.left};
}

videorect shownrect(const videorect &picture, const videorect &place, int picturewidth,
                    int pictureheight) {
    const long long w = place.right - place.left, h = place.bottom - place.top;
    if (picture.right <= picture.left || picture.bottom <= picture.top || w <= 0 || h <= 0 ||
        picturewidth <= 0 || pictureheight <= 0)
        return videorect{};
    // The edges rounded outward and a pixel more on each side, within the
    // place: however a scaler rounds the picture pixel it samples for a
    // client pixel, the ones these picture pixels reach lie inside.
    auto down = [](long long n, long long d) { return (int)(n / d); };
    auto up = [](long long n, long long d) { return (int)((n + d - 1) / d); };
    // With 256 picture columns over 1000 client pixels, columns 10 to 11 span 39.06 to 42.97,
    // giving 38 to 44.
    return videorect{std::max(place.left, place.left + down(picture.left * w, picturewidth) - 1),
                     std::max(place.top, place.top + down(picture.top * h, pictureheight) - 1),
                     std::min(place.right, place.left + up(picture.right * w, picturewidth) + 1),
                     std::min(place.bottom, place.top + up(picture.bottom * h, pictureheight) + 1)};
}

int shownshape(int choice, bool fullscreen) {
    // The upper bound follows the number of shapes; a new pictureshape needs it raised, or its
    // choice counts as none.
    if (choice >= 1 && choice <= 3) return choice - 1;
    return fullscreen ? shape_keepaspect : shape_stretch;
}

int fitclientsize(int size, int roomwidth, int roomheight) {
    // The outer maximum comes last so that a zero or negative room still gives 1.
    return std::max(1, std::min({size, roomwidth, roomheight}));
}
