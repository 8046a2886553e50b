// The logic both blitters share, without Qt: the palette table kept in the
// desktop's pixel format, the convert-and-rotate step of every frame, and the
// rules that pick a depth code and place the picture in the client area.
//
//     palettetable pal;
//     paletteinit(pal, depth565, 256);
//     palettesetcolor(pal, 5, 255, 255, 222);        // stores 0xFFFB
//     convertrotate(pal, framebuffer, 256, 256, pixels, pitch);
//     convertchanged(pal, next, shown, 256, 256, pixels, pitch);  // what changed since shown
//
// A frame of width x height bytes becomes a picture of height columns and
// width rows: picture row i, column j is the buffer byte at row j, column
// width - 1 - i, so the buffer's rightmost column is the picture's top row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "video/blitter.h"

// Bytes per palette entry and picture pixel: 2 for codes 16 and 17, 4 for 32,
// 0 for anything else.
int entrysize(int depth);

// Frames larger than any desktop shows are refused by both blitters, so the
// sizes that follow from them never overflow.
enum : int { maxframesize = 4096 };
bool framesizeok(int width, int height);

// The palette, already converted. The table always holds at least 256
// entries, one per value a frame buffer byte can take, so converting a frame
// never reads past it; indices from colours on stay 0 and are not settable.
struct palettetable {
    int depth = 0;   // depth code 16, 17 or 32; 0 while there is no table
    int colours = 0; // entries that setcolor, getcolor and the copies reach
    std::vector<uint32_t> entries;
};

// False, leaving no table, for a depth code without an entry format.
bool paletteinit(palettetable &p, int depth, int colours);
void palettefree(palettetable &p);

// Out-of-range indices, and a palette without a table, store nothing and
// read back as black.
void palettesetcolor(palettetable &p, int index, uint8_t r, uint8_t g, uint8_t b);
void palettegetcolor(const palettetable &p, int index, uint8_t *r, uint8_t *g, uint8_t *b);

// A copy of colours entries in the table's own entry format (little-endian),
// owned by the caller; null while there is no table.
palettecopy *palettesave(const palettetable &p);
// Copies entries back unchanged (a 5-5-5 copy in a 5-6-5 table shows shifted
// colours until the game writes its palette again). A copy whose entries have
// another size, or none, is refused and the table is left as it is; a short
// copy restores only the entries it holds.
void paletterestore(palettetable &p, const palettecopy *copy);

// Pictures whose rows start on 32-byte boundaries (dest and pitch both
// multiples of 32) convert with whole 32-byte stores, and frame buffers on
// such boundaries are drawn and read without loads and stores that straddle
// cache lines; this allocator and pictureallocate give buffers that start on
// a 64-byte boundary.
enum : size_t { picturealignment = 64 };

inline void *pictureallocate(size_t bytes) {
    return ::operator new(bytes, std::align_val_t(picturealignment), std::nothrow);
}
inline void picturefree(void *p) { ::operator delete(p, std::align_val_t(picturealignment)); }

template <typename T> struct picturealloc {
    typedef T value_type;
    picturealloc() = default;
    template <typename U> picturealloc(const picturealloc<U> &) {}
    T *allocate(size_t n) {
        return static_cast<T *>(::operator new(n * sizeof(T), std::align_val_t(picturealignment)));
    }
    void deallocate(T *p, size_t) { picturefree(p); }
    bool operator==(const picturealloc &) const { return true; }
    bool operator!=(const picturealloc &) const { return false; }
};
template <typename T> using picturebuffer = std::vector<T, picturealloc<T>>;

// Converts and rotates a frame through the palette into dest, whose rows are
// pitch bytes apart and hold entrysize(p.depth) bytes per pixel. dest must
// have width rows of at least height pixels. Does nothing without a table.
void convertrotate(const palettetable &p, const uint8_t *frame, int width, int height,
                   uint8_t *dest, ptrdiff_t pitch);

// The same for a picture that already shows shown, the frame it was last
// converted from (width x height bytes): only the pixels whose index differs
// are converted, and shown becomes frame. For a picture handed on every frame
// whose frames mostly repeat the one before; the palette must be the one the
// picture was converted with, else convert it whole.
void convertchanged(const palettetable &p, const uint8_t *frame, uint8_t *shown, int width,
                    int height, uint8_t *dest, ptrdiff_t pitch);

// The gdi blitter's depth code from the screen's colour depth: a 24-bit
// true-colour screen is stored at 32 bits per pixel and a 15-bit one at 16,
// so they count as those; any other value is returned as it is.
int gdidepthcode(int screendepth);
// The dx blitter's depth code from the framebuffer's red, green and blue bit
// sizes: 5-6-5 is 17, 5-5-5 is 16, 8-8-8 is 32, anything else 0.
int dxdepthcode(int red, int green, int blue);

// A rectangle the Windows way: right and bottom lie just outside it.
struct videorect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// How the picture fills the client area: stretched to all of it, at the
// board monitor's 3:4 (width to height) with black bars, or at the largest
// whole multiple of its size that fits, centred.
enum pictureshape : int { shape_stretch = 0, shape_keepaspect = 1, shape_integer = 2 };
enum : int { monitoraspectwidth = 3, monitoraspectheight = 4 };

// Where a picture of picturewidth x pictureheight pixels goes in a client area
// of width x height pixels (both counted in device pixels, so whole multiples
// stay sharp on any pixel ratio). A client too small for one whole multiple
// shows the picture as large as fits at its own shape. An empty client gives
// an empty rectangle; an unknown shape stretches.
videorect picturerect(int shape, int width, int height, int picturewidth, int pictureheight);

// What a frame changed since the one before: the smallest rectangle of the
// frame (width x height bytes, row after row) that holds every byte where
// now and was differ, empty (all zero) where none does.
videorect changedrect(const uint8_t *now, const uint8_t *was, int width, int height);
// Where that rectangle of a frame lies in the picture convertrotate makes of
// it (height pixels wide, width tall): frame row j, column c is picture
// column j, row width - 1 - c.
videorect rotatedrect(const videorect &frame, int width);
// A rectangle of the picture (picturewidth x pictureheight) where it shows
// in place (the picture's rectangle in the client area), widened to whole
// client pixels and by one more on each side (within place), so that every
// client pixel the rectangle's pixels reach lies in it. Empty in, empty out.
videorect shownrect(const videorect &picture, const videorect &place, int picturewidth,
                    int pictureheight);

// The user's stored choice of shape: 0 for none made, else 1 + a pictureshape.
// Without a choice a window stretches and fullscreen keeps the aspect; an
// unknown value counts as none.
int shownshape(int choice, bool fullscreen);

// The client size of a window size command: the requested square, made
// smaller where the room (the screen's available area less what the frame
// adds around the client area) is narrower or lower, never below 1.
int fitclientsize(int size, int roomwidth, int roomheight);
