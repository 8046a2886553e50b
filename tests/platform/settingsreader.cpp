// A second process for the settings tests: loads the settings from the Qt
// store ($XDG_CONFIG_HOME/Kelpmoor/vemra.conf) and prints each as name=value.
#include <QCoreApplication>
#include <cstdint>
#include <cstdio>

#include "host/settings.h"
#include "platform/desktop.h"
#include "platform/qt/qtregistry.h"

// Key codes come back through pointers into a local array, the other values through the settings
// globals, so loadsettings must run before the first printf. The exit status is 0 whatever values
// were loaded, so a caller has to judge by the printed lines.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Links platformmessagebox in: the games library behind the host imports it.
    setplatformdesktop(nullptr);
    // Zeroed so that a code loadsettings leaves unwritten prints as 0, not as stack garbage.
    uint8_t codes[9] = {};
    keycodes keys = {{&codes[0], &codes[1], &codes[2], &codes[3], &codes[4], &codes[5], &codes[6],
                      &codes[7], &codes[8]}};
    qtregistry store;
    loadsettings(store, keys);
    // printf converts nothing to suit its format, so the cast makes the argument the int that %d
    // reads.
    printf("blitter=%d\nsound=%d\nsamplerate=%d\nframelimit=%d\n", settings::blitter,
           settings::sound, (int)settings::samplerate, settings::framelimit);
    printf("x=%d\ny=%d\nw=%d\nh=%d\n", (int)settings::x, (int)settings::y, (int)settings::w,
           (int)settings::h);
    // Same order as the pointers in keys: names[4], "up1", labels codes[4].
    const char *names[9] = {"coina", "coinb", "start1", "start2", "up1",
                            "down1", "left1", "right1", "button1"};
    for (int i = 0; i < 9; i++)
        printf("%s=%d\n", names[i], codes[i]);
    printf("picture=%d\n", settings::picture);
    printf("slot=%d\n", (int)settings::slot);
    printf("rewind=%d\n", settings::rewind);
    printf("rewindkey=%d\n", settings::rewindkey);
    printf("maximized=%d\n", settings::maximized);
    printf("fastforwardkey=%d\nslowmotionkey=%d\nframeadvancekey=%d\ninputdisplaykey=%d\n",
           settings::fastforwardkey, settings::slowmotionkey, settings::frameadvancekey,
           settings::inputdisplaykey);
    printf("fastforwardrate=%d\nslowmotionrate=%d\ninputdisplay=%d\n", settings::fastforwardrate,
           settings::slowmotionrate, settings::inputdisplay);
    return 0;
}
