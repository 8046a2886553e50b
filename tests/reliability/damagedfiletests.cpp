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

#include "fuzz/support.h"
#include "platform/qt/qtregistry.h"

namespace {

const char settingspath[] = "Software\\Kelpmoor\\vemra\\settings";

// An unclosed section header: QSettings parses on but marks the file
// damaged. Kept from the fuzz target "settings" (fuzz/regressions/settings).
const char damaged[] = "; comment\n# another\n[settings\nw=5\n=7\n[]\nh\n[dips]\nbtime_dip1 = 9 \n";

std::string writeconfig(const std::string &text) {
    const char *base = getenv("XDG_CONFIG_HOME");
    std::string dir = std::string(base ? base : ".") + "/Kelpmoor";
    mkdir(base, 0700);
    mkdir(dir.c_str(), 0700);
    writefile(dir + "/vemra.conf", text);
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

// Disabled until the store reads a damaged file the same way every time
// (platform/qt/qtregistry.cpp: openkey and queryvalue take status() of a
// fresh QSettings, which is NoError once the file is cached).
TEST(damagedfile, DISABLED_ReadsTheSameEveryTime) {
    ASSERT_FALSE(writeconfig(damaged).empty());
    qtregistry store;
    std::string first = readw(store), second = readw(store), third = readw(store);
    EXPECT_EQ(first, second);
    EXPECT_EQ(second, third);
}

} // namespace
