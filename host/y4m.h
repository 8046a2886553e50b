// Videos of a run: the pictures it shows as an uncompressed YUV4MPEG2 stream
// (the .y4m that ffmpeg, mpv and x264 read, also from a pipe), one frame per
// emulated frame at the board's frame rate, each the upright picture a
// screenshot shows converted with the BT.601 studio-range matrix, in full
// resolution for every plane (4:4:4), its pixel aspect that of the monitor's
// 3:4 picture.
//
//     std::string head = y4mheader(256, 256);     // once, before the frames
//     y4mframe(picture, 256, 256, &bytes);         // "FRAME\n" and Y, Cb, Cr
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A colour 0x00RRGGBB in BT.601 studio range: Y 16-235, Cb and Cr 16-240,
// rounded to the nearest level.
struct ycbcr {
    uint8_t y, cb, cr;
};
ycbcr bt601(uint32_t rgb);

// "YUV4MPEG2 W256 H256 F57:1 Ip A3:4 C444 XCOLORRANGE=LIMITED\n" for a
// picture of width x height shown at 3:4.
std::string y4mheader(int width, int height);

// Appends one frame of pixels (row-major, 0x00RRGGBB): "FRAME\n", then the
// Y, Cb and Cr planes of width x height bytes each.
void y4mframe(const uint32_t *pixels, int width, int height, std::vector<uint8_t> *out);

// Writes all of data; false with *error ("cannot write PATH: reason").
bool writevideo(int fd, const std::string &path, const void *data, size_t size, std::string *error);
