// reliability-saver: saves the settings and the DIP switches of all three
// sets through the real registry store (qtregistry over QSettings), as the
// program does at its end, with two value sets in turn.
//
//     reliability-saver once A|B   one save of that set, then exit
//     reliability-saver loop A|B   "ready" on stdout, then saves that set,
//                                  the other, that set, ... until it is killed
//
// The file is $XDG_CONFIG_HOME/Kelpmoor/vemra.conf.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "platform/qt/qtregistry.h"
#include "tests/reliability/valuesets.h"
#include "testsupport/settingsfile.h"

int main(int argc, char **argv) {
    QCoreApplication qt(argc, argv);
    qtregistry store;
    if (argc == 3 && std::strcmp(argv[1], "once") == 0) {
        const loadedstate &set = argv[2][0] == 'B' ? valuesetb() : valueseta();
        return saveall(store, set) == 0 ? 0 : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], "loop") == 0) {
        bool bfirst = argv[2][0] == 'B';
        // Qt finds its paths on the first use of the store: do that before
        // "ready", so that the kills fall among the saves.
        regkey *key = nullptr;
        if (store.openkey("Software\\Kelpmoor\\vemra\\settings", &key) == 0) key->close();
        std::puts("ready");
        std::fflush(stdout);
        for (unsigned long n = 0;; n++)
            saveall(store, (n % 2 == 0) == bfirst ? valuesetb() : valueseta());
    }
    std::fprintf(stderr, "usage: reliability-saver once|loop A|B\n");
    return 2;
}
