// What the host keeps for itself in the application object: fields that no
// front end reads or writes. Front ends see only the record's name (through
// CVemraApp::m_host); host/, debug/ and the tests include this header, and
// the include test keeps it from the front ends.
#pragma once

#include <cstdint>

struct hostinternal {
    // The command-line words: entry 0 the program file's full path, then
    // the words of the command line; unused entries are null.
    int m_argc = 0;
    char *m_argv[64] = {};
    bool m_fading = false; // stopped with colours still to fade
    // After a state's load: the player's DIP switches as they were, and the
    // state's, which are the board's for the session but not stored.
    bool m_statedips = false;
    uint8_t m_playerdips[2] = {}, m_statebanks[2] = {};
    // A slice the debugger's checks cut: the CPU (0 main, 1 sound) and the
    // cycles it had used of it; the next runtostop gives it the rest.
    uint8_t m_slicecpu = 0;
    uint32_t m_sliceused = 0;
    // The speeds' pacing: runframe paces a frame to m_frameperiod ticks when
    // it is above 0, not at all below 0, and as framelimit says at 0; with
    // m_skipframe it draws the picture into the host's buffer without
    // showing it.
    int64_t m_frameperiod = 0;
    bool m_skipframe = false;
};
