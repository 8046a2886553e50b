#include "machine.h"

#include <cstdlib>
#include <cstring>

int fakemachine::strayaccesses = 0;

namespace {

uint8_t readfrom(uint8_t *mem, unsigned address) {
    if (!mem) {
        fakemachine::strayaccesses++;
        return 0;
    }
    return mem[address & 0xFFFF];
}

void writeto(uint8_t *mem, unsigned address, uint8_t value) {
    if (!mem) {
        fakemachine::strayaccesses++;
        return;
    }
    mem[address & 0xFFFF] = value;
}

uint8_t mainread(unsigned address) { return readfrom(mainmem, address); }
void mainwrite(unsigned address, uint8_t value) { writeto(mainmem, address, value); }
uint8_t soundread(unsigned address) { return readfrom(soundmem, address); }
void soundwrite(unsigned address, uint8_t value) { writeto(soundmem, address, value); }

void wire(cpu6502 &cpu, readhandler read, writehandler write) {
    cpu = cpu6502{};
    cpu.opread = cpu.read = read;
    cpu.write = write;
}

void freeregions() {
    for (uint8_t **region : {&mainmem, &soundmem, &opcodemem, &gfxrom, &bgtiles, &bgmap}) {
        free(*region);
        *region = nullptr;
    }
}

} // namespace

void fakemachine::fresh() {
    strayaccesses = 0;
    wire(maincpu, mainread, mainwrite);
    wire(soundcpu, soundread, soundwrite);
    load(setnamed("btime"));
    port3 = 0x80;
}

void fakemachine::close() {
    freeregions();
    emuloaded = false;
}

void fakemachine::load(const romset *set) {
    // The old regions stay allocated until the new ones exist, so that the new
    // ones lie elsewhere, as they may after any real reload.
    uint8_t *old[3] = {mainmem, soundmem, opcodemem};
    mainmem = (uint8_t *)calloc(mainmemsize, 1);
    soundmem = (uint8_t *)calloc(soundmemsize, 1);
    opcodemem = (uint8_t *)calloc(opcodememsize, 1);
    for (uint8_t *region : old)
        free(region);
    currentromset = set;
    emuloaded = true;
}

void fakemachine::poke(uint8_t *mem, uint16_t address, std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes)
        mem[address++] = b;
}

void fakemachine::vector(uint8_t *mem, uint16_t address, uint16_t target) {
    mem[address] = target & 0xFF;
    mem[(uint16_t)(address + 1)] = target >> 8;
}

void fakemachine::longloop() {
    poke(mainmem, 0xC000,
         {
             0xA9, 0x20,       // C000 lda #$20
             0x85, 0x11,       // C002 sta $11
             0xA9, 0x40,       // C004 lda #$40
             0x85, 0x10,       // C006 sta $10
             0xA0, 0x00,       // C008 ldy #0
             0xA2, 0x00,       // C00A ldx #0
             0xCA,             // C00C dex
             0xD0, 0xFD,       // C00D bne C00C
             0x88,             // C00F dey
             0xD0, 0xF8,       // C010 bne C00A
             0xC6, 0x10,       // C012 dec $10
             0xD0, 0xF2,       // C014 bne C008
             0xC6, 0x11,       // C016 dec $11
             0xD0, 0xEA,       // C018 bne C004
             0x4C, 0x00, 0xC1, // C01A jmp C100
         });
    vector(mainmem, 0xFFFC, 0xC000);
    selectcpu(&maincpu);
    cpureset();
}
