// What the machine shows and what it was given, kept in files: screenshots
// (PNG of the picture upright and unscaled) and recordings of the inputs of
// every frame in the key-script form, replayed in the window or by
// vemra-headless -keys @FILE, or -pad @FILE with the pad form of the
// buttons the inputs had (after -loadstate FILE.state when the recording
// began from a state).
//
// A recording's file:
//     # vemra recording of btime from a hard reset
//     # first=0 frames=1235 crc=1A2B3C4D
//     # buttons coina=back,coinb=rightshoulder,...,button1=a
//     # pad back@60,start@120-125,dpright@200-260
//     coina@60,start1@120-125,right1@200-260
// where crc is the CRC-32 of the last recorded frame's buffer, as
// vemra-headless prints it, and buttons the pad button of each input while
// it was made, which -pad @FILE applies. From a state the first line reads
// "... from the state NAME.state", that state lying beside the recording.
// The file is written again every second while the recording runs, so that
// a killed run leaves a recording as far as it got.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/keyscript.h"
#include "host/vemra.h"

// An 8-bit RGB PNG of pixels (0x00RRGGBB, row-major); empty if zlib fails.
std::vector<uint8_t> encodepng(int width, int height, const uint32_t *pixels);

// The last frame shown, upright (256 rows of 256 pixels, 0x00RRGGBB) in the
// colours the board last set; false when no frame has been shown.
bool screenpicture(const CVemraApp &app, std::vector<uint32_t> *pixels);
// "SET-YYYYMMDD-HHMMSS.png" of the local time t.
std::string screenshotname(const char *set, long long t);
// Writes the screenshot into the pictures folder and logs where; a box says
// why it failed. Returns 0 on success.
int savescreenshot(CVemraApp &app);

// The CRC-32 of the last frame shown (of 0 bytes when none was).
uint32_t shownframecrc(const CVemraApp &app);

struct inputrecorder {
    std::string path;
    std::string statename; // empty: from a hard reset
    uint32_t first = 0, frames = 0;
    keyscriptwriter script;
    uint32_t unwritten = 0; // frames since the file was last written
    int64_t writtenat = 0;  // and when (the desktop's counter)
};

struct inputplayer {
    std::string path;
    keyscriptcursor script;
    uint32_t end = 0; // the frame after the last one recorded
    uint32_t crc = 0; // what the last frame recorded showed
};

// Starts recording into path: after a hard reset, or from the machine as it
// is with a state saved at path + ".state". Returns 0, or 1 after a box.
int startrecording(CVemraApp &app, const std::string &path, bool fromreset);
// Writes the recording (temporary file, renamed) and ends it; nothing to do
// when none runs. The note says "recording stopped: NAME", or with why
// (what ended it: "rewind", "load", ...) "recording ended by WHY: NAME".
// Returns 0, or 1 after a box.
int stoprecording(CVemraApp &app, const char *why = nullptr);
// Hard reset or the recording's state, then its inputs in place of the
// keys until its last frame, when the log compares the CRCs. Returns 0, or
// 1 after a box with the machine as it was.
int playrecording(CVemraApp &app, const std::string &path);
// Ends a playback early; the keys count again.
void stopplaying(CVemraApp &app);
// The "stop playback" command: the same, said in the log and on the picture.
void stopplaybackcommand(CVemraApp &app);

// The scheduler's share, in each frame's key sample: the inputs held (from
// the recording being played, else the keys), recorded if a recording runs.
unsigned frameinputs(CVemraApp &app, unsigned keys);
// At the end of every frame: a recording that runs is written again after
// each second's frames (57) or each second, whichever comes first, but at
// most five times a second (an unpaced run).
void recordingprogress(CVemraApp &app);

// Parses a recording's text: its script, its first frame, the frame count,
// the CRC and the name of its state (empty: from a hard reset). A recording
// is whole when it has its five lines, the last ended by a line feed, its
// inputs lie within its frames and its pad line is its inputs on its
// buttons: one cut short or changed in part is refused. Returns 0, or 1 with
// *why ("is cut short (...)", "is damaged (...)").
struct recordinginfo {
    std::string set, statename;
    uint32_t first = 0, frames = 0, crc = 0;
    keyscript script;
};
int parserecording(const std::string &text, recordinginfo *info, std::string *why);
// Whether a script file's text is a recording (it begins as one does), which
// -keys @FILE and -pad @FILE then check as a playback does.
bool isrecording(const std::string &text);
// The pad buttons of a recording's "# buttons" line into buttons (nine,
// in the order of the inputs); buttons stay as they are when there is no
// such line. Returns 0, or 1 with *why when the line is damaged.
int recordingbuttons(const std::string &text, uint8_t *buttons, std::string *why);
