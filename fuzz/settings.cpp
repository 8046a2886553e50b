// The settings and DIP stores reading an arbitrary configuration file through
// the real store. A damaged file reads as missing values and never crashes;
// the same bytes read afresh twice give the same values. (Each load starts
// from a file QSettings has not seen: whether a load that finds the file
// already parsed reads the same is another matter, kept as a regression test
// in tests/reliability.)
#include "platform/qt/qtregistry.h"
#include "testsupport/check.h"
#include "testsupport/settingsfile.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    settingsinit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    qtregistry store;
    writeconf(data, size);
    loadedstate first = loadall(store);
    writeconf(data, size);
    loadedstate second = loadall(store);
    fuzzcheck(first == second, "two loads differ:\n  %s\n  %s", first.describe().c_str(),
              second.describe().c_str());
    return 0;
}
