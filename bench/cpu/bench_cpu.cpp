// cpurun on two programs. The game loop is the usual mix of a game's main
// loop: zero page and absolute loads and stores, indexed and indirect modes,
// ADC, SBC and compares, shifts, INC and DEC of memory, JSR/RTS, and branches
// taken and not taken. The broad mix (broadmix.s) runs every documented
// opcode in every mode, decimal mode, page crossings, the stack, BRK and RTI;
// each of its passes ends in the same state, which the reference model of
// the CPU tests gives, and every run is checked against it. One pass of a
// program's main loop is one benchmark iteration.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "cpu/cpu6502.h"
#include "cpu/cpudebug.h"
#include "testsupport/cpumodel/broadmix.h"

namespace {

// clang-format off
const uint8_t program[] = {
    0xA2, 0xFF,       // C000 reset:   LDX #$FF
    0x9A,             // C002          TXS
    0xD8,             // C003          CLD
    0xA9, 0x00,       // C004          LDA #$00
    0x85, 0x20,       // C006          STA $20        pointer $20 = $0300
    0xA9, 0x03,       // C008          LDA #$03
    0x85, 0x21,       // C00A          STA $21
    0xA9, 0x00,       // C00C main:    LDA #$00
    0x85, 0x10,       // C00E          STA $10        16-bit checksum
    0x85, 0x11,       // C010          STA $11
    0xA8,             // C012          TAY
    0x98,             // C013 fill:    TYA            $0200,y = 2y + $12
    0x0A,             // C014          ASL A
    0x65, 0x12,       // C015          ADC $12
    0x99, 0x00, 0x02, // C017          STA $0200,Y
    0xC8,             // C01A          INY
    0xD0, 0xF6,       // C01B          BNE fill
    0xA2, 0x00,       // C01D          LDX #$00
    0xBD, 0x00, 0x02, // C01F copy:    LDA $0200,X    copy to $0300 and sum up
    0x9D, 0x00, 0x03, // C022          STA $0300,X
    0x18,             // C025          CLC
    0x65, 0x10,       // C026          ADC $10
    0x85, 0x10,       // C028          STA $10
    0x90, 0x02,       // C02A          BCC nocarry
    0xE6, 0x11,       // C02C          INC $11
    0xE8,             // C02E nocarry: INX
    0xD0, 0xEE,       // C02F          BNE copy
    0xA0, 0x10,       // C031          LDY #$10
    0x20, 0x4B, 0xC0, // C033 calls:   JSR sub
    0x88,             // C036          DEY
    0xD0, 0xFA,       // C037          BNE calls
    0xEE, 0x01, 0x04, // C039          INC $0401
    0xAD, 0x00, 0x04, // C03C          LDA $0400
    0x38,             // C03F          SEC
    0xE9, 0x01,       // C040          SBC #$01
    0x8D, 0x00, 0x04, // C042          STA $0400
    0xCD, 0x02, 0x04, // C045          CMP $0402
    0x4C, 0x0C, 0xC0, // C048          JMP main
    0xB1, 0x20,       // C04B sub:     LDA ($20),Y
    0xC9, 0x80,       // C04D          CMP #$80
    0xB0, 0x03,       // C04F          BCS high
    0x4A,             // C051          LSR A
    0x90, 0x01,       // C052          BCC store
    0x2A,             // C054 high:    ROL A
    0x91, 0x20,       // C055 store:   STA ($20),Y
    0x46, 0x13,       // C057          LSR $13
    0x26, 0x13,       // C059          ROL $13
    0xB5, 0x30,       // C05B          LDA $30,X
    0x5D, 0x00, 0x02, // C05D          EOR $0200,X
    0x95, 0x30,       // C060          STA $30,X
    0xB9, 0xF8, 0x02, // C062          LDA $02F8,Y    crosses a page from y = 8 on
    0x60,             // C065          RTS
};
// clang-format on
constexpr uint16_t mainloop = 0xC00C;

uint8_t memory[0x10000];
cpu6502 cpu;

uint8_t memread(unsigned address) { return memory[address]; }
void memwrite(unsigned address, uint8_t value) { memory[address] = value; }
void romwrite(unsigned, uint8_t) {}

struct workload {
    void (*load)();
    uint16_t main; // where a pass starts and ends
    unsigned ram;  // RAM is 0 to ram - 1, mapped with page tables
};

void loadgameloop() {
    memset(memory, 0, sizeof memory);
    memcpy(memory + 0xC000, program, sizeof program);
    memory[0xFFFC] = 0x00;
    memory[0xFFFD] = 0xC0;
}

void loadmix() { loadbroadmix(memory); }

const workload gameloop = {loadgameloop, mainloop, 0x800};
const workload broadmix = {loadmix, broadmixmain(), broadmixram};

struct pass {
    uint64_t instructions = 0;
    uint32_t cycles = 0;
};

// One pass of the main loop, one instruction at a time, to count what the
// timed runs cannot.
pass countpass(uint16_t main) {
    pass p;
    do {
        p.cycles += cpurun(1);
        p.instructions++;
    } while (cpu.pc != main);
    return p;
}

bool boot(const workload &w, bool mapped) {
    w.load();
    cpu = cpu6502{};
    cpu.opread = cpu.read = memread;
    cpu.write = memwrite;
    if (mapped) {
        for (unsigned page = 0; page < w.ram / 0x800; page++)
            cpu.oppage[page] = cpu.readpage[page] = cpu.writepage[page] = memory + page * 0x800;
        for (int page = 24; page < 32; page++) {
            cpu.oppage[page] = cpu.readpage[page] = memory + page * 0x800; // ROM
        }
        cpu.write = romwrite; // the unmapped pages never see a write in these programs
    }
    selectcpu(&cpu);
    cpureset();
    while (cpu.pc != w.main)
        if (cpurun(1) & cpustopped) return false;
    return true;
}

// The broad mix's state after a whole number of passes, against the model's;
// null when it matches.
const char *checkbroadmix(const broadmixpass &expected, uint32_t cycles) {
    const regs r = {cpu.a, cpu.x, cpu.y, cpu.s, cpu.p, cpu.pc};
    if (!(r == expected.r)) return "the broad mix ended with other registers than the model";
    if (memcmp(memory, expected.mem.data(), sizeof memory) != 0)
        return "the broad mix left other memory than the model";
    if (cpu.cycles != cycles) return "the broad mix took other cycles than the model";
    return nullptr;
}

// The debugger's checks, as a run with them pays: none; an exec breakpoint
// in the code's page that is never reached (that page's fetches then go
// through the checking handler); a write watch on a RAM byte never written
// (every fetch and that page's writes go through the checking handlers).
enum checks { nochecks, breakpoint, watchpoint };

bool neverstop(void *, uint8_t, uint16_t, uint8_t) { return false; }

cpudebug debugchecks;

void attachchecks(checks c, uint16_t main) {
    debugdetach(&cpu);
    if (c == nochecks) return;
    debugchecks = cpudebug();
    debugchecks.hook = neverstop;
    if (c == breakpoint) debugchecks.watch[(main & 0xF800) | 0x7FF] = watchexec;
    if (c == watchpoint) debugchecks.watch[0x07FF] = watchwrite;
    debugattach(&cpu, &debugchecks);
}

void runpasses(benchmark::State &state, const workload &w, bool mapped, checks c = nochecks) {
    broadmixpass expected;
    if (&w == &broadmix) {
        expected = broadmixreference();
        if (expected.error) {
            state.SkipWithError(expected.error);
            return;
        }
    }
    if (!boot(w, mapped)) {
        state.SkipWithError("the program did not reach its main loop");
        return;
    }
    attachchecks(c, w.main);
    pass first = countpass(w.main);
    pass second = countpass(w.main);
    if (first.cycles != second.cycles || first.instructions != second.instructions) {
        state.SkipWithError("the passes differ");
        return;
    }
    if (&w == &broadmix &&
        (first.cycles != expected.cycles || first.instructions != expected.instructions)) {
        state.SkipWithError("a pass of the broad mix differs from the model's");
        return;
    }
    for (auto _ : state) {
        uint32_t used = cpurun(first.cycles);
        if (used != first.cycles || cpu.pc != w.main) {
            state.SkipWithError("a pass ran off its count");
            return;
        }
    }
    if (&w == &broadmix) {
        uint32_t cycles = first.cycles * uint32_t(state.iterations() + 2);
        if (const char *error = checkbroadmix(expected, cycles)) {
            state.SkipWithError(error);
            return;
        }
    }
    state.counters["instructions"] = benchmark::Counter(
        double(first.instructions) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["cycles"] = benchmark::Counter(double(first.cycles) * double(state.iterations()),
                                                  benchmark::Counter::kIsRate);
    state.counters["perpass"] = double(first.instructions);
    attachchecks(nochecks, w.main);
}

void cpurun_pagetables(benchmark::State &state) { runpasses(state, gameloop, true); }
void cpurun_handlers(benchmark::State &state) { runpasses(state, gameloop, false); }
void broadmix_pagetables(benchmark::State &state) { runpasses(state, broadmix, true); }
void broadmix_handlers(benchmark::State &state) { runpasses(state, broadmix, false); }
void checked_breakpoint_pagetables(benchmark::State &state) {
    runpasses(state, gameloop, true, breakpoint);
}
void checked_watchpoint_pagetables(benchmark::State &state) {
    runpasses(state, gameloop, true, watchpoint);
}
void checked_breakpoint_broadmix(benchmark::State &state) {
    runpasses(state, broadmix, true, breakpoint);
}
void checked_watchpoint_broadmix(benchmark::State &state) {
    runpasses(state, broadmix, true, watchpoint);
}

} // namespace

BENCHMARK(cpurun_pagetables);
BENCHMARK(cpurun_handlers);
BENCHMARK(broadmix_pagetables);
BENCHMARK(broadmix_handlers);
BENCHMARK(checked_breakpoint_pagetables);
BENCHMARK(checked_watchpoint_pagetables);
BENCHMARK(checked_breakpoint_broadmix);
BENCHMARK(checked_watchpoint_broadmix);

// "bench_cpu --passes=N [broadmix] pagetables|handlers" runs exactly N passes
// and no benchmark, so that valgrind --tool=callgrind counts a repeatable
// number of host instructions per emulated one.
int main(int argc, char **argv) {
    bool mix = argc == 4 && strcmp(argv[2], "broadmix") == 0;
    if ((argc == 3 || mix) && strncmp(argv[1], "--passes=", 9) == 0) {
        long passes = strtol(argv[1] + 9, nullptr, 10);
        const workload &w = mix ? broadmix : gameloop;
        broadmixpass expected;
        if (mix && (expected = broadmixreference()).error) {
            fprintf(stderr, "bench_cpu: %s\n", expected.error);
            return 1;
        }
        if (!boot(w, strcmp(argv[argc - 1], "pagetables") == 0)) return 1;
        pass one = countpass(w.main);
        for (long i = 0; i < passes; i++)
            if (cpurun(one.cycles) != one.cycles || cpu.pc != w.main) return 1;
        if (mix) {
            const char *error = checkbroadmix(expected, one.cycles * uint32_t(passes + 1));
            if (error) {
                fprintf(stderr, "bench_cpu: %s\n", error);
                return 1;
            }
        }
        printf("passes=%ld instructions=%llu\n", passes,
               (unsigned long long)(passes * one.instructions));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
