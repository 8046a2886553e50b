// The convert-and-rotate step: where the frame's corners end up, and the
// whole picture against a plain per-pixel rotation, at both entry sizes and
// at sizes that do not fill whole blocks, without touching a byte outside
// the picture's rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "video/videocore.h"

namespace {

const uint8_t canary = 0xA5;

// A picture buffer with room around it, filled with canary bytes. Its first
// pixel lies shift bytes past a 32-byte boundary.
struct picture {
    int rows, columns, entry;
    ptrdiff_t pitch;
    std::vector<uint8_t> bytes;
    size_t margin = 64;

    picture(int rows, int columns, int entry, int padding, int shift = 0)
        : rows(rows), columns(columns), entry(entry), pitch((ptrdiff_t)columns * entry + padding) {
        bytes.assign(2 * margin + 32 + (size_t)pitch * rows, canary);
        margin += (32 - (uintptr_t)(bytes.data() + margin) % 32) % 32 + shift;
    }
    uint8_t *data() { return bytes.data() + margin; }
    uint32_t at(int row, int column) const {
        uint32_t e = 0;
        memcpy(&e, bytes.data() + margin + row * pitch + (ptrdiff_t)column * entry, entry);
        return e;
    }
    // Every byte that is no pixel still holds the canary.
    bool untouchedoutside() const {
        for (size_t i = 0; i < bytes.size(); i++) {
            ptrdiff_t offset = (ptrdiff_t)i - (ptrdiff_t)margin;
            bool inside = offset >= 0 && offset < pitch * rows && offset % pitch < columns * entry;
            if (!inside && bytes[i] != canary) return false;
        }
        return true;
    }
};

TEST(convert, TheBuffersCornersEndUpAQuarterTurnRound) {
    // Buffer (row, column) -> picture (row, column), 256 x 256.
    struct corner {
        int row, column, picturerow, picturecolumn;
    };
    const corner corners[] = {
        {0, 255, 0, 0},     // top right: picture top left
        {0, 0, 255, 0},     // top left: picture bottom left
        {255, 0, 255, 255}, // bottom left: picture bottom right
        {255, 255, 0, 255}, // bottom right: picture top right
        {3, 250, 5, 3},
    };
    for (int depth : {depth565, depth888}) {
        palettetable p;
        ASSERT_TRUE(paletteinit(p, depth, 256));
        palettesetcolor(p, 7, 255, 255, 255);
        for (const corner &c : corners) {
            SCOPED_TRACE(testing::Message()
                         << "depth " << depth << " buffer " << c.row << "," << c.column);
            std::vector<uint8_t> frame(256 * 256, 0);
            frame[c.row * 256 + c.column] = 7;
            picture out(256, 256, entrysize(depth), 0);
            convertrotate(p, frame.data(), 256, 256, out.data(), out.pitch);
            for (int i = 0; i < 256; i++)
                for (int j = 0; j < 256; j++) {
                    bool lit = i == c.picturerow && j == c.picturecolumn;
                    ASSERT_EQ(out.at(i, j), lit ? p.entries[7] : 0u) << i << "," << j;
                }
        }
    }
}

TEST(convert, MatchesAPlainRotationOnRandomFrames) {
    // Rows on 32-byte boundaries and off them take different stores.
    struct size {
        int width, height, padding, shift;
    };
    const size sizes[] = {{256, 256, 0, 0}, {256, 256, 0, 16}, {256, 256, 32, 0}, {256, 256, 12, 0},
                          {64, 32, 0, 4},   {16, 16, 0, 0},    {8, 24, 4, 0},     {24, 8, 0, 0},
                          {13, 21, 6, 0},   {1, 1, 2, 0},      {7, 9, 0, 0}};
    std::mt19937 random(42);
    for (int depth : {depth555, depth565, depth888}) {
        palettetable p;
        ASSERT_TRUE(paletteinit(p, depth, 256));
        for (int i = 0; i < 256; i++)
            palettesetcolor(p, i, random() & 0xFF, random() & 0xFF, random() & 0xFF);
        for (const size &s : sizes) {
            SCOPED_TRACE(testing::Message()
                         << "depth " << depth << " frame " << s.width << "x" << s.height
                         << " padding " << s.padding << " shift " << s.shift);
            // Frames of the board's 16 colours, of any byte, and of 16 colours
            // with a few larger bytes, which send only their blocks another way.
            for (int kind = 0; kind < 3; kind++) {
                std::vector<uint8_t> frame((size_t)s.width * s.height);
                for (uint8_t &byte : frame)
                    byte = kind == 1 ? random() & 0xFF : random() & 0x0F;
                if (kind == 2)
                    for (int n = 0; n < 5; n++)
                        frame[random() % frame.size()] = 0x10 | (random() & 0xEF);
                picture out(s.width, s.height, entrysize(depth), s.padding, s.shift);
                convertrotate(p, frame.data(), s.width, s.height, out.data(), out.pitch);
                for (int i = 0; i < s.width; i++)
                    for (int j = 0; j < s.height; j++)
                        ASSERT_EQ(out.at(i, j), p.entries[frame[j * s.width + (s.width - 1 - i)]])
                            << "kind " << kind << " at " << i << "," << j;
                EXPECT_TRUE(out.untouchedoutside());
            }
        }
    }
}

// A picture kept up to date frame by frame shows what a whole conversion of
// the last frame shows, and shown ends as that frame: changes of one byte,
// runs across the 64-byte runs the rows are compared in, whole rows, and
// frames that change nothing, at widths that are whole runs and not.
TEST(convert, OnlyWhatChangedGivesTheWholeConversionsPicture) {
    struct size {
        int width, height, padding;
    };
    const size sizes[] = {{256, 256, 0}, {256, 200, 32}, {200, 130, 12}, {64, 3, 0},
                          {70, 5, 4},    {63, 4, 0},     {1, 1, 0}};
    std::mt19937 random(7);
    for (int depth : {depth565, depth888}) {
        palettetable p;
        ASSERT_TRUE(paletteinit(p, depth, 256));
        for (int i = 0; i < 256; i++)
            palettesetcolor(p, i, random() & 0xFF, random() & 0xFF, random() & 0xFF);
        for (const size &s : sizes) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << " frame " << s.width << "x"
                                            << s.height << " padding " << s.padding);
            const size_t bytes = (size_t)s.width * s.height;
            std::vector<uint8_t> frame(bytes);
            for (uint8_t &byte : frame)
                byte = random() & 0x0F;
            std::vector<uint8_t> shown = frame;
            picture out(s.width, s.height, entrysize(depth), s.padding);
            convertrotate(p, frame.data(), s.width, s.height, out.data(), out.pitch);
            for (int step = 0; step < 12; step++) {
                switch (step % 4) {
                case 0: frame[random() % bytes] ^= 1 + (random() & 0xFE); break;
                case 1: { // a run that may cross a 64-byte boundary
                    size_t start = random() % bytes, length = 1 + random() % 100;
                    for (size_t i = start; i < std::min(bytes, start + length); i++)
                        frame[i] = random() & 0xFF;
                    break;
                }
                case 2: { // a whole row, and the row's last byte
                    size_t row = random() % s.height;
                    for (int c = 0; c < s.width; c++)
                        frame[row * s.width + c] = random() & 0x0F;
                    frame[row * s.width + s.width - 1] = 0xFF;
                    break;
                }
                case 3: break; // nothing changed
                }
                convertchanged(p, frame.data(), shown.data(), s.width, s.height, out.data(),
                               out.pitch);
                ASSERT_TRUE(shown == frame) << "step " << step;
                for (int i = 0; i < s.width; i++)
                    for (int j = 0; j < s.height; j++)
                        ASSERT_EQ(out.at(i, j), p.entries[frame[j * s.width + (s.width - 1 - i)]])
                            << "step " << step << " at " << i << "," << j;
                ASSERT_TRUE(out.untouchedoutside()) << "step " << step;
            }
        }
    }
    // Without a table nothing is written, and shown stays as it was.
    palettetable none;
    std::vector<uint8_t> frame(64, 1), shown(64, 0);
    picture out(8, 8, 4, 0);
    convertchanged(none, frame.data(), shown.data(), 8, 8, out.data(), out.pitch);
    EXPECT_TRUE(std::all_of(shown.begin(), shown.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(
        std::all_of(out.bytes.begin(), out.bytes.end(), [](uint8_t b) { return b == canary; }));
}

TEST(convert, APaletteWithoutATableDrawsNothing) {
    palettetable none;
    std::vector<uint8_t> frame(64, 1);
    picture out(8, 8, 4, 0);
    convertrotate(none, frame.data(), 8, 8, out.data(), out.pitch);
    EXPECT_TRUE(
        std::all_of(out.bytes.begin(), out.bytes.end(), [](uint8_t b) { return b == canary; }));
}

} // namespace
