#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/log.h"
#include "host/settings.h"
#include "hostfixtures.h"

namespace {

// The 17 settings, then the values added since (the picture shape, the
// state slot, rewind on or off and its key, the window maximised, the keys
// of fast forward, slow motion, frame advance and the input display, the two
// rates and whether the input display is shown).
enum { settingcount = 29 };
const char *const names[settingcount] = {"blitter",
                                         "sound",
                                         "samplerate",
                                         "framelimit",
                                         "x",
                                         "y",
                                         "w",
                                         "h",
                                         "coina",
                                         "coinb",
                                         "start1",
                                         "start2",
                                         "up1",
                                         "down1",
                                         "left1",
                                         "right1",
                                         "button1",
                                         "picture",
                                         "slot",
                                         "rewind",
                                         "rewindkey",
                                         "maximized",
                                         "fastforwardkey",
                                         "slowmotionkey",
                                         "frameadvancekey",
                                         "inputdisplaykey",
                                         "fastforwardrate",
                                         "slowmotionrate",
                                         "inputdisplay"};
const char *const defaults[settingcount] = {"0",   "0",   "22050", "0",   "-1", "-1", "256", "256",
                                            "112", "113", "114",   "115", "38", "40", "37",  "39",
                                            "32",  "0",   "0",     "1",   "8",  "0",  "9",   "117",
                                            "119", "121", "4",     "2",   "0"};

class settingstest : public ::testing::Test {
  protected:
    uint8_t key[9] = {};
    keycodes keys = {
        {&key[0], &key[1], &key[2], &key[3], &key[4], &key[5], &key[6], &key[7], &key[8]}};
    fakeregistry store;
    fakedesktop desk;

    void SetUp() override {
        messagelog.clear();
        // Values no default has, so a setting left untouched shows.
        settings::blitter = settings::sound = settings::framelimit = settings::picture = 9;
        settings::samplerate = settings::x = settings::y = settings::w = settings::h = 9;
        settings::slot = 9;
        settings::rewind = settings::rewindkey = 9;
        for (uint8_t &k : key)
            k = 9;
    }

    // The settings as save writes them.
    std::vector<std::string> saved() {
        savesettings(store, desk, keys);
        std::vector<std::string> values;
        for (const char *name : names)
            values.push_back(store.value(settingspath, name));
        return values;
    }

    void storevalue(const char *name, const std::string &bytes) {
        store.keys[settingspath][name] = bytes;
    }
};

TEST_F(settingstest, FirstRunGivesDefaultsAndFirstSaveWritesAll17AndThePictureShape) {
    loadsettings(store, keys);
    ASSERT_EQ(messagelog.size(), 1u);
    EXPECT_EQ(messagelog[0], "error loading settings (maybe first time ran?  congratulation!) ");

    std::vector<std::string> values = saved();
    for (int i = 0; i < settingcount; i++) {
        EXPECT_EQ(values[i], defaults[i]) << names[i];
        // The terminating NUL is part of what is stored.
        EXPECT_EQ(store.keys[settingspath][names[i]], std::string(defaults[i]) + '\0');
    }
    std::vector<std::string> sets;
    for (const std::string &call : store.calls)
        if (call.rfind("set ", 0) == 0) sets.push_back(call.substr(4, call.find('=') - 4));
    EXPECT_EQ(sets, std::vector<std::string>(names, names + settingcount));
    EXPECT_EQ(messagelog.back(), "settings saved ");
    EXPECT_EQ(store.openhandles, 0);
    EXPECT_TRUE(desk.boxes.empty());
}

TEST_F(settingstest, StoredTextIsReadWithStrtolAndCutToWidth) {
    const struct {
        const char *name;
        std::string bytes; // as stored, NUL included where given
        const char *readback;
    } cases[] = {
        {"coina", std::string("300\0", 4), "44"},
        {"x", std::string("-5\0", 3), "-5"},
        {"w", std::string("abc\0", 4), "256"},     // no window: the 1x size
        {"h", "  42xyz", "42"},                    // no NUL, trailing letters
        {"sound", std::string("999\0", 4), "231"}, // 8 bits of 999
        {"coinb", std::string("-1\0", 3), "255"},
        {"samplerate", "+11025", "11025"},
        {"y", std::string(300, '7'), "-1"},           // longer than the buffer: default
        {"start1", std::string(255, '0') + "8", "8"}, // exactly 256 bytes, no NUL
        {"framelimit", std::string("4294967297\0", 11), "1"},
    };
    storevalue("unrelated", "5");
    for (const auto &c : cases)
        storevalue(c.name, c.bytes);
    loadsettings(store, keys);
    EXPECT_EQ(messagelog.back(), "settings loaded ");
    EXPECT_EQ(store.openhandles, 0);

    std::vector<std::string> values = saved();
    for (const auto &c : cases) {
        int i = 0;
        while (std::string(names[i]) != c.name)
            i++;
        EXPECT_EQ(values[i], c.readback) << c.name;
    }
    // Not stored at all: the default.
    EXPECT_EQ(values[16], "32");
    EXPECT_EQ(settings::x, -5);
    EXPECT_EQ(key[0], 44);
}

// A stored client size that gives no usable window is the 1x size; any
// other is kept as it is, however large (the window is fitted to the screen
// at start, not here).
TEST_F(settingstest, AClientSizeOfNoWindowIsThe1xSize) {
    const struct {
        std::string bytes;
        int32_t read;
    } cases[] = {
        {std::string("0\0", 2), 256},
        {std::string("-300\0", 5), 256},
        {std::string("abc\0", 4), 256},
        {std::string("\0", 1), 256},
        {"99999999999", 256},
        {std::string("-4294967000\0", 12), 256},
        {std::string("1\0", 2), 1},
        {std::string("5000\0", 5), 5000},
        {std::string("300px\0", 6), 300},
        {std::string("2147483647\0", 11), 2147483647},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.c_str());
        storevalue("w", c.bytes);
        storevalue("h", c.bytes);
        storevalue("x", c.bytes);
        loadsettings(store, keys);
        EXPECT_EQ(settings::w, c.read);
        EXPECT_EQ(settings::h, c.read);
        // A position has no such rule.
        EXPECT_EQ(settings::x, (int32_t)strtol(c.bytes.c_str(), nullptr, 10));
    }
}

