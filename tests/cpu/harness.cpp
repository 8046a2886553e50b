/*
 * Ties a test machine to the CPU core, so that the core's accesses reach the machine's memory and,
 * through the handlers, its log. The handlers get no machine argument and find it through one
 * shared pointer, which attach sets along with the core's selected CPU. So attach must come before
 * any run, and the machine attached last gets the traffic.
 */
#include "tests/cpu/harness.h"

#include <cstdio>
#include <cstring>

namespace {

// Not owned; the machine must outlive every run made on it.
testmachine *attached;

// The entry is logged before the hook runs, so the hook can already see it.
void logaccess(char kind, unsigned address, uint8_t value) {
    attached->log.push_back({kind, uint16_t(address), value});
    if (attached->onaccess) attached->onaccess();
}

} // namespace

std::ostream &operator<<(std::ostream &out, const busaccess &access) {
    char text[32];
    snprintf(text, sizeof text, "%c %04x %02x", access.kind, access.address, access.value);
    return out << text;
}

std::ostream &operator<<(std::ostream &out, const regs &r) {
    char text[64];
    snprintf(text, sizeof text, "a=%02x x=%02x y=%02x s=%02x p=%02x pc=%04x", r.a, r.x, r.y, r.s,
             r.p, r.pc);
    return out << text;
}

uint8_t testopread(unsigned address) {
    // at() throws beyond 0xFFFF, which exposes an address the core failed to wrap.
    uint8_t value = attached->mem.at(address);
    logaccess('o', address, value);
    return value;
}

uint8_t testread(unsigned address) {
    uint8_t value = attached->mem.at(address);
    logaccess('r', address, value);
    return value;
}

void testwrite(unsigned address, uint8_t value) {
    attached->mem.at(address) = value;
    logaccess('w', address, value);
}

void attach(testmachine &machine, bool mapped) {
    attached = &machine;
    machine.cpu.opread = testopread;
    machine.cpu.read = testread;
    machine.cpu.write = testwrite;
    // 32 pages of 0x800 bytes make 64 KiB; a null entry sends the access to the handler.
    for (int page = 0; page < 32; page++) {
        uint8_t *base = mapped ? machine.mem.data() + page * 0x800 : nullptr;
        machine.cpu.oppage[page] = machine.cpu.readpage[page] = machine.cpu.writepage[page] = base;
    }
    selectcpu(&machine.cpu);
}

regs getregs(const cpu6502 &cpu) { return {cpu.a, cpu.x, cpu.y, cpu.s, cpu.p, cpu.pc}; }

void setregs(cpu6502 &cpu, const regs &r) {
    cpu.a = r.a;
    cpu.x = r.x;
    cpu.y = r.y;
    cpu.s = r.s;
    cpu.p = r.p;
    cpu.pc = r.pc;
}

void poke(std::vector<uint8_t> &mem, uint16_t address, std::initializer_list<uint8_t> bytes) {
    // The 16-bit address wraps by itself from 0xFFFF to 0x0000.
    for (uint8_t b : bytes)
        mem[address++] = b;
}

std::string pathname(const ::testing::TestParamInfo<bool> &info) {
    return info.param ? "mapped" : "handlers";
}
