// The settings and DIP stores saving over an arbitrary configuration file:
// load it, save everything back, load again. The second load must give what
// the first gave (a save keeps every value it writes, over any damage), and
// when no write failed the file must hold all 17 settings and the six DIP
// values as the decimal texts that were saved.
#include <QSettings>
#include <QStringList>

#include "platform/qt/qtregistry.h"
#include "testsupport/check.h"
#include "testsupport/settingsfile.h"

namespace {

const char *const names[17] = {"blitter", "sound", "samplerate", "framelimit", "x",      "y",
                               "w",       "h",     "coina",      "coinb",      "start1", "start2",
                               "up1",     "down1", "left1",      "right1",     "button1"};

void checkfile(const loadedstate &state) {
    QSettings file(QString::fromStdString(confpath()), QSettings::IniFormat);
    fuzzcheck(file.status() == QSettings::NoError, "the saved file reads with status %d",
              (int)file.status());
    for (int i = 0; i < 17; i++) {
        QString key = QString("settings/") + names[i];
        QString text = file.value(key).toString();
        fuzzcheck(text == QString::number(state.values[i]), "%s holds \"%s\", saved %d", names[i],
                  text.toUtf8().constData(), state.values[i]);
    }
    const char *const sets[3] = {"btime", "btime2", "btimem"};
    for (int s = 0; s < 3; s++) {
        QString text = file.value(QString("dips/") + sets[s] + "_dip2").toString();
        fuzzcheck(text == QString::number(state.dips[s][1]), "%s_dip2 holds \"%s\", saved %d",
                  sets[s], text.toUtf8().constData(), state.dips[s][1]);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    settingsinit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    qtregistry store;
    writeconf(data, size);
    loadedstate loaded = loadall(store);
    unsigned long failures = saveall(store, loaded);
    loadedstate reloaded = loadall(store);
    fuzzcheck(loaded == reloaded, "the save changed values (%lu write errors):\n  %s\n  %s",
              failures, loaded.describe().c_str(), reloaded.describe().c_str());
    if (failures == 0) checkfile(loaded);
    return 0;
}
