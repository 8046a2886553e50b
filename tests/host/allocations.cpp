// Replaces operator new for the whole test program, so a test can count the
// heap allocations of the code it runs.
#include <cstdlib>
#include <new>

#include "hostfixtures.h"

bool countallocations = false;
long allocations = 0;

void *operator new(size_t size) {
    if (countallocations) allocations++;
    void *p = std::malloc(size ? size : 1);
    if (!p) std::abort();
    return p;
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, size_t) noexcept { std::free(p); }
