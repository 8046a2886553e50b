/*
 * Passes the process's arguments to runheadless and returns its exit code.
 */
#include "headless/headless.h"

int main(int argc, char **argv) { return runheadless(argc, argv); }
