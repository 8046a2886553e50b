// A property a fuzz target checks: when it fails the input is a finding, so
// say what broke and abort, which libFuzzer and the replay runner both catch.
#pragma once

#include <cstdio>
#include <cstdlib>

#define fuzzcheck(condition, ...)                                                                  \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: property broken: %s: ", __FILE__, __LINE__, #condition);  \
            std::fprintf(stderr, __VA_ARGS__);                                                     \
            std::fputc('\n', stderr);                                                              \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
