// Rewind: the machine's state after every frame, kept for the last minute
// so that a held key runs the game backwards a frame at a time. The newest
// state is kept whole; each older one only as its difference from the next
// (the two XORed, runs of zeros counted), so that a step back is one pass
// over the newest state, and the oldest difference can go at any time.
//
//     history.record(state);          // after every frame played
//     history.stepback(&state);       // the frame before, false at the oldest
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "host/vemra.h"

class rewindhistory {
  public:
    // At most frames steps back, in at most bytes of memory.
    explicit rewindhistory(size_t frames = 60 * framerate, size_t bytes = 64u << 20)
        : m_framelimit(frames), m_bytelimit(bytes) {}

    void clear();
    // A state of the same size as the last one, or the first after clear.
    void record(const std::vector<uint8_t> &state);
    // Puts the state before the newest into *state and makes it the newest;
    // false when there is none.
    bool stepback(std::vector<uint8_t> *state);

    size_t frames() const { return m_diffs.size(); }
    // The newest state; empty before the first record.
    const std::vector<uint8_t> &newest() const { return m_newest; }
    // The memory the history holds: the newest state and every difference.
    size_t bytes() const { return m_bytes + m_newest.capacity(); }

  private:
    void dropoldest();

    size_t m_framelimit, m_bytelimit;
    std::vector<uint8_t> m_newest;
    std::deque<std::vector<uint8_t>> m_diffs;  // oldest first
    std::vector<std::vector<uint8_t>> m_spare; // dropped buffers, reused
    size_t m_bytes = 0;
};

// The frame scheduler's share, after each frame played and when the rewind
// key is held: whether a step back was taken (the machine is then at the
// frame before, its picture shown). Does nothing while rewind is off.
void rewindrecord(CVemraApp &app);
bool rewindstep(CVemraApp &app);
// Forgets every frame kept (a new set, or rewind turned off).
void rewindclear(CVemraApp &app);

// The debugger's step back. Inside a frame (or moved on from its start by
// steps) the machine goes back to the start of that frame, at the start of
// one to the start of the frame before: both CPUs, the memory, the picture.
// A recording or a playback ends. False, with nothing changed, when the
// history holds no such frame.
bool rewindframeback(CVemraApp &app);
// The machine was put back to frame: the frames kept after it are of a
// future that did not come, and go.
void rewindforgetafter(CVemraApp &app, uint32_t frame);
// How many frames back the history reaches.
size_t rewindframesheld(CVemraApp &app);
