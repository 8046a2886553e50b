// vemra-headless -video on recordings of the test romset, read back by
// ffmpeg: every frame of the run from -video-from on, each the picture -png
// writes of that frame converted with the BT.601 studio-range matrix, for a
// recording made from a hard reset and one made from a state; and the
// places a video may go (standard output, a FIFO, no folder).
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "host/capture.h"
#include "host/files.h"
#include "host/y4m.h"
#include "tests/e2e/e2e.h"

namespace {

std::string readfile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs a shell command; its exit code (-1 when it did not exit).
int shell(const std::string &command) {
    int status = system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string headless() { return std::string("'") + VEMRA_HEADLESS + "' -roms '" + romsdir() + "'"; }

bool haveffmpeg() { return shell("command -v ffmpeg >/dev/null 2>&1") == 0; }

// BT.601 studio range as the standard writes it, for 8-bit R'G'B'.
void studio(const uint8_t *rgb, uint8_t *y, uint8_t *cb, uint8_t *cr) {
    const double r = rgb[0], g = rgb[1], b = rgb[2];
    *y = (uint8_t)std::lround(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255);
    *cb = (uint8_t)std::lround(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255);
    *cr = (uint8_t)std::lround(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255);
}

class video : public scratchcase {};

// A recording of the test romset made in a machine as the window makes one.
std::string record(const std::string &dir, bool fromreset) {
    machinerun m;
    const char keys[] = "coina@30-32,start1@70,right1@90-200,button1@110-115,up1@150-190,"
                        "left1@230-330,coinb@250";
    if (!m.start("btime", keys)) return "";
    // From a state: somewhere in the game, with the picture changing.
    if (!fromreset && !m.runto(120)) return "";
    const std::string path = dir + (fromreset ? "/reset.keys" : "/state.keys");
    if (startrecording(*m.app, path, fromreset) != 0) return "";
    if (!m.runto(m.app->m_framecount + 260)) return "";
    if (stoprecording(*m.app) != 0) return "";
    return path;
}

TEST_F(video, FramesAreThePicturesOfPngInBt601ForRecordingsFromAResetAndFromAState) {
    if (!haveffmpeg()) GTEST_SKIP() << "no ffmpeg";
    for (bool fromreset : {true, false}) {
        SCOPED_TRACE(fromreset ? "from a hard reset" : "from a state");
        const std::string recording = record(dir, fromreset);
        ASSERT_FALSE(recording.empty());
        recordinginfo info;
        std::string why, text = readfile(recording);
        ASSERT_EQ(parserecording(text, &info, &why), 0) << why;
        const std::string from = fromreset ? "" : " -loadstate '" + recording + ".state'";
        const uint32_t skip = 40, start = info.first + skip, count = info.frames - skip;

        // The whole recording, its video from frame start on; the run's CRC
        // is the recording's.
        const std::string y4m = dir + "/video.y4m";
        ASSERT_EQ(shell(headless() + from + " -romset btime -frames " +
                        std::to_string(info.frames) + " -keys '@" + recording + "' -video '" + y4m +
                        "' -video-from " + std::to_string(start) + " >'" + dir + "/out'"),
                  0);
        char crc[16];
        snprintf(crc, sizeof crc, "crc=%08X", info.crc);
        EXPECT_NE(readfile(dir + "/out").find(crc), std::string::npos) << readfile(dir + "/out");

        // ffmpeg reads the stream: its size, rate, aspect, range and frames.
        ASSERT_EQ(shell("ffprobe -v error -show_streams -count_frames '" + y4m + "' >'" + dir +
                        "/probe'"),
                  0);
        const std::string probe = readfile(dir + "/probe");
        for (const std::string &field : std::vector<std::string>{
                 "width=256", "height=256", "pix_fmt=yuv444p", "sample_aspect_ratio=3:4",
                 "display_aspect_ratio=3:4", "r_frame_rate=57/1", "color_range=tv",
                 "nb_read_frames=" + std::to_string(count)})
            EXPECT_NE(probe.find(field + "\n"), std::string::npos) << field << "\n" << probe;
        const std::string decoded = dir + "/video.yuv";
        ASSERT_EQ(shell("ffmpeg -v error -i '" + y4m + "' -f rawvideo -pix_fmt yuv444p -y '" +
                        decoded + "'"),
                  0);
        const std::string planes = readfile(decoded);
        const size_t framebytes = 3 * 256 * 256;
        ASSERT_EQ(planes.size(), count * framebytes);

        // Frames of the video against -png of the same frames, read by ffmpeg.
        for (uint32_t k : {0u, 1u, 57u, 150u, count - 1}) {
            SCOPED_TRACE("video frame " + std::to_string(k));
            const std::string png = dir + "/frame.png", rgb = dir + "/frame.rgb";
            ASSERT_EQ(shell(headless() + from + " -romset btime -frames " +
                            std::to_string(skip + k + 1) + " -keys '@" + recording + "' -png '" +
                            png + "' >/dev/null"),
                      0);
            ASSERT_EQ(shell("ffmpeg -v error -i '" + png + "' -f rawvideo -pix_fmt rgb24 -y '" +
                            rgb + "'"),
                      0);
            const std::string pixels = readfile(rgb);
            ASSERT_EQ(pixels.size(), 3u * 256 * 256);
            const uint8_t *frame = (const uint8_t *)planes.data() + k * framebytes;
            int differ = 0;
            for (size_t i = 0; i < 256 * 256; i++) {
                uint8_t y, cb, cr;
                studio((const uint8_t *)pixels.data() + 3 * i, &y, &cb, &cr);
                differ += y != frame[i] || cb != frame[65536 + i] || cr != frame[131072 + i];
            }
            EXPECT_EQ(differ, 0);
        }
    }
}

TEST(y4m, StudioRangeLevelsAndTheHeader) {
    struct colourcase {
        uint32_t rgb;
        ycbcr levels;
    };
    const colourcase cases[] = {{0x000000, {16, 128, 128}},  {0xFFFFFF, {235, 128, 128}},
                                {0xFF0000, {81, 90, 240}},   {0x00FF00, {145, 54, 34}},
                                {0x0000FF, {41, 240, 110}},  {0x808080, {126, 128, 128}},
                                {0xFFFFDE, {232, 114, 130}}, {0x21B8DE, {139, 167, 59}}};
    for (const colourcase &c : cases) {
        ycbcr v = bt601(c.rgb);
        EXPECT_EQ(v.y, c.levels.y) << std::hex << c.rgb;
        EXPECT_EQ(v.cb, c.levels.cb) << std::hex << c.rgb;
        EXPECT_EQ(v.cr, c.levels.cr) << std::hex << c.rgb;
    }
    EXPECT_EQ(y4mheader(256, 256), "YUV4MPEG2 W256 H256 F57:1 Ip A3:4 C444 XCOLORRANGE=LIMITED\n");
    // Another shape still shows at 3:4.
    EXPECT_EQ(y4mheader(320, 240), "YUV4MPEG2 W320 H240 F57:1 Ip A9:16 C444 XCOLORRANGE=LIMITED\n");
    const uint32_t pixels[4] = {0x000000, 0xFFFFFF, 0xFF0000, 0x000000};
    std::vector<uint8_t> out = {'x'};
    y4mframe(pixels, 2, 2, &out);
    const uint8_t expected[] = {'x', 'F', 'R', 'A', 'M', 'E', '\n', 16,  235, 81,
                                16,  128, 128, 90,  128, 128, 128,  240, 128};
    EXPECT_EQ(out, std::vector<uint8_t>(expected, expected + sizeof expected));
}

TEST_F(video, GoesToStandardOutputAFifoOrAFileAndNeverAFolder) {
    const std::string run = headless() + " -romset btime -frames 3";
    const size_t header = y4mheader(256, 256).size(), frame = 6 + 3 * 256 * 256;
    // Standard output holds the video alone; the last line goes to standard error.
    ASSERT_EQ(shell(run + " -video - >'" + dir + "/out' 2>'" + dir + "/err'"), 0);
    EXPECT_EQ(readfile(dir + "/out").size(), header + 3 * frame);
    EXPECT_NE(readfile(dir + "/err").find("frames=3 "), std::string::npos);
    // A FIFO is written as it is, to its reader.
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(shell("{ cat '" + fifo + "' >'" + dir + "/read' & } ; " + run + " -video '" + fifo +
                    "' -video-from 1 >/dev/null; wait"),
              0);
    EXPECT_EQ(readfile(dir + "/read").size(), header + 2 * frame);
    struct stat st {};
    ASSERT_EQ(stat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // A file is made anew each time; a folder is refused, as is a bad frame.
    const std::string file = dir + "/v.y4m";
    ASSERT_EQ(shell("head -c 9999999 /dev/zero >'" + file + "'"), 0);
    ASSERT_EQ(shell(run + " -video '" + file + "' >/dev/null"), 0);
    EXPECT_EQ(readfile(file).size(), header + 3 * frame);
    EXPECT_EQ(shell(run + " -video '" + dir + "' >/dev/null 2>'" + dir + "/err'"), 1);
    EXPECT_EQ(readfile(dir + "/err"), "vemra-headless: cannot write " + dir + ": it is a folder\n");
    EXPECT_EQ(shell(run + " -video '" + file + "' -video-from -2 >/dev/null 2>&1"), 2);
    // A reader that goes away ends the run with an error.
    ASSERT_EQ(shell("{ " + headless() + " -romset btime -frames 1000 -video - 2>'" + dir +
                    "/err'; echo $? >'" + dir + "/code'; } | head -c 10 >/dev/null"),
              0);
    EXPECT_EQ(readfile(dir + "/code"), "1\n");
    EXPECT_EQ(readfile(dir + "/err"), "vemra-headless: cannot write -: Broken pipe\n");
}

} // namespace
