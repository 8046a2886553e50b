#include "libretro/core.h"

#include <cstring>
#include <filesystem>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <libretro.h>

#include "platform/monotonic.h"
#include "platform/paths.h"

namespace {

enum : int { picturesize = 256 };

// Bit n set where byte n of the two 64-byte runs differs.
inline uint64_t changedbytes(const uint8_t *a, const uint8_t *b) {
#if defined(__SSE2__)
    uint64_t same = 0;
    for (int k = 0; k < 4; k++) {
        __m128i x = _mm_loadu_si128((const __m128i *)(a + 16 * k));
        __m128i y = _mm_loadu_si128((const __m128i *)(b + 16 * k));
        same |= (uint64_t)(uint16_t)_mm_movemask_epi8(_mm_cmpeq_epi8(x, y)) << (16 * k);
    }
    return ~same;
#else
    uint64_t differ = 0;
    for (int n = 0; n < 64; n++)
        differ |= (uint64_t)(a[n] != b[n]) << n;
    return differ;
#endif
}
alignas(picturealignment) uint32_t shownpicture[picturesize * picturesize];

blitter *makecoreblitter(int kind) {
    (void)kind;
    return new coreblitter;
}

} // namespace

void coredesktop::messagebox(const char *text, const char *caption, unsigned flags) {
    (void)caption;
    std::string line = text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (print) print((flags & mb_iconerror) != 0, line.c_str());
}

void coredesktop::enablecommand(unsigned id, bool enabled) {
    (void)id;
    (void)enabled;
}

void coredesktop::checkcommand(unsigned id, bool checked) {
    (void)id;
    (void)checked;
}

int coredesktop::keystate(int vkey) {
    (void)vkey;
    return 0;
}

int64_t coredesktop::perffrequency() { return 1000000000; }

int64_t coredesktop::perfcounter() { return monotonicnow(); }

void coredesktop::sleepuntil(int64_t until) { (void)until; }

bool coredesktop::openfile(const char *title, const char *const *filters, const char *initialdir,
                           char *result, size_t size) {
    (void)title;
    (void)filters;
    (void)initialdir;
    if (content.empty()) return false;
    // One that does not fit is handed over cut, which the open command refuses.
    size_t n = content.size() < size ? content.size() : size - 1;
    memcpy(result, content.data(), n);
    result[n] = 0;
    return true;
}

bool coredesktop::modulefilename(char *result, size_t size) {
    return programfilename(result, size);
}

bool coredesktop::currentdirectory(char *result, size_t size) {
    return workingdirectory(result, size);
}

bool coredesktop::fullpathname(const char *path, char *result, size_t size) {
    return absolutepath(path, result, size);
}

void coredesktop::movemainframe(int x, int y) {
    (void)x;
    (void)y;
}

void coredesktop::setclientsize(int cx, int cy) {
    (void)cx;
    (void)cy;
}

int coreblitter::init(int w, int h, int colours, windowhandle window) {
    (void)window;
    if (!framesizeok(w, h) || w > picturesize || h > picturesize) return 0;
    if (!paletteinit(palette, depth888, colours)) return 0;
    width = w;
    height = h;
    framebuffer.assign((size_t)w * h, 0);
    converted.assign((size_t)w * h, 0);
    picture = shownpicture;
    memset(picture, 0, sizeof shownpicture);
    convertedwith.clear();
    whole = true;
    return depth888;
}

void coreblitter::shutdown() {
    framebuffer.clear();
    converted.clear();
    picture = nullptr; // what it showed stays for the frontend
    convertedwith.clear();
    palettefree(palette);
    whole = true;
}

void coreblitter::setcolor(int index, uint8_t r, uint8_t g, uint8_t b) {
    palettesetcolor(palette, index, r, g, b);
}

void coreblitter::getcolor(int index, uint8_t *r, uint8_t *g, uint8_t *b) {
    palettegetcolor(palette, index, r, g, b);
}

uint8_t *coreblitter::framestart() { return framebuffer.empty() ? nullptr : framebuffer.data(); }

void coreblitter::blit() {
    if (framebuffer.empty()) return;
    blits++;
    if (whole || convertedwith != palette.entries) {
        convertrotate(palette, framebuffer.data(), width, height, (uint8_t *)picture,
                      (ptrdiff_t)height * 4);
        converted = framebuffer;
        convertedwith = palette.entries; // same size every time: a copy, no allocation
        whole = false;
        return;
    }
    convertchanged();
}

// Picture row i, column j shows buffer row j, column width - 1 - i. The
// buffer is compared in runs of 64 bytes, which a frame of the board mostly
// leaves as they were; within a run that changed, a mask of the bytes that
// did picks them out.
void coreblitter::convertchanged() {
    const uint32_t *colours = palette.entries.data();
    auto convert = [&](int row, int column, uint8_t *now, uint8_t *was) {
        was[column] = now[column];
        picture[(size_t)(width - 1 - column) * height + row] = colours[now[column]];
    };
    for (int row = 0; row < height; row++) {
        uint8_t *now = framebuffer.data() + (size_t)row * width;
        uint8_t *was = converted.data() + (size_t)row * width;
        // Most rows are as they were, which the library's compare sees fastest.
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

void coreblitter::savepalette(palettecopy **out) { *out = palettesave(palette); }

void coreblitter::restorepalette(const palettecopy *copy) { paletterestore(palette, copy); }

uifactory coreui() { return {makecoreblitter, nullptr, nullptr, nullptr, nullptr, nullptr}; }

coreblitter &coreblitterof(CVemraApp &app) { return *static_cast<coreblitter *>(app.m_blitter); }

padstate corepads::poll() {
    padstate pad;
    if (pollinput) pollinput();
    if (!inputstate) return pad;
    struct binding {
        unsigned id;
        int button;
    };
    static const binding bindings[] = {
        {RETRO_DEVICE_ID_JOYPAD_B, pad_a},
        {RETRO_DEVICE_ID_JOYPAD_A, pad_b},
        {RETRO_DEVICE_ID_JOYPAD_Y, pad_x},
        {RETRO_DEVICE_ID_JOYPAD_X, pad_y},
        {RETRO_DEVICE_ID_JOYPAD_SELECT, pad_back},
        {RETRO_DEVICE_ID_JOYPAD_START, pad_start},
        {RETRO_DEVICE_ID_JOYPAD_L, pad_leftshoulder},
        {RETRO_DEVICE_ID_JOYPAD_R, pad_rightshoulder},
        {RETRO_DEVICE_ID_JOYPAD_UP, pad_dpup},
        {RETRO_DEVICE_ID_JOYPAD_DOWN, pad_dpdown},
        {RETRO_DEVICE_ID_JOYPAD_LEFT, pad_dpleft},
        {RETRO_DEVICE_ID_JOYPAD_RIGHT, pad_dpright},
    };
    for (const binding &b : bindings)
        if (inputstate(0, RETRO_DEVICE_JOYPAD, 0, b.id)) pad.buttons |= padbit(b.button);
    pad.leftx = inputstate(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT,
                           RETRO_DEVICE_ID_ANALOG_X);
    pad.lefty = inputstate(0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT,
                           RETRO_DEVICE_ID_ANALOG_Y);
    return pad;
}
