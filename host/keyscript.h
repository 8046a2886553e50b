// Key scripts: which of the nine inputs are held in which frames, as text
// such as "coina@60,start1@120-125,right1@200-260". vemra-headless reads
// them with -keys; recordings are written in the same form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The nine inputs by their setting names, in the order of keycodes; input i
// is bit i of an input mask.
enum : int { inputcount = 9 };
extern const char *const inputnames[inputcount];

// Frames are the machine's own frame numbers (0 is the first frame after a
// reset); an input held in frame F is down when frame F samples the keys
// after line 240.
struct keyrange {
    int input;
    uint32_t first, last; // inclusive
};
struct keyscript {
    std::vector<keyrange> ranges;
};

// Parses "coina@60,start1@120-125,right1@200-260" (items separated by
// commas, blanks around them allowed; the empty text holds nothing).
// Returns 0, or 1 with *error saying what is wrong; *script is then empty.
int parsekeyscript(const char *text, keyscript *script, std::string *error);
// A frame number: decimal digits only, at most 4294967295.
bool framenumber(const std::string &text, uint32_t *value);
// The script of a file's text, as a recording holds it: lines whose first
// non-blank character is '#' are comments, the other lines are scripts
// joined as one.
std::string scriptoffile(const std::string &text);
// The pad form a recording holds in its lines that begin "# pad ", joined.
std::string padscriptoffile(const std::string &text);
bool inputheld(const keyscript &script, int input, uint32_t frame);

// A pad script has the same form with SDL's game-controller names: the
// fifteen buttons of padscriptnames (every button a pad input can be bound
// to) and the left stick pushed fully one way (leftx-, leftx+, lefty-,
// lefty+). Its inputs index padscriptnames: twelve buttons, the stick's
// four, then guide, leftstick and rightstick.
enum : int { padscriptcount = 19 };
extern const char *const padscriptnames[padscriptcount];
int parsepadscript(const char *text, keyscript *script, std::string *error);
// The inputs held in frame as a mask.
unsigned heldmask(const keyscript &script, uint32_t frame);

// The inputs held frame by frame, for a playback: frames asked in order
// cost what changes between them, not the script's length (a frame before
// the last one asked starts again from the top).
class keyscriptcursor {
  public:
    keyscriptcursor() = default;
    explicit keyscriptcursor(const keyscript &script);
    unsigned mask(uint32_t frame);

  private:
    std::vector<keyrange> m_sorted, m_active;
    size_t m_next = 0;
    uint32_t m_frame = 0;
    unsigned m_mask = 0;
    bool m_started = false;
};

// The script a file's text holds, as -keys @FILE and -pad @FILE and a
// playback read it: the key form (scriptoffile), or with pad the pad form,
// which needs a "# pad" line. CRLF line ends read as LF. Returns 0, or 1
// with *why ("holds a NUL byte", "has no \"# pad\" line"), which follows the
// file's name.
int scriptfromfile(const std::string &text, bool pad, std::string *script, std::string *why);

// Builds a script frame by frame from input masks, as few ranges as the
// holds allow.
class keyscriptwriter {
  public:
    void add(uint32_t frame, unsigned mask);
    // The ranges so far; holds still open end at the last frame added.
    keyscript script() const;

  private:
    keyscript m_done;
    bool m_open[inputcount] = {};
    uint32_t m_from[inputcount] = {};
    uint32_t m_last = 0;
    bool m_any = false;
};

// The script's text, items separated by commas; a pad script's inputs
// index padscriptnames.
std::string formatkeyscript(const keyscript &script);
std::string formatpadscript(const keyscript &script);
