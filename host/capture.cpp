/*
 * Records the inputs of a game into a text file, plays such files back, and saves the shown
 * picture as a PNG. For a frame, frameinputs chooses between the live keys and the player and
 * hands the result to the recorder, while recordingprogress rewrites the file now and then and
 * stoprecording writes it a last time with the CRC of the final picture. For playback,
 * playrecording has parserecording check the whole file, restores the starting point and installs
 * a player, and finishplaying compares the CRC at the end. The sessions live in m_recorder and
 * m_player, which are null when idle, and starting either kind ends both.
 */
#include "host/capture.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <zlib.h>

#include "host/files.h"
#include "host/log.h"
#include "host/savestate.h"
#include "host/session.h"
#include "host/settings.h"
#include "video/videocore.h"

namespace {

// 64 MiB, the largest file playrecording agrees to read.
const size_t recordinglimit = 64u << 20;

// Has to be called after every change of m_recorder, or the menu shows the old state. A new
// recording needs a loaded set and no recording under way.
void recordingcommands(CVemraApp &app) {
    app.m_desktop.enablecommand(id_emu_stoprecording, app.m_recorder != nullptr);
    app.m_desktop.enablecommand(id_emu_recordinputs, emuloaded && !app.m_recorder);
}

std::string filenameof(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A path without a slash gives ".", and "/x" gives an empty string; adding "/" and a name works
// for both.
std::string folderof(const std::string &path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

// The same holds on the pad buttons the inputs have; an input without a
// button a pad script can name is left out.
keyscript padform(const keyscript &keys, const uint8_t buttons[9]) {
    keyscript pad;
    for (const keyrange &r : keys.ranges) {
        uint8_t button = buttons[r.input];
        // Checked before the name lookup below, as such a number has no entry in padbuttonnames.
        if (button >= padbuttoncount) continue;
        // The two tables number the buttons differently, so they are matched by name, and the
        // range is stored under the index of the script's table.
        for (int i = 0; i < padscriptcount; i++)
            if (strcmp(padscriptnames[i], padbuttonnames[button]) == 0)
                pad.ranges.push_back({i, r.first, r.last});
    }
    return pad;
}

// Builds the complete file: intro, counts, buttons, pad form and keys, one line each.
// parserecording insists on exactly these five lines and recomputes the pad line from the other
// two, so a change of the format has to be made in both places.
std::string recordingtext(const CVemraApp &app, const inputrecorder &r, uint32_t crc) {
    char counts[96];
    // The longest line, with two ten-digit numbers and eight hex digits, has 50 characters and
    // fits easily.
    snprintf(counts, sizeof counts, "# first=%" PRIu32 " frames=%" PRIu32 " crc=%08" PRIX32 "\n",
             r.first, r.frames, crc);
    std::string from = r.statename.empty() ? "a hard reset" : "the state " + r.statename;
    keyscript keys = r.script.script();
    std::string buttons = "# buttons ";
    for (int i = 0; i < 9; i++)
        buttons += std::string(i ? "," : "") + inputsettingnames[i] + "=" +
                   padbuttonname(app.m_padbuttons[i]);
    return std::string("# vemra recording of ") + (currentromset ? currentromset->name : "") +
           " from " + from + "\n" + counts + buttons + "\n# pad " +
           formatpadscript(padform(keys, app.m_padbuttons)) + "\n" + formatkeyscript(keys) + "\n";
}

void playbackcommands(CVemraApp &app) {
    app.m_desktop.enablecommand(id_emu_stopplayback, app.m_player != nullptr);
}

// Runs when the frame counter has reached the end and the next frame has not been run yet. The
// picture is then the one after the last recorded frame, the same moment at which stoprecording
// took its CRC. A difference is only reported; the game goes on with the live keys.
void finishplaying(CVemraApp &app) {
    inputplayer *p = app.m_player;
    uint32_t crc = shownframecrc(app);
    const char *verdict = crc == p->crc ? "the same" : "they differ";
    const char *said = crc == p->crc ? "the picture matches the recording"
                                     : "the picture differs from the recording";
    logmsg("recording %s played to frame %u: crc=%08X, recorded crc=%08X (%s)\n", p->path.c_str(),
           app.m_framecount, crc, p->crc, verdict);
    app.m_desktop.shownote((std::string("playback ended: ") + said).c_str());
    delete p;
    app.m_player = nullptr;
    playbackcommands(app);
}

// "# first=F frames=N crc=XXXXXXXX", each number in range.
bool parsecounts(const std::string &line, uint32_t *first, uint32_t *frames, uint32_t *crc) {
    const char a[] = "# first=", b[] = " frames=", c[] = " crc=";
    if (line.compare(0, sizeof a - 1, a) != 0) return false;
    size_t at = line.find(b), to = line.find(c);
    if (at == std::string::npos || to == std::string::npos || to < at) return false;
    std::string hex = line.substr(to + sizeof c - 1);
    // In "# first=120 frames=60 crc=0012ABCD" the marks are found at 11 and 21, so the numbers are
    // cut out as characters 8 to 10 and 19 to 20, and the hex digits start at 26. Exactly eight
    // hex digits are required, which keeps signs, blanks and overflow away from strtoul.
    if (!framenumber(line.substr(sizeof a - 1, at - (sizeof a - 1)), first) ||
        !framenumber(line.substr(at + sizeof b - 1, to - at - (sizeof b - 1)), frames) ||
        hex.size() != 8 || hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    *crc = (uint32_t)strtoul(hex.c_str(), nullptr, 16);
    // Added in 64 bits: first=4294967295 with frames=1 makes 4294967296 and is refused, where a
    // 32-bit sum would wrap to 0. playrecording relies on this when it computes the end frame.
    return (uint64_t)*first + *frames <= UINT32_MAX;
}

// Written again while the recording runs; not synced, so that a frame does
// not wait for the disk (a kill loses nothing the system has taken).
void writeprogress(CVemraApp &app, inputrecorder &r) {
    std::string text = recordingtext(app, r, shownframecrc(app)), error;
    if (writewholefile(r.path, text.data(), text.size(), &error, false) != 0)
        logmsg("error saving recording, %s\n", error.c_str());
    // Reset after a failed write too, so the next attempt waits for a full interval instead of
    // coming with the next frame. A failure is only logged, since a box would interrupt the game.
    r.unwritten = 0;
    r.writtenat = app.m_desktop.perfcounter();
}

// Most significant byte first, as PNG wants its numbers: 256 becomes 00 00 01 00.
void putbig(std::vector<uint8_t> &out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back((uint8_t)(value >> shift));
}

// The length counts the data alone, while the CRC covers type and data but not the length; that is
// why start is taken after the length is written. A header of 13 bytes makes a chunk of 4 + 4 + 13
// + 4 = 25.
void putchunk(std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &data) {
    putbig(out, (uint32_t)data.size());
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    uLong crc = crc32(0L, out.data() + start, (uInt)(out.size() - start));
    putbig(out, (uint32_t)crc);
}

} // namespace

// Returns an empty vector if the compression fails, which savescreenshot tests for. The top byte
// of each pixel is ignored.
std::vector<uint8_t> encodepng(int width, int height, const uint32_t *pixels) {
    // Each row: filter type 0, then red, green and blue of every pixel.
    std::vector<uint8_t> raw;
    // For 256 by 256 pixels this is 256 * 769 = 196864 bytes.
    raw.reserve((size_t)height * (1 + 3 * (size_t)width));
    for (int y = 0; y < height; y++) {
        raw.push_back(0);
        for (int x = 0; x < width; x++) {
            uint32_t p = pixels[(size_t)y * width + x];
            raw.push_back((uint8_t)(p >> 16));
            raw.push_back((uint8_t)(p >> 8));
            raw.push_back((uint8_t)p);
        }
    }
    // The worst case, so compress2 cannot run out of room. It replaces packedsize with the size
    // really used, and the vector is cut to that.
    uLongf packedsize = compressBound((uLong)raw.size());
    std::vector<uint8_t> packed(packedsize);
    if (compress2(packed.data(), &packedsize, raw.data(), (uLong)raw.size(), 9) != Z_OK) return {};
    packed.resize(packedsize);

    std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putbig(header, (uint32_t)width);
    putbig(header, (uint32_t)height);
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8 bits, RGB, deflate, no filter, no interlace
    putchunk(png, "IHDR", header);
    putchunk(png, "IDAT", packed);
    putchunk(png, "IEND", {});
    return png;
}

// Turns the shown frame, one palette index per pixel, into 32-bit pixels. Returns false and leaves
// the output alone when there is no frame or the palette cannot be set up.
bool screenpicture(const CVemraApp &app, std::vector<uint32_t> *pixels) {
    const uint8_t *frame = app.shownframe();
    if (!frame) return false;
    palettetable palette;
    if (!paletteinit(palette, depth888, 256)) return false;
    // Uses a palette of its own, filled from the table that hostsetcolor keeps, so the result does
    // not depend on the blitter in use.
    for (int i = 0; i < 256; i++) {
        uint32_t c = shownpalette[i];
        palettesetcolor(palette, i, (uint8_t)(c >> 16), (uint8_t)(c >> 8), (uint8_t)c);
    }
    picturebuffer<uint32_t> picture(256 * 256);
    convertrotate(palette, frame, 256, 256, (uint8_t *)picture.data(), 256 * 4);
    palettefree(palette);
    pixels->assign(picture.begin(), picture.end());
    return true;
}

// The time is local and goes down to the second, so two pictures within one second get the same
// name; savescreenshot sorts that out.
std::string screenshotname(const char *set, long long t) {
    time_t when = (time_t)t;
    struct tm local {};
    localtime_r(&when, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return std::string(set) + "-" + stamp + ".png";
}

int savescreenshot(CVemraApp &app) {
    std::vector<uint32_t> pixels;
    if (!emuloaded || !screenpicture(app, &pixels)) {
        errorbox(app, "error saving screenshot, no picture is shown");
        return 1;
    }
    if (app.m_pictures.empty()) {
        errorbox(app, "error saving screenshot, there is no pictures folder");
        return 1;
    }
    std::string name = screenshotname(currentromset->name, time(nullptr));
    std::string path = app.m_pictures + "/" + name;
    std::vector<uint8_t> png = encodepng(256, 256, pixels.data());
    // Stays as the message only if the encoding failed; the file functions put in their own.
    std::string error = "cannot encode the picture";
    safefile f;
    bool ok = !png.empty() && safecreate(path, &f, &error) == 0;
    if (ok) {
        bool written = fwrite(png.data(), 1, png.size(), f.file) == png.size();
        // A second screenshot of the same second gets the next free name.
        int result = 2;
        // A result of 2 means the name is taken. The first pass tries the plain name and, if that
        // is taken, sets the one ending in "-2" for the second pass, and so on. Any other result
        // ends the loop.
        for (int n = 2; n < 1000 && result == 2; n++) {
            result = safecommit(&f, written, &error, false);
            if (result == 2) {
                // Cuts the four characters of ".png" before adding the number. path is changed
                // along with f.path so that the log names the file really written.
                f.path = path = app.m_pictures + "/" + name.substr(0, name.size() - 4) + "-" +
                                std::to_string(n) + ".png";
            }
        }
        if (result == 2) {
            // Still open at this point, as no commit went through, so it has to be given up
            // explicitly.
            safeabandon(&f);
            error = "cannot write " + path + ": every name of this second is taken";
        }
        ok = result == 0;
    }
    if (!ok) {
        errorbox(app, "error saving screenshot, " + error);
        return 1;
    }
    logmsg("screenshot saved to %s\n", path.c_str());
    app.m_desktop.shownote("screenshot saved");
    return 0;
}

// Taken over the 65536 palette indices, not the colours, so a palette change alone does not alter
// it. With no frame shown it is 0.
uint32_t shownframecrc(const CVemraApp &app) {
    const uint8_t *frame = app.shownframe();
    uLong crc = crc32(0L, Z_NULL, 0);
    if (frame) crc = crc32(crc, frame, 256 * 256);
    return (uint32_t)crc;
}

// Returns 0 once the recorder is installed, otherwise 1. Recordings and playbacks already under
// way are ended first, even if the new one then fails.
int startrecording(CVemraApp &app, const std::string &path, bool fromreset) {
    if (!emuloaded) {
        errorbox(app, "error recording inputs, no romset is loaded");
        return 1;
    }
    stoprecording(app);
    stopplaying(app);
    // The file is written once now, so that a path that cannot be written
    // fails before anything has changed.
    inputrecorder *r = new inputrecorder;
    r->path = path;
    // Only the file name is kept: "a/run.txt" gets "run.txt.state". The state is looked for beside
    // the recording, so the two can be moved together.
    if (!fromreset) r->statename = filenameof(path) + ".state";
    r->first = app.m_framecount;
    std::string text = recordingtext(app, *r, 0), error;
    if (writewholefile(path, text.data(), text.size(), &error) != 0) {
        delete r;
        errorbox(app, "error recording inputs, " + error);
        return 1;
    }
    if (fromreset) {
        // The reset can end with no set loaded, and then there is nothing to record.
        hardresetcommand(app);
        if (!emuloaded) {
            delete r;
            return 1;
        }
        // Read again, because the reset changes the frame counter.
        r->first = app.m_framecount;
    } else if (savestatefile(app, path + ".state") != 0) {
        delete r;
        return 1;
    }
    r->writtenat = app.m_desktop.perfcounter();
    // Installed only after the starting point exists, so the failures above leave no recorder
    // behind.
    app.m_recorder = r;
    recordingcommands(app);
    logmsg("recording inputs to %s from frame %u\n", path.c_str(), r->first);
    app.m_desktop.shownote("recording");
    return 0;
}

// Does nothing and returns 0 when no recording runs. A null reason gives the wording for an
// ordinary stop. The recorder is gone afterwards even if the last write failed.
int stoprecording(CVemraApp &app, const char *why) {
    inputrecorder *r = app.m_recorder;
    if (!r) return 0;
    // Detached before anything is written or shown, so a call coming in meanwhile finds no
    // recorder and returns at once.
    app.m_recorder = nullptr;
    recordingcommands(app);
    uint32_t crc = shownframecrc(app);
    std::string text = recordingtext(app, *r, crc), error;
    int result = writewholefile(r->path, text.data(), text.size(), &error);
    if (result != 0)
        errorbox(app, "error saving recording, " + error);
    else {
        logmsg("recording saved to %s: frames=%u crc=%08X\n", r->path.c_str(), r->frames, crc);
        const std::string name = filenameof(r->path);
        app.m_desktop.shownote((why ? "recording ended by " + std::string(why) + ": " + name
                                    : "recording stopped: " + name)
                                   .c_str());
    }
    delete r;
    return result;
}

// Returns 0 with info filled in, or 1 with a reason worded to follow the path in the caller's
// message. info may be partly filled after a failure.
int parserecording(const std::string &file, recordinginfo *info, std::string *why) {
    // The script is parsed as a C string below and would silently end at a NUL.
    if (file.find('\0') != std::string::npos) {
        *why = "is damaged (it holds a NUL byte)";
        return 1;
    }
    // CRLF line ends read as LF, as vemra-headless reads them.
    std::string text;
    text.reserve(file.size());
    // Drops a CR only directly before an LF; any other CR stays in the text.
    for (size_t i = 0; i < file.size(); i++)
        if (!(file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n')) text += file[i];
    const char intro[] = "# vemra recording of ";
    size_t end = text.find('\n');
    if (text.compare(0, sizeof intro - 1, intro) != 0 || end == std::string::npos) {
        *why = "is not a vemra recording";
        return 1;
    }
    std::string line = text.substr(sizeof intro - 1, end - (sizeof intro - 1));
    size_t from = line.find(" from ");
    if (from == std::string::npos) {
        *why = "is not a vemra recording";
        return 1;
    }
    // From "btime from a hard reset" this takes "btime", and the 6 characters of " from " are
    // skipped to get "a hard reset".
    info->set = line.substr(0, from);
    std::string start = line.substr(from + 6);
    const char state[] = "the state ";
    if (start.compare(0, sizeof state - 1, state) == 0)
        info->statename = start.substr(sizeof state - 1);
    else if (start == "a hard reset")
        info->statename.clear();
    else {
        *why = "is not a vemra recording (it starts from \"" + quotetext(start) + "\")";
        return 1;
    }
    if (info->statename.find('/') != std::string::npos) {
        *why = "is damaged (its state must lie beside it)";
        return 1;
    }
    uint32_t first = 0, frames = 0, crc = 0;
    // If no second line end exists, the length comes out larger than the text and substr simply
    // takes the rest.
    std::string counts = text.substr(end + 1, text.find('\n', end + 1) - end - 1);
    if (!parsecounts(counts, &first, &frames, &crc)) {
        *why = "is damaged (its second line is not \"# first=F frames=N crc=XXXXXXXX\")";
        return 1;
    }
    info->first = first;
    info->frames = frames;
    info->crc = crc;
    std::string error;
    if (parsekeyscript(scriptoffile(text).c_str(), &info->script, &error) != 0) {
        *why = "is damaged (" + error + ")";
        return 1;
    }
    // Whole: the intro, the counts, the buttons, the pad form and the keys,
    // each line ended, as every save writes them.
    size_t lines = (size_t)std::count(text.begin(), text.end(), '\n');
    // back() is fine here, as the text holds at least the line end found above.
    if (text.back() != '\n' || lines < 5) {
        *why = "is cut short (it ends before its last line does)";
        return 1;
    }
    if (lines > 5) {
        *why = "is damaged (it has lines after its inputs)";
        return 1;
    }
    // With first=100 and frames=50, inputs may cover frames 100 to 149. With frames=0 no input is
    // allowed at all.
    for (const keyrange &r : info->script.ranges)
        if (r.first < first || (uint64_t)r.last >= (uint64_t)first + frames) {
            *why = "is damaged (its inputs go beyond its " + std::to_string(frames) + " frames)";
            return 1;
        }
    uint8_t buttons[9];
    memcpy(buttons, defaultpadbuttons, sizeof buttons);
    if (recordingbuttons(text, buttons, why) != 0) return 1;
    std::string pad;
    // The pad line repeats the keys in another form, so it is built again from the keys and
    // buttons and compared. A file in which only one of the forms was edited is refused.
    scriptfromfile(text, true, &pad, &error);
    if (text.find("\n# buttons ") == std::string::npos ||
        pad != formatpadscript(padform(info->script, buttons))) {
        *why = "is damaged (its pad line is not its inputs on its buttons)";
        return 1;
    }
    return 0;
}

bool isrecording(const std::string &text) { return text.rfind("# vemra recording of ", 0) == 0; }

// The file is read and checked in full before a running recording or playback is touched, so a
// refused file leaves them going. Only a failure to restore the starting point comes after they
// have ended.
int playrecording(CVemraApp &app, const std::string &path) {
    if (!emuloaded) {
        errorbox(app, "error playing recording, no romset is loaded");
        return 1;
    }
    std::vector<uint8_t> bytes;
    std::string error;
    if (readregularfile(path, recordinglimit, &bytes, &error) != 0) {
        errorbox(app, "error playing recording, " + error);
        return 1;
    }
    recordinginfo info;
    std::string why;
    if (parserecording(std::string(bytes.begin(), bytes.end()), &info, &why) != 0) {
        errorbox(app, "error playing recording, " + path + " " + why);
        return 1;
    }
    if (info.set != currentromset->name) {
        errorbox(app, "error playing recording, " + path + " is a recording of " +
                          quotetext(info.set) + ", not of " + currentromset->name);
        return 1;
    }
    // A hard reset begins at frame 0, so any other first frame would put the inputs at the wrong
    // frames.
    if (info.statename.empty() && info.first != 0) {
        errorbox(app, "error playing recording, " + path + " starts at frame " +
                          std::to_string(info.first) + ", a hard reset at frame 0");
        return 1;
    }
    stoprecording(app, "playback");
    stopplaying(app);
    if (info.statename.empty()) {
        hardresetcommand(app);
        if (!emuloaded) return 1;
    } else if (loadstatefile(app, folderof(path) + "/" + info.statename, &info.first) != 0) {
        return 1;
    }
    inputplayer *p = new inputplayer;
    p->path = path;
    p->script = keyscriptcursor(info.script);
    // One past the last frame: first 100 and 50 frames give 150, and frame 149 is the last one
    // played.
    p->end = info.first + info.frames;
    p->crc = info.crc;
    app.m_player = p;
    playbackcommands(app);
    logmsg("playing recording %s: frames %u to %u\n", path.c_str(), info.first, p->end);
    app.m_desktop.shownote("playing recording");
    return 0;
}

// Drops the player without comparing the picture, and may be called when none exists.
void stopplaying(CVemraApp &app) {
    delete app.m_player;
    app.m_player = nullptr;
    playbackcommands(app);
}

void stopplaybackcommand(CVemraApp &app) {
    if (!app.m_player) return;
    // Logged first, because stopplaying deletes the player that holds the path.
    logmsg("playback of %s stopped at frame %u\n", app.m_player->path.c_str(), app.m_framecount);
    stopplaying(app);
    app.m_desktop.shownote("playback stopped");
}

// Reads the nine pad buttons from the recording's text. Without such a line it returns 0 and
// leaves the buttons as the caller set them; inputs not listed keep their value too.
int recordingbuttons(const std::string &text, uint8_t *buttons, std::string *why) {
    const char head[] = "# buttons ";
    // Searching with the line end in front matches only at the start of a line, and the last such
    // line counts. A text that opens with it has no line end there and is handled separately.
    size_t at = text.rfind(std::string("\n") + head);
    if (text.compare(0, sizeof head - 1, head) == 0)
        at = 0;
    else if (at == std::string::npos)
        return 0;
    else
        at++;
    size_t end = text.find('\n', at);
    std::string line = text.substr(at + sizeof head - 1,
                                   end == std::string::npos ? end : end - at - (sizeof head - 1));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Works on a copy, so a bad item halfway leaves the caller's buttons unchanged.
    uint8_t found[9];
    memcpy(found, buttons, 9);
    size_t start = 0;
    // The <= makes an empty item after a last comma be looked at as well, and so refused, like an
    // empty line.
    while (start <= line.size()) {
        size_t comma = line.find(',', start);
        if (comma == std::string::npos) comma = line.size();
        std::string item = line.substr(start, comma - start);
        size_t equals = item.find('=');
        int input = -1;
        for (int i = 0; i < 9 && equals != std::string::npos; i++)
            if (item.compare(0, equals, inputsettingnames[i]) == 0 &&
                strlen(inputsettingnames[i]) == equals)
                input = i;
        std::string name = equals == std::string::npos ? "" : item.substr(equals + 1);
        // "none" is handled apart because padbuttonbyname answers pad_none for unknown names,
        // which have to be an error.
        int button = name == "none" ? pad_none : padbuttonbyname(name.c_str());
        if (input < 0 || (button == pad_none && name != "none")) {
            *why = "is damaged (bad pad button \"" + quotetext(item) + "\")";
            return 1;
        }
        found[input] = (uint8_t)button;
        start = comma + 1;
    }
    memcpy(buttons, found, 9);
    return 0;
}

// Must be called once per frame before the frame is run, as every call adds one to the recorded
// count. The end of a playback is checked first, so with an end of 150 frame 150 already gets the
// live keys.
unsigned frameinputs(CVemraApp &app, unsigned keys) {
    if (app.m_player && app.m_framecount >= app.m_player->end) finishplaying(app);
    unsigned held = app.m_player ? app.m_player->script.mask(app.m_framecount) : keys;
    if (inputrecorder *r = app.m_recorder) {
        // Taken at the first recorded frame, whatever the counter was when the recording was
        // started.
        if (r->frames == 0) r->first = app.m_framecount;
        // Records what the machine is given, not what the keys say.
        r->script.add(app.m_framecount, held);
        r->frames++;
    }
    return held;
}

void recordingprogress(CVemraApp &app) {
    inputrecorder *r = app.m_recorder;
    if (!r) return;
    r->unwritten++;
    int64_t since = app.m_desktop.perfcounter() - r->writtenat;
    int64_t second = app.m_desktop.perffrequency();
    // At normal speed this writes about once a second. At ten times the speed a second's worth of
    // frames passes in 0.1 s, and the write waits until 0.2 s, so there are at most about five a
    // second. When the game runs slowly, a full second is enough by itself.
    if ((r->unwritten >= framerate && since >= second / 5) || since >= second)
        writeprogress(app, *r);
}
