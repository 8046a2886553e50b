// reliability-saver: saves the settings and the DIP switches of all three
// sets through the real registry store (qtregistry over QSettings), as the
// program does at its end, with two value sets in turn.
//
//     reliability-saver once A|B   one save of that set, then exit
//     reliability-saver loop       "ready" on stdout, then saves B, A, B, ...
//                                  until it is killed
//
// The file is $XDG_CONFIG_HOME/Kelpmoor/vemra.conf.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "fuzz/settingsfile.h"
#include "platform/qt/qtregistry.h"
#include "tests/reliability/valuesets.h"

int main(int argc, char **argv) {
    QCoreApplication qt(argc, argv);
    qtregistry store;
    if (argc == 3 && std::strcmp(argv[1], "once") == 0) {
        const loadedstate &set = argv[2][0] == 'B' ? valuesetb() : valueseta();
        return saveall(store, set) == 0 ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "loop") == 0) {
        std::puts("ready");
        std::fflush(stdout);
        for (unsigned long n = 0;; n++)
            saveall(store, n % 2 == 0 ? valuesetb() : valueseta());
    }
    std::fprintf(stderr, "usage: reliability-saver once A|B | loop\n");
    return 2;
}
