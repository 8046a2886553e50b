// One machine on the test romset for the state target and its seeds: the
// session over a quiet desktop, a fake registry and a memory blitter,
// loading the set asked for from VEMRA_ROMS (the built test romset), or,
// where that is not set, from archives of made-up images in the scratch
// folder.
#pragma once

#include <memory>
#include <string>

#include "host/vemra.h"
#include "platform/fake/fakeplatform.h"
#include "testsupport/support.h"

class statemachine {
  public:
    statemachine();
    ~statemachine();
    // The set loaded and started (nothing done when it already is); false
    // when it cannot be.
    bool load(const char *set);
    // Frames with the keys of bits (keycodes order) held in each, until
    // emulation stops.
    void run(unsigned frames, unsigned bits);

    quietdesktop desk;
    fakeregistry store;
    std::unique_ptr<CVemraApp> app;
    std::string roms;
};
