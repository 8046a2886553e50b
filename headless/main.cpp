#include <csignal>

#include "headless/headless.h"

int main(int argc, char **argv) {
    // An output into a FIFO whose reader went away fails with its reason
    // ("Broken pipe") instead of ending the program unasked.
    signal(SIGPIPE, SIG_IGN);
    return runheadless(argc, argv);
}
