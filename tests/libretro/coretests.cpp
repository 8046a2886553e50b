// vemra_libretro.so through the tests' own frontend, against vemra-headless
// running the same sets with the same inputs.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/wait.h>

#include "host/capture.h"
#include "host/loader.h"
#include "host/savestate.h"
#include "tests/libretro/frontend.h"
#include "testsupport/support.h"

namespace {

std::vector<uint8_t> readbytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writebytes(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), bytes.size());
}

class core : public ::testing::Test {
  protected:
    void SetUp() override {
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/core-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back(0);
        ASSERT_NE(mkdtemp(name.data()), nullptr);
        dir = name.data();
        ASSERT_TRUE(fe.open(corepath())) << fe.error;
    }
    void TearDown() override {
        fe.close();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    std::string archive(const char *set) { return romsdir() + "/" + set + ".zip"; }

    // vemra-headless on the same set: its last picture as a PNG and its
    // state at the end. Returns its exit code; out holds what it printed.
    int headless(const std::string &args, std::string *out = nullptr) {
        std::string command = "'" + headlesspath() + "' -roms '" + romsdir() + "' " + args + " >'" +
                              dir + "/out' 2>'" + dir + "/err'";
        int status = system(command.c_str());
        std::vector<uint8_t> text = readbytes(dir + "/out");
        if (out) out->assign(text.begin(), text.end());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The core's last picture as vemra-headless -png writes it.
    std::vector<uint8_t> png() {
        return encodepng((int)fe.width, (int)fe.height, fe.picture.data());
    }

    std::string dir;
    corefrontend fe;
};

// Each case plays a pad in the core and the same inputs in vemra-headless,
// once as keys and once as a pad.
struct inputcase {
    const char *set;
    const char *keys, *pad;
    uint32_t frames;
};
const inputcase inputcases[] = {
    {"btime", "coina@60,start1@120-125,right1@200-260,button1@230",
     "back@60,start@120-125,dpright@200-260,a@230", 300},
    {"btime2", "coinb@50,start2@90,up1@100-140,left1@150-190,button1@160-170",
     "rightshoulder@50,leftshoulder@90,lefty-@100-140,leftx-@150-190,a@160-170", 240},
    {"btimem", "coina@30,coinb@40,down1@60-120,right1@130-200",
     "back@30,rightshoulder@40,dpdown@60-90,lefty+@91-120,leftx+@130-200", 220},
};

TEST_F(core, FramesAndStatesAreThoseOfVemraHeadlessForTheSameInputs) {
    for (const inputcase &c : inputcases) {
        SCOPED_TRACE(c.set);
        ASSERT_TRUE(fe.load(archive(c.set)));
        ASSERT_TRUE(fe.setpad(c.pad));
        fe.run(c.frames);
        std::vector<uint8_t> state = fe.serialize();
        ASSERT_FALSE(state.empty());
        EXPECT_EQ(state.size(), fe.serialize_size());
        EXPECT_EQ(fe.pictures, c.frames);
        EXPECT_EQ(fe.samples, c.frames * 780ull);
        EXPECT_EQ(fe.loudest, 0);
        EXPECT_EQ(fe.polls, c.frames);

        for (std::string input : {std::string("-keys ") + c.keys, std::string("-pad ") + c.pad}) {
            SCOPED_TRACE(input);
            std::string s = dir + "/h.state", p = dir + "/h.png";
            ASSERT_EQ(headless(std::string("-romset ") + c.set + " -frames " +
                               std::to_string(c.frames) + " " + input + " -savestate '" + s +
                               "' -png '" + p + "'"),
                      0);
            // The state holds the last frame buffer, whose CRC headless prints.
            EXPECT_TRUE(readbytes(s) == state);
            EXPECT_TRUE(readbytes(p) == png());
        }
        fe.unload();
    }
}

TEST_F(core, DescribesThePictureTimingInputsAndMemory) {
    retro_system_info info{};
    fe.get_system_info(&info);
    EXPECT_STREQ(info.library_name, "vemra");
    EXPECT_STREQ(info.valid_extensions, "zip");
    EXPECT_TRUE(info.need_fullpath);
    EXPECT_TRUE(info.block_extract);
    EXPECT_EQ(fe.api_version(), (unsigned)RETRO_API_VERSION);

    ASSERT_TRUE(fe.load(archive("btime")));
    EXPECT_EQ(fe.pixelformat, RETRO_PIXEL_FORMAT_XRGB8888);
    retro_system_av_info av{};
    fe.get_system_av_info(&av);
    EXPECT_EQ(av.geometry.base_width, 256u);
    EXPECT_EQ(av.geometry.base_height, 256u);
    EXPECT_FLOAT_EQ(av.geometry.aspect_ratio, 0.75f);
    EXPECT_DOUBLE_EQ(av.timing.fps, 57.0);
    // Whole samples per frame.
    EXPECT_DOUBLE_EQ(av.timing.sample_rate, 57.0 * 780);

    std::vector<std::string> names = {"coin A", "coin B",      "start 1", "start 2",
                                      "up",     "down",        "left",    "right",
                                      "button", "left, right", "up, down"};
    EXPECT_EQ(fe.descriptions, names);
    EXPECT_EQ(fe.descriptors[0].id, (unsigned)RETRO_DEVICE_ID_JOYPAD_SELECT);
    EXPECT_EQ(fe.descriptors[8].id, (unsigned)RETRO_DEVICE_ID_JOYPAD_B);

    uint8_t *ram = (uint8_t *)fe.get_memory_data(RETRO_MEMORY_SYSTEM_RAM);
    ASSERT_NE(ram, nullptr);
    EXPECT_EQ(fe.get_memory_size(RETRO_MEMORY_SYSTEM_RAM), 0x800u);
    ASSERT_EQ(fe.memorymap.size(), 2u);
    EXPECT_EQ(fe.memorymap[0].ptr, ram);
    EXPECT_EQ(fe.memorymap[0].start, 0u);
    EXPECT_EQ(fe.memorymap[0].len, 0x800u);
    EXPECT_TRUE(fe.memorymap[0].flags & RETRO_MEMDESC_SYSTEM_RAM);
    EXPECT_EQ(fe.memorymap[1].ptr, ram + 0x1000);
    EXPECT_EQ(fe.memorymap[1].start, 0x1000u);
    EXPECT_EQ(fe.memorymap[1].len, 0x800u);
    EXPECT_TRUE(fe.memorymap[1].flags & RETRO_MEMDESC_VIDEO_RAM);
    // The game draws its screen into the video RAM the map shows.
    fe.run(120);
    int drawn = 0;
    for (int i = 0; i < 0x400; i++)
        drawn += ram[0x1000 + i] != ram[0x1000];
    EXPECT_GT(drawn, 50);
    EXPECT_TRUE(fe.logged("info initemu: "));
}

TEST_F(core, StateRoundTripsGiveTheSameFrames) {
    ASSERT_TRUE(fe.load(archive("btime")));
    ASSERT_TRUE(fe.setpad("back@40,start@80,dpright@100-200,a@150"));
    fe.run(90);
    std::vector<uint8_t> at90 = fe.serialize();
    std::vector<std::vector<uint32_t>> pictures;
    for (int i = 0; i < 80; i++) {
        fe.run(1);
        pictures.push_back(fe.picture);
    }
    std::vector<uint8_t> at170 = fe.serialize();
    ASSERT_TRUE(fe.unserialize(at90));
    fe.frame = 90;
    // The state's own picture is shown before the next frame is run.
    EXPECT_TRUE(fe.serialize() == at90);
    for (int i = 0; i < 80; i++) {
        fe.run(1);
        ASSERT_TRUE(fe.picture == pictures[i]) << "frame " << 90 + i;
    }
    EXPECT_TRUE(fe.serialize() == at170);
}

TEST_F(core, RunAheadStyleUnserializeEveryFrameChangesNoPicture) {
    const char *pad = "back@30,start@50-52,dpleft@60-140,a@70,lefty-@100-160,a@120-130";
    ASSERT_TRUE(fe.load(archive("btime2")));
    ASSERT_TRUE(fe.setpad(pad));
    std::vector<std::vector<uint32_t>> straight;
    for (int i = 0; i < 200; i++) {
        fe.run(1);
        straight.push_back(fe.picture);
    }
    std::vector<uint8_t> end = fe.serialize();

    ASSERT_TRUE(fe.load(archive("btime2")));
    ASSERT_TRUE(fe.setpad(pad));
    for (uint32_t f = 0; f < 200; f++) {
        // Run the frame, keep it, look two frames ahead and go back: what
        // run-ahead does with one instance.
        fe.run(1);
        ASSERT_TRUE(fe.picture == straight[f]) << "frame " << f;
        std::vector<uint8_t> state = fe.serialize();
        fe.run(2);
        ASSERT_TRUE(fe.unserialize(state));
        fe.frame = f + 1;
    }
    EXPECT_TRUE(fe.serialize() == end);
}

// Run-ahead with one instance, as RetroArch does it: each frame is run, its
// state kept, frames run ahead, and the state loaded again before the next
// frame. The picture the frontend holds (and shows when paused, in its menu
// or in a screenshot) stays the last one it was handed, through the load;
// the next run hands over the frame after the state.
TEST_F(core, SingleInstanceRunAheadLeavesTheHeldPictureAsItWas) {
    const char *pad = "back@30,start@50-52,dpleft@60-140,a@70,lefty-@100-160,a@120-130";
    ASSERT_TRUE(fe.load(archive("btime")));
    ASSERT_TRUE(fe.setpad(pad));
    std::vector<std::vector<uint32_t>> straight;
    for (int i = 0; i < 160; i++) {
        fe.run(1);
        straight.push_back(fe.picture);
    }

    ASSERT_TRUE(fe.load(archive("btime")));
    ASSERT_TRUE(fe.setpad(pad));
    fe.run(1);
    int differed = 0;
    for (uint32_t f = 1; f < 160; f++) {
        // The frame before f is shown; run ahead unshown to f + 2, and back.
        std::vector<uint8_t> state = fe.serialize();
        ASSERT_TRUE(fe.held() == straight[f - 1]) << "frame " << f - 1;
        fe.run(3);
        const std::vector<uint32_t> ahead = fe.held();
        differed += ahead != straight[f - 1];
        ASSERT_TRUE(fe.unserialize(state));
        ASSERT_TRUE(fe.held() == ahead) << "the load changed the held picture at frame " << f;
        fe.frame = f;
        fe.run(1);
        ASSERT_TRUE(fe.picture == straight[f]) << "frame " << f;
    }
    EXPECT_GT(differed, 100) << "the frames ahead must differ from the one held";
}

TEST_F(core, LogsNoSettingsFileLinesAndNoTrailingSpaces) {
    ASSERT_TRUE(fe.load(archive("btime")));
    fe.run(5);
    fe.unload();
    ASSERT_FALSE(fe.log.empty());
    for (const std::string &line : fe.log) {
        EXPECT_EQ(line.find("settings"), std::string::npos) << line;
        EXPECT_EQ(line.find("dip switches"), std::string::npos) << line;
        EXPECT_NE(line.back(), ' ') << "[" << line << "]";
    }
    EXPECT_TRUE(fe.logged("info initemu: "));
}

TEST_F(core, DeclaresTheBoardsControllerOnItsPort) {
    ASSERT_TRUE(fe.load(archive("btime")));
    ASSERT_EQ(fe.controllers.size(), 1u);
    ASSERT_EQ(fe.controllers[0].size(), 1u);
    EXPECT_EQ(fe.controllers[0][0].first, "btime control panel");
    EXPECT_EQ(fe.controllers[0][0].second, (unsigned)RETRO_DEVICE_JOYPAD);
}

TEST_F(core, SetArchivesAreFoundByAnyCaseOfTheirNames) {
    writebytes(dir + "/BTIME.ZIP", readbytes(archive("btime")));
    writebytes(dir + "/BTime2.Zip", readbytes(archive("btime2")));
    const struct {
        const char *file, *set;
    } cases[] = {{"BTIME.ZIP", "btime"}, {"BTime2.Zip", "btime2"}};
    for (const auto &c : cases) {
        ASSERT_TRUE(fe.load(dir + "/" + c.file)) << c.file;
        EXPECT_TRUE(fe.logged(std::string(" - ") + c.set)) << c.file;
        fe.run(60);
        std::string out;
        ASSERT_EQ(
            headless(std::string("-romset ") + c.set + " -frames 60 -png '" + dir + "/ref.png'",
                     &out),
            0);
        EXPECT_TRUE(png() == readbytes(dir + "/ref.png")) << c.file;
        fe.unload();
    }
    // The folders that named them so are gone with the sessions.
    for (const auto &entry :
         std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
        EXPECT_EQ(entry.path().filename().string().rfind("vemra-core-", 0), std::string::npos)
            << entry.path();
    // No set of that name in any case: refused as before.
    writebytes(dir + "/BTIMEX.ZIP", readbytes(archive("btime")));
    EXPECT_FALSE(fe.load(dir + "/BTIMEX.ZIP"));
}

TEST_F(core, StatesCrossBetweenTheCoreAndVemraHeadless) {
    const std::string keys = "coina@60,start1@90,right1@150-300,button1@200,up1@320-360";
    const std::string pad = "back@60,start@90,dpright@150-300,a@200,dpup@320-360";
    for (const char *set : {"btime", "btimem"}) {
        SCOPED_TRACE(set);
        // The core's state at 200, continued by vemra-headless to 400.
        ASSERT_TRUE(fe.load(archive(set)));
        ASSERT_TRUE(fe.setpad(pad.c_str()));
        fe.run(200);
        writebytes(dir + "/core.state", fe.serialize());
        fe.run(200);
        std::vector<uint8_t> core400 = fe.serialize();
        ASSERT_EQ(headless(std::string("-romset ") + set + " -frames 200 -keys " + keys +
                           " -loadstate '" + dir + "/core.state' -savestate '" + dir +
                           "/h400.state'"),
                  0);
        EXPECT_TRUE(readbytes(dir + "/h400.state") == core400);

        // vemra-headless's state at 200, continued by the core to 400.
        ASSERT_EQ(headless(std::string("-romset ") + set + " -frames 200 -keys " + keys +
                           " -savestate '" + dir + "/h200.state'"),
                  0);
        ASSERT_TRUE(fe.load(archive(set)));
        ASSERT_TRUE(fe.setpad(pad.c_str()));
        ASSERT_TRUE(fe.unserialize(readbytes(dir + "/h200.state")));
        fe.frame = 200;
        fe.run(200);
        EXPECT_TRUE(fe.serialize() == core400);
        fe.unload();
    }
}

TEST_F(core, DamagedStatesAreRefusedAndTheMachineIsUntouched) {
    ASSERT_TRUE(fe.load(archive("btime")));
    fe.run(100);
    std::vector<uint8_t> good = fe.serialize();
    ASSERT_EQ(headless("-romset btime2 -frames 10 -savestate '" + dir + "/other.state'"), 0);
    struct damage {
        const char *what, *logged;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> flipped = good, cut = good, longer = good;
    flipped[good.size() / 2] ^= 0x10;
    cut.resize(good.size() - 1);
    longer.push_back(0);
    const damage cases[] = {
        {"flipped", "its checksum does not match", flipped},
        {"cut short", "is cut short", cut},
        {"one byte too many", "bytes follow its checksum", longer},
        {"empty", "is not a vemra save state", {}},
        {"no state", "is not a vemra save state", std::vector<uint8_t>(good.size(), 'x')},
        {"another set's", "is a save state of btime2, not of btime",
         readbytes(dir + "/other.state")},
    };
    fe.run(10);
    std::vector<uint8_t> before = fe.serialize();
    for (const damage &d : cases) {
        SCOPED_TRACE(d.what);
        fe.log.clear();
        EXPECT_FALSE(fe.unserialize_from(d.bytes.data(), d.bytes.size()));
        EXPECT_TRUE(fe.logged("error error loading state, the frontend's state "));
        EXPECT_TRUE(fe.logged(d.logged)) << (fe.log.empty() ? "" : fe.log.back());
        EXPECT_TRUE(fe.serialize() == before);
    }
    // And it runs on as though nothing had been offered.
    fe.run(30);
    std::vector<uint8_t> after = fe.serialize();
    ASSERT_TRUE(fe.unserialize(before));
    fe.run(30);
    EXPECT_TRUE(fe.serialize() == after);
}

TEST_F(core, DamagedArchivesAreRefusedWithTheProgramsMessage) {
    namespace fs = std::filesystem;
    fs::create_directories(dir + "/alone");
    fs::copy_file(archive("btime2"), dir + "/alone/btime2.zip");
    fs::copy_file(archive("btime"), dir + "/alone/bogus.zip");
    std::vector<uint8_t> zip = readbytes(archive("btime"));
    zip.resize(zip.size() / 2);
    fs::create_directories(dir + "/cut");
    writebytes(dir + "/cut/btime.zip", zip);
    writebytes(dir + "/noext", zip);
    struct refusal {
        std::string path, logged, shown; // shown: the box, also on the screen
    };
    const refusal cases[] = {
        {dir + "/missing/btime.zip", "error error loading roms, file/dir doesnt exist",
         "error loading roms, file/dir doesnt exist"},
        {dir + "/alone/btime2.zip",
         "error error opening zip file btime.zip, you need this to run this game",
         "error opening zip file btime.zip, you need this to run this game"},
        {dir + "/cut/btime.zip", "error error opening zip file btime.zip",
         "error opening zip file btime.zip"},
        {dir + "/alone/bogus.zip", "error invalid rom set name", "invalid rom set name"},
        {dir + "/noext",
         "error " + dir + "/noext is not a romset archive (btime.zip, btime2.zip or btimem.zip)",
         dir + "/noext is not a romset archive (btime.zip, btime2.zip or btimem.zip)"},
        {"", "needs a romset archive", ""},
    };
    for (const refusal &r : cases) {
        SCOPED_TRACE(r.path);
        fe.log.clear();
        fe.messages.clear();
        EXPECT_FALSE(fe.load(r.path));
        EXPECT_TRUE(fe.logged(r.logged)) << (fe.log.empty() ? "" : fe.log.back());
        if (!r.shown.empty()) {
            EXPECT_EQ(fe.messages, std::vector<std::string>{r.shown});
        }
        EXPECT_EQ(fe.serialize_size(), 0u);
        EXPECT_EQ(fe.get_memory_data(RETRO_MEMORY_SYSTEM_RAM), nullptr);
        fe.run_frame(); // nothing loaded: does nothing
    }
    retro_game_info none = {nullptr, nullptr, 0, nullptr};
    EXPECT_FALSE(fe.load_game(&none));
    // The frontend goes on and loads a good one, which shows no box.
    fe.messages.clear();
    ASSERT_TRUE(fe.load(archive("btime")));
    EXPECT_TRUE(fe.messages.empty());
    fe.run(50);
    ASSERT_EQ(headless("-romset btime -frames 50 -savestate '" + dir + "/h.state'"), 0);
    EXPECT_TRUE(readbytes(dir + "/h.state") == fe.serialize());
}

TEST_F(core, ContentThatIsNoSetArchiveIsRefusedAtOnceWithItsReason) {
    // The label file beside the archives names a set, but is no archive.
    std::string label = dir + "/labels/btime.lbl";
    std::filesystem::create_directories(dir + "/labels");
    std::filesystem::copy_file(archive("btime"), dir + "/labels/btime.zip");
    writebytes(label, {'a', 'l', '\n'});
    struct refusal {
        std::string kind, path, why;
    };
    std::vector<refusal> cases = {
        {"label file", label,
         label + " is not a romset archive (btime.zip, btime2.zip or btimem.zip)"},
    };
    bool nodevice = false;
    for (const oddfile &f : oddfiles(dir, "btime.zip", archivelimit, &nodevice))
        cases.push_back({f.kind, f.path, f.path + f.why});
    for (const refusal &r : cases) {
        SCOPED_TRACE(r.kind);
        fe.log.clear();
        fe.messages.clear();
        auto start = std::chrono::steady_clock::now();
        EXPECT_FALSE(fe.load(r.path));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_TRUE(fe.logged("error " + r.why)) << (fe.log.empty() ? "" : fe.log.back());
        EXPECT_EQ(fe.messages, std::vector<std::string>{r.why});
        EXPECT_EQ(fe.serialize_size(), 0u);
    }
    if (nodevice) GTEST_SKIP() << "mknod is not permitted here: no device was tried";
}

TEST_F(core, LoadUnloadAndLoadAgainInOneProcess) {
    ASSERT_EQ(headless("-romset btime2 -frames 150 -savestate '" + dir + "/btime2.state'"), 0);
    ASSERT_EQ(headless("-romset btimem -frames 150 -savestate '" + dir + "/btimem.state'"), 0);
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        for (const char *set : {"btime2", "btimem", "btime2"}) {
            SCOPED_TRACE(set);
            ASSERT_TRUE(fe.load(archive(set)));
            fe.run(150);
            EXPECT_TRUE(fe.serialize() == readbytes(dir + "/" + set + ".state"));
            fe.unload();
        }
        // And once more with the library closed and opened again.
        fe.close();
        ASSERT_TRUE(fe.open(corepath())) << fe.error;
    }
}

TEST_F(core, ResetIsTheProgramsReset) {
    ASSERT_TRUE(fe.load(archive("btime")));
    fe.run(100);
    std::vector<uint8_t> ran = fe.serialize();
    fe.run(37);
    fe.log.clear();
    fe.reset();
    EXPECT_TRUE(fe.logged("info reset"));
    // The CPUs start again from their reset vectors at frame 0, and the test
    // program sets up everything it shows, so the frames are the first ones.
    EXPECT_FALSE(fe.serialize() == ran);
    fe.run(100);
    EXPECT_TRUE(fe.serialize() == ran);
}

// Both ways a frontend offers options; the DIP banks start at the set's
// defaults (0x3F and 0x1F) and follow the options from the next frame.
class coreoptions : public core, public ::testing::WithParamInterface<unsigned> {
    void SetUp() override {
        fe.optionsversion = GetParam();
        core::SetUp();
    }
};

TEST_P(coreoptions, DipSwitchesAreCoreOptionsWithTheSetsDefaults) {
    ASSERT_EQ(fe.options.size(), 16u);
    const uint8_t defaults[2] = {0x3F, 0x1F};
    for (int bank = 0; bank < 2; bank++)
        for (int sw = 0; sw < 8; sw++) {
            std::string key =
                "vemra_dip" + std::to_string(bank + 1) + "_switch" + std::to_string(sw + 1);
            SCOPED_TRACE(key);
            ASSERT_EQ(fe.options.count(key), 1u);
            const corefrontend::option &o = fe.options[key];
            EXPECT_EQ(o.defaultvalue, (defaults[bank] >> sw) & 1 ? "on" : "off");
            EXPECT_EQ(o.values.size(), 2u);
            EXPECT_EQ(o.desc,
                      "bank " + std::to_string(bank + 1) + " switch " + std::to_string(sw + 1));
            if (GetParam() >= 2) {
                EXPECT_EQ(o.category, bank == 0 ? "dip1" : "dip2");
                // What the board does with the switch, as the games library says.
                std::string address = bank == 0 ? "0x4003" : "0x4004";
                EXPECT_EQ(o.info, bank == 0 && sw == 7 ? "The board never reads this switch."
                                                       : "Read at " + address +
                                                             " by the game; the set's default is " +
                                                             o.defaultvalue + ".");
            }
        }
    if (GetParam() >= 2) {
        EXPECT_EQ(fe.categories["dip1"], "The first bank, read at 0x4003.");
        EXPECT_EQ(fe.categories["dip2"], "The second bank, read at 0x4004.");
    }

    // At the defaults the run is vemra-headless's.
    ASSERT_TRUE(fe.load(archive("btime")));
    fe.run(60);
    ASSERT_EQ(headless("-romset btime -frames 60 -savestate '" + dir + "/h.state'"), 0);
    EXPECT_TRUE(fe.serialize() == readbytes(dir + "/h.state"));

    // A changed switch reaches the game from the next frame: the test
    // program shows both banks. A state holds the banks too, so one loaded
    // takes them back until the options change again.
    fe.run(20);
    std::vector<uint8_t> at80 = fe.serialize();
    fe.run(20);
    std::vector<uint32_t> plain = fe.picture;
    ASSERT_TRUE(fe.unserialize(at80));
    fe.setoption("vemra_dip2_switch1", "off");
    fe.setoption("vemra_dip1_switch7", "on");
    fe.run(20);
    std::vector<uint32_t> changed = fe.picture;
    EXPECT_FALSE(changed == plain);
    ASSERT_TRUE(fe.unserialize(at80));
    fe.optionsupdated = true;
    fe.run(20);
    EXPECT_TRUE(fe.picture == changed);
    fe.values.clear();
    fe.optionsupdated = true;
    ASSERT_TRUE(fe.unserialize(at80));
    fe.run(20);
    EXPECT_TRUE(fe.picture == plain);
}

INSTANTIATE_TEST_SUITE_P(versions, coreoptions, ::testing::Values(0u, 2u));

} // namespace
