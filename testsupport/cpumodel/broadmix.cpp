/*
 * Places a 6502 program in a 64 KiB memory and runs it on the reference model, a pass ending when
 * pc is back at the reset vector's target. Two passes are run and compared, and the second's state
 * and cost are returned. On failure only error is filled in.
 */
#include "testsupport/cpumodel/broadmix.h"

#include <cstring>

namespace {

const uint8_t image[0x10000 - broadmixrom] = {
#include "broadmix.inc"
};

} // namespace

void loadbroadmix(uint8_t *memory) {
    memset(memory, 0, 0x10000);
    memcpy(memory + broadmixrom, image, sizeof image);
}

uint16_t broadmixmain() { return image[0xFFFC - broadmixrom] | image[0xFFFD - broadmixrom] << 8; }

broadmixpass broadmixreference() {
    broadmixpass pass;
    referencemachine model;
    loadbroadmix(model.mem.data());
    model.reset();
    const uint16_t main = broadmixmain();
    // A pass is far shorter than this; more means the program never gets back.
    const uint64_t limit = 1000000;
    regs ends[2];
    std::vector<uint8_t> memories[2];
    uint64_t counts[2] = {0, 0};
    uint64_t cycles[2] = {0, 0};
    for (int n = 0; n < 2; n++) {
        uint64_t startcycles = model.cycles;
        // The step comes before the test because pc already equals main when a pass starts.
        do {
            if (!model.step()) {
                pass.error = "the broad mix reached an unimplemented opcode on the reference";
                return pass;
            }
            if (++counts[n] > limit) {
                pass.error = "a pass of the broad mix does not end on the reference";
                return pass;
            }
        } while (model.r.pc != main);
        ends[n] = model.r;
        memories[n] = model.mem;
        cycles[n] = model.cycles - startcycles;
    }
    // Equal registers and memory are not enough: a pass whose length varied would give no single
    // cost to report.
    if (!(ends[0] == ends[1]) || memories[0] != memories[1] || counts[0] != counts[1] ||
        cycles[0] != cycles[1]) {
        pass.error = "two passes of the broad mix end in different states on the reference";
        return pass;
    }
    pass.mem = memories[1];
    pass.r = ends[1];
    pass.cycles = uint32_t(cycles[1]);
    pass.instructions = counts[1];
    return pass;
}
