// A damaged configuration file read through the real store (qtregistry over
// QSettings). QSettings reports a damaged file (FormatError) only to the
// object that parses it; objects made later for the same unchanged file get
// the cached parse and NoError. The store asks each new object for its
// status, so one file reads two ways: the first open of a key finds it
// damaged (values missing), later opens find the values.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "host/settings.h"
#include "platform/fake/fakeplatform.h"
#include "platform/qt/qtregistry.h"
#include "testsupport/support.h"

#include <QSettings>

namespace {

const char settingspath[] = "Software\\Kelpmoor\\vemra\\settings";

// An unclosed section header: QSettings parses on but marks the file
// damaged. Kept from the fuzz target "settings" (fuzz/regressions/settings).
const char damaged[] = "; comment\n# another\n[settings\nw=5\n=7\n[]\nh\n[dips]\nbtime_dip1 = 9 \n";

// The case's own configuration home. QSettings keeps the folder it found
// first, so a later case in the same process names its own.
std::string writeconfig(const std::string &text) {
    const char *base = getenv("XDG_CONFIG_HOME");
    if (!base) return "";
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromUtf8(base));
    std::string dir = std::string(base) + "/Kelpmoor";
    mkdir(base, 0700);
    mkdir(dir.c_str(), 0700);
    if (!writefile(dir + "/vemra.conf", text)) return "";
    return dir + "/vemra.conf";
}

// The value w as loadsettings would get it: open the key, query, close.
std::string readw(registry &store) {
    regkey *key = nullptr;
    if (store.openkey(settingspath, &key) != 0) return "(no key)";
    char data[256];
    unsigned long size = sizeof data;
    std::string w = key->queryvalue("w", data, &size) == 0 ? data : "(no value)";
    key->close();
    return w;
}

// Qt reports the damage only to the first QSettings that parses the file;
// the store must read it as damaged every time all the same.
TEST(damagedfile, ReadsTheSameEveryTime) {
    ASSERT_FALSE(writeconfig(damaged).empty());
    qtregistry store;
    std::string first = readw(store), second = readw(store), third = readw(store);
    EXPECT_EQ(first, "(no key)");
    EXPECT_EQ(first, second);
    EXPECT_EQ(second, third);
}

// Saving over the damaged file writes every value and reads back whole: the
// program's end repairs the file rather than failing on it.
TEST(damagedfile, SaveOverItKeepsEveryValue) {
    ASSERT_FALSE(writeconfig(damaged).empty());
    qtregistry store;
    fakedesktop desk;
    uint8_t keys[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    keycodes codes{
        {&keys[0], &keys[1], &keys[2], &keys[3], &keys[4], &keys[5], &keys[6], &keys[7], &keys[8]}};
    loadsettings(store, codes);
    settings::w = 640;
    settings::h = 480;
    savesettings(store, desk, codes);
    EXPECT_TRUE(desk.boxes.empty()) << desk.boxes.front().text;

    settings::w = settings::h = 0;
    for (uint8_t &k : keys)
        k = 0;
    loadsettings(store, codes);
    EXPECT_EQ(settings::w, 640);
    EXPECT_EQ(settings::h, 480);
    EXPECT_EQ(readw(store), "640");
    // The file names no key, so the first load gave the defaults, and the
    // save wrote them.
    const uint8_t defaults[9] = {0x70, 0x71, 0x72, 0x73, 0x26, 0x28, 0x25, 0x27, 0x20};
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(keys[i], defaults[i]) << "key " << i;
}

} // namespace