TEST_F(settingstest, SoundValuesSurviveLoadAndSave) {
    storevalue("sound", std::string("200\0", 4));
    storevalue("samplerate", std::string("-44100\0", 7));
    loadsettings(store, keys);
    std::vector<std::string> values = saved();
    EXPECT_EQ(values[1], "200");
    EXPECT_EQ(values[2], "-44100");
}

TEST_F(settingstest, WriteFailingTwiceShowsItsBoxAndTheOthersAreWritten) {
    store.failwrites["w"] = 2;
    store.failwrites["button1"] = 1; // the retry succeeds
    loadsettings(store, keys);
    std::vector<std::string> values = saved();

    ASSERT_EQ(desk.boxes.size(), 1u);
    EXPECT_EQ(desk.boxes[0].text, "error trying to write key \"w\" to registry");
    EXPECT_EQ(desk.boxes[0].caption, "error");
    EXPECT_EQ(desk.boxes[0].flags, (unsigned)mb_ok);
    for (int i = 0; i < settingcount; i++) {
        if (std::string(names[i]) == "w")
            EXPECT_FALSE(store.hasvalue(settingspath, "w"));
        else
            EXPECT_EQ(values[i], defaults[i]) << names[i];
    }
    EXPECT_EQ(messagelog.back(), "settings saved ");
    EXPECT_EQ(store.openhandles, 0);
}

TEST_F(settingstest, KeyThatCannotBeCreatedIsLoggedWithoutBox) {
    store.failcreate.insert(settingspath);
    loadsettings(store, keys);
    savesettings(store, desk, keys);
    EXPECT_EQ(messagelog.back(), "error saving settings ");
    EXPECT_TRUE(desk.boxes.empty());
    EXPECT_FALSE(store.keys.count(settingspath));
    EXPECT_EQ(store.openhandles, 0);
}

const char padspath[] = "Software\\Kelpmoor\\vemra\\pads";

TEST_F(settingstest, PadButtonsLiveInAGroupOfTheirOwn) {
    uint8_t buttons[9] = {};
    keycodes withpads = keys;
    withpads.padbuttons = buttons;

    // A file of an older vemra has no pad group: the defaults, no log line
    // besides the settings' own, and the 17 settings read the same.
    storevalue("coina", std::string("65") + '\0');
    loadsettings(store, withpads);
    EXPECT_EQ(key[0], 65);
    ASSERT_EQ(messagelog.size(), 1u);
    EXPECT_EQ(messagelog[0], "settings loaded ");
    const uint8_t defaultsbyname[9] = {pad_back,         pad_rightshoulder, pad_start,
                                       pad_leftshoulder, pad_dpup,          pad_dpdown,
                                       pad_dpleft,       pad_dpright,       pad_a};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(buttons[i], defaultsbyname[i]) << i;

    // Saved as button names in the pad group; the settings group keeps its own.
    buttons[8] = pad_y;
    buttons[1] = pad_none;
    savesettings(store, desk, withpads);
    EXPECT_EQ(store.keys[settingspath].size(), (size_t)settingcount);
    const char *const expected[9] = {"back",   "none",    "start", "leftshoulder", "dpup", "dpdown",
                                     "dpleft", "dpright", "y"};
    ASSERT_EQ(store.keys[padspath].size(), 14u);
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(store.keys[padspath][names[8 + i]], std::string(expected[i]) + '\0');
    EXPECT_EQ(store.keys[padspath]["rewind"], std::string("leftstick") + '\0');

    // Read back, with one damaged value that keeps its default and says so.
    store.keys[padspath]["start1"] = "trigger";
    memset(buttons, 0, sizeof buttons);
    messagelog.clear();
    loadsettings(store, withpads);
    EXPECT_EQ(buttons[8], pad_y);
    EXPECT_EQ(buttons[1], pad_none);
    EXPECT_EQ(buttons[2], pad_start);
    ASSERT_EQ(messagelog.size(), 2u);
    EXPECT_EQ(messagelog[0],
              "error loading pad button \"start1\": no button is called \"trigger\" ");

    // Without pad buttons to keep, the pad group is neither read nor written.
    store.keys.erase(padspath);
    savesettings(store, desk, keys);
    EXPECT_EQ(store.keys.count(padspath), 0u);
}

// A store that writes the values when the key closes may fail there: the
// save is logged as failed, never as saved.
TEST_F(settingstest, AWriteThatFailsOnCloseIsLoggedAsFailed) {
    store.failclose.insert(settingspath);
    loadsettings(store, keys);
    messagelog.clear();
    savesettings(store, desk, keys);
    EXPECT_EQ(messagelog, std::deque<std::string>{"error saving settings "});
    EXPECT_EQ(store.openhandles, 0);
}

} // namespace
