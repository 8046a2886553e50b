/*
 * Turns 0x00RRGGBB pictures into the bytes of a YUV4MPEG2 stream and writes bytes to a descriptor.
 * The header goes out once, then each frame as a marker line and three planes with levels from
 * bt601. A frame carries no size, so each must have the header's width and height.
 */
#include "host/y4m.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <numeric>
#include <sys/stat.h>
#include <unistd.h>

#include "host/vemra.h"

ycbcr bt601(uint32_t rgb) {
    const double r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    const double y = 0.299 * r + 0.587 * g + 0.114 * b;
    // The divisors are 2 * (1 - 0.114) and 2 * (1 - 0.299), which keep both differences within
    // 127.5: pure blue has y 29.07 and cb 127.5, so level 128 + 112 = 240.
    const double cb = (b - y) / 1.772, cr = (r - y) / 1.402;
    auto level = [](double v) { return (uint8_t)std::lround(v); };
    return {level(16 + y * 219 / 255), level(128 + cb * 224 / 255), level(128 + cr * 224 / 255)};
}

std::string y4mheader(int width, int height) {
    // Square pixels would show the picture at width:height; the monitor shows
    // it at 3:4, so each pixel is (3 * height) : (4 * width).
    const int divisor = std::gcd(3 * height, 4 * width);
    const int a = 3 * height / divisor, b = 4 * width / divisor;
    return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" +
           std::to_string(framerate) + ":1 Ip A" + std::to_string(a) + ":" + std::to_string(b) +
           " C444 XCOLORRANGE=LIMITED\n";
}

void y4mframe(const uint32_t *pixels, int width, int height, std::vector<uint8_t> *out) {
    static const char frame[] = "FRAME\n";
    const size_t plane = (size_t)width * (size_t)height, start = out->size() + sizeof frame - 1;
    out->insert(out->end(), frame, frame + sizeof frame - 1);
    // Resized before the plane pointers are taken, as growing may move the buffer.
    out->resize(start + 3 * plane);
    uint8_t *y = out->data() + start, *cb = y + plane, *cr = cb + plane;
    // A picture has few colours: each is converted once, in a small table
    // looked up by a hash of the colour.
    struct entry {
        uint32_t rgb;
        ycbcr value;
    };
    entry table[256];
    // No masked colour equals ~0u, so a slot's first use converts, even for black.
    for (entry &e : table)
        e.rgb = ~0u;
    for (size_t i = 0; i < plane; i++) {
        const uint32_t rgb = pixels[i] & 0xFFFFFF;
        // Colours sharing a slot evict each other, which costs a conversion but never gives a
        // wrong level.
        entry &e = table[(rgb * 2654435761u) >> 24];
        if (e.rgb != rgb) e = {rgb, bt601(rgb)};
        y[i] = e.value.y;
        cb[i] = e.value.cb;
        cr[i] = e.value.cr;
    }
}

bool writevideo(int fd, const std::string &path, const void *data, size_t size,
                std::string *error) {
    const uint8_t *p = (const uint8_t *)data;
    while (size > 0) {
        const ssize_t n = write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        // A write of 0 bytes sets no errno, so it is reported as EIO.
        if (n <= 0) {
            *error = "cannot write " + path + ": " + strerror(n < 0 ? errno : EIO);
            return false;
        }
        p += n;
        size -= (size_t)n;
    }
    return true;
}
