// vemra-headless: runs a set for a number of frames without a window.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <unistd.h>

#include <zlib.h>

#include "headless/debugrun.h"
#include "headless/headless.h"
#include "host/files.h"
#include "host/gnuoptions.h"
#include "host/log.h"
#include "host/savestate.h"
#include "host/session.h"
#include "host/y4m.h"

namespace {

const char usage[] =
    "usage: vemra-headless -roms DIR -romset NAME -frames N [-keys SCRIPT] [-pad SCRIPT]\n"
    "                      [-png FILE] [-periods FILE] [-loadstate FILE]\n"
    "                      [-savestate FILE] [-framelimit] [-v]\n"
    "                      [-trace FILE] [-break ENTRY] [-watch ENTRY] [-labels CPU=FILE]\n"
    "                      [-video FILE] [-video-from N]\n"
    "  -roms DIR       directory of the set archives (a clone needs its parent's too)\n"
    "  -romset NAME    btime, btime2 or btimem\n"
    "  -frames N       frames to emulate, 1 to 1000000000\n"
    "  -keys SCRIPT    inputs held in frames, e.g. coina@60,start1@120-125,right1@200-260\n"
    "                  (coina coinb start1 start2 up1 down1 left1 right1 button1;\n"
    "                  frames count from 0, a range includes both ends); -keys @FILE\n"
    "                  reads the script from FILE, as a recording holds it\n"
    "  -pad SCRIPT     a pad's buttons and stick held in frames, as -keys, e.g.\n"
    "                  back@60,start@120-125,dpright@200-260 (a b x y back guide start\n"
    "                  leftstick rightstick leftshoulder rightshoulder dpup dpdown\n"
    "                  dpleft dpright, and the left stick pushed fully: leftx- leftx+\n"
    "                  lefty- lefty+); the default pad buttons apply; -pad @FILE reads\n"
    "                  a recording's pad form with the pad buttons it was made with\n"
    "  -png FILE       write the last picture, as the window shows it, as a PNG\n"
    "  -periods FILE   write each frame's period in nanoseconds, one a line\n"
    "  -loadstate FILE start from a save state; frame numbers of -keys and -pad then\n"
    "                  go on from the state's frame count, and -frames N runs N more\n"
    "  -savestate FILE write a save state at the end of the run\n"
    "  -framelimit     pace frames to 57 per second (else as fast as they go)\n"
    "  -v              copy the message log to standard error\n"
    "  -trace FILE     write every instruction of both CPUs to FILE: pc, bytes,\n"
    "                  instruction, registers, cycles, frame, line and CPU\n"
    "  -break ENTRY    stop at the first hit of a breakpoint list entry ('main exec\n"
    "                  nmi', 'main write $0012 if a == 3 count 2', 'sound exec $F010';\n"
    "                  an address alone is the main CPU's exec) and print its line:\n"
    "                  \"break at ADDR frame=F line=L pc=... a=.. cycles=N\" with the\n"
    "                  CPU's registers; exit code 3 when none hit; may be given again\n"
    "  -watch ENTRY    print the line of every hit of an entry and go on; the run\n"
    "                  ends as it would without\n"
    "  -labels CPU=FILE  the labels of main or sound from an ld65 label file (the\n"
    "                  set's own, ROMS/SET.lbl and ROMS/SET.sound.lbl, by default)\n"
    "  -video FILE     write every frame's picture as uncompressed YUV4MPEG2 video\n"
    "                  (256 x 256 at 57 fps, shown at 3:4, BT.601 studio range, 4:4:4);\n"
    "                  - is standard output (the last line then goes to standard\n"
    "                  error), and a FIFO or a device is written as it is\n"
    "  -video-from N   the video starts at frame N (the machine's frame number)\n";
// Follows the options vemra has too (gnuoptionlines).
const char usageend[] =
    "The last line printed is: frames=N seconds=S fps=F crc=XXXXXXXX (the CRC-32 of the\n"
    "last frame buffer of palette indices).\n";

// The upper end framecount accepts. The usage text and the message for a bad -frames spell out the
// same number, so the three change together.
const uint32_t maxframes = 1000000000;

// The command line as typed. The pointers go into the argument strings, which must outlive this,
// and a null one means the option was not given. Numbers stay text here and are checked by
// runheadless.
struct options {
    const char *roms = nullptr;
    const char *romset = nullptr;
    const char *frames = nullptr;
    const char *keys = "";
    const char *pad = nullptr;
    const char *png = nullptr;
    const char *periods = nullptr;
    const char *loadstate = nullptr;
    const char *savestate = nullptr;
    const char *trace = nullptr;
    std::vector<std::string> breaks, watches, labels;
    const char *video = nullptr;
    const char *videofrom = nullptr;
    bool framelimit = false;
    bool verbose = false;
    bool help = false;
};

// Hands gnuoptionlines the same directory that runheadless hands commandwords, so the help and the
// reading of the command line start from one value.
std::string usagetext() {
    return std::string(usage) + gnuoptionlines(testromsdir(programfile())) + usageend;
}

// One line that says what is wrong, and where the options are told: the
// whole usage would bury it.
int commandlineerror(const std::string &message) {
    fprintf(stderr, "vemra-headless: %s\nvemra-headless: --help lists the options\n",
            message.c_str());
    // 2 is kept for a command line that is refused. run returns 1 for its failures and 3 when no
    // -break entry hit.
    return 2;
}

// Option names ignore letter case, as vemra's own do.
bool isoption(const char *word, const char *name) { return strcasecmp(word, name) == 0; }

// Fills *o and returns 0, or 1 with *error. The word after an option that takes a value is its
// value whatever it looks like: "-png -v" names a file "-v" and does not turn on the log. Values
// are not judged here, only whether the required ones are present.
int parseoptions(int argc, char **argv, options *o, std::string *error) {
    struct valued {
        const char *name;
        const char **value;
    };
    // A single-valued option needs a field in options and a line here. Given twice, the later
    // value replaces the earlier one.
    const valued withvalue[] = {{"-roms", &o->roms},
                                {"-romset", &o->romset},
                                {"-frames", &o->frames},
                                {"-keys", &o->keys},
                                {"-pad", &o->pad},
                                {"-png", &o->png},
                                {"-periods", &o->periods},
                                {"-loadstate", &o->loadstate},
                                {"-savestate", &o->savestate},
                                {"-trace", &o->trace},
                                {"-video", &o->video},
                                {"-video-from", &o->videofrom}};
    // The options that may be given again.
    struct repeated {
        const char *name;
        std::vector<std::string> *values;
    };
    // These collect their values in the order typed, which is the order preparedebugrun reads them
    // in.
    const repeated again[] = {
        {"-break", &o->breaks}, {"-watch", &o->watches}, {"-labels", &o->labels}};
    for (int i = 1; i < argc; i++) {
        const char *word = argv[i];
        if (isoption(word, "-framelimit")) {
            o->framelimit = true;
            continue;
        }
        if (isoption(word, "-v")) {
            o->verbose = true;
            continue;
        }
        if (isoption(word, "-help") || isoption(word, "-h") || isoption(word, "-?")) {
            o->help = true;
            continue;
        }
        const repeated *many = nullptr;
        for (const repeated &r : again)
            if (isoption(word, r.name)) many = &r;
        if (many) {
            if (i + 1 >= argc) {
                *error = std::string(many->name) + " needs a value";
                return 1;
            }
            // The increment steps over the value, so the loop does not read it as the next option.
            many->values->push_back(argv[++i]);
            continue;
        }
        const valued *match = nullptr;
        for (const valued &v : withvalue)
            if (isoption(word, v.name)) match = &v;
        if (!match) {
            *error = "unknown argument \"" + quotetext(word) + "\"";
            return 1;
        }
        if (i + 1 >= argc) {
            *error = std::string(match->name) + " needs a value";
            return 1;
        }
        *match->value = argv[++i];
    }
    // Help waives the required options, but an unknown word or an option without its value has
    // already failed in the loop, even beside -help.
    if (o->help) return 0;
    // Names just the first one missing, in this order: with -frames alone given, the message is
    // "missing -roms DIR".
    const char *missing = !o->roms     ? "-roms DIR"
                          : !o->romset ? "-romset NAME"
                          : !o->frames ? "-frames N"
                                       : nullptr;
    if (missing) {
        *error = std::string("missing ") + missing;
        return 1;
    }
    return 0;
}

// A frame count: the key scripts' frame number, from 1 on.
bool framecount(const char *text, uint32_t *frames) {
    // framenumber judges the form and this function the range. 0 is a good frame number for
    // -video-from but no run length, so it is refused here. *frames is written only on success.
    uint32_t v = 0;
    if (!framenumber(text, &v) || v < 1 || v > maxframes) return false;
    *frames = v;
    return true;
}

void logtostderr(const char *text) { fprintf(stderr, "%s\n", text); }

// A file written safely, its temporary file made before the run so that a
// bad path fails at once, and renamed only when complete: a failed run
// leaves no file behind.
using outputfile = safefile;

int openoutput(const char *path, outputfile *out, std::string *error) {
    return safecreate(path, out, error, false);
}

// runheadless calls this on outputs that were never opened and on ones run has already committed,
// so it has to accept both.
void abandonoutput(outputfile *out) { safeabandon(out); }

// written tells whether the caller's own writes went through, so that callers have one result to
// test for a short write and a failed commit.
int finishoutput(outputfile *out, bool written, std::string *error) {
    return safecommit(out, written, error);
}

// A script as given, or from the file after '@': the key form or the pad
// form of a recording, and for the pad form the pad buttons the recording
// was made with (*buttons left as it is when the file names none). Returns
// 0, or 1 with *error.
int scriptargument(const char *value, bool pad, std::string *script, uint8_t *buttons,
                   std::string *error) {
    if (value[0] != '@') {
        *script = value;
        return 0;
    }
    std::vector<uint8_t> bytes;
    // The limit is 64 << 20 = 67108864 bytes. The reason comes from readregularfile and is passed
    // on as it stands, while the failures below get the file's name put in front.
    if (readregularfile(value + 1, 64u << 20, &bytes, error) != 0) return 1;
    std::string text(bytes.begin(), bytes.end()), why;
    // A recording is checked whole, as its playback in the window checks it.
    recordinginfo whole;
    // The checks stop at the first failure, so why holds that one's reason. recordingbuttons is
    // reached only for a pad script, which is why the call for the keys may pass null for buttons.
    if ((isrecording(text) && parserecording(text, &whole, &why) != 0) ||
        scriptfromfile(text, pad, script, &why) != 0 ||
        (pad && recordingbuttons(text, buttons, &why) != 0)) {
        *error = std::string(value + 1) + " " + why;
        return 1;
    }
    return 0;
}

// Loads the set, emulates the frames and reports; the app is set up and
// torn down around it by the caller.

// Where -video goes, from which frame.
struct videooutput {
    std::string path;
    outputfile file; // a file through the safe write; not used for standard output
    // Stays -1 without -video, and run tests for that before each video step. For a file it is the
    // descriptor inside file.file, so it is not to be closed by itself.
    int fd = -1;
    uint32_t from = 0;
    // One encoded frame, cleared and filled again for each so that its storage is reused.
    std::vector<uint8_t> bytes;
};

// Returns the exit code. The periods, state and picture are committed only after the last frame,
// so any earlier return, a -break hit included, leaves them for runheadless to abandon. Each
// output is passed even when its option was not given; its file is then null.
int run(CVemraApp &app, headlessdesktop &desk, const options &o, uint32_t frames, outputfile *png,
        outputfile *periods, outputfile *state, const debugoptions &debug, videooutput &video) {
    if (!app.InitInstance("")) {
        fprintf(stderr, "vemra-headless: start-up failed\n");
        return 1;
    }
    std::error_code ec;
    std::string roms = std::filesystem::absolute(o.roms, ec).string();
    if (ec) roms = o.roms;
    openarchive(app, (roms + "/" + o.romset + ".zip").c_str());
    // openarchive's own result is not used: these two flags tell whether the set is loaded and
    // running.
    if (!emuloaded || !app.m_running) {
        fprintf(stderr, "vemra-headless: romset %s not loaded from %s\n", o.romset, roms.c_str());
        return 1;
    }

    // The box has said why.
    if (o.loadstate && loadstatefile(app, o.loadstate) != 0) return 1;
    // Labels alone do not count, since they only give names to the entries: a run with just
    // -labels takes the plain runframe path. The checks start after the set and any save state are
    // loaded.
    const bool checks = debug.trace || !debug.breaks.empty() || !debug.watches.empty();
    if (checks) startdebugrun(app, debug);
    memblitter &b = memblitterof(app);
    std::string error;
    if (video.fd >= 0) {
        // The picture has a row per buffer column, as for -png.
        const std::string header = y4mheader(b.height, b.width);
        // The header goes out before the first frame, so a -video-from past the end of the run
        // still gives a video, with no frames in it.
        if (!writevideo(video.fd, video.path, header.data(), header.size(), &error)) {
            fprintf(stderr, "vemra-headless: %s\n", error.c_str());
            return 1;
        }
        // Room for a frame of three full planes and its marker: at 256 x 256 the planes take 3 *
        // 65536 = 196608 bytes. The casts make the product a size_t. This saves reallocation and
        // sets no limit.
        video.bytes.reserve(header.size() + 3 * (size_t)b.width * (size_t)b.height + 8);
    }

    // The clock starts after loading, so start-up does not lower the reported fps.
    auto start = std::chrono::steady_clock::now();
    for (uint32_t f = 0; f < frames; f++) {
        // Read before the frame runs, as the period written below is the change in it over this
        // frame.
        int64_t last = app.m_lastframe;
        // The machine's own frame number, which a loaded state continues.
        desk.frame = app.m_framecount;
        if (checks) {
            // False has two causes. A -break hit ends the run here with 0, its line already
            // printed and no "frames=" line after it. Stopped emulation falls through to the
            // m_running test, which reports it. Hits of -watch entries do not end the frame.
            if (!rundebugframe(app, stdout) && breakreached()) return 0;
        } else {
            app.runframe();
        }
        // The newest message in the log is given as the reason, or nothing when the log is empty.
        if (!app.m_running) {
            const char *why = messagelog.empty() ? "" : messagelog.back().c_str();
            fprintf(stderr, "vemra-headless: emulation stopped in frame %u: %s\n", desk.frame, why);
            return 1;
        }
        if (periods->file) fprintf(periods->file, "%lld\n", (long long)(app.m_lastframe - last));
        // Compares the machine's frame number, not f. If a loaded state goes on from frame 500,
        // "-frames 100 -video-from 510" skips ten frames and writes 90.
        if (video.fd >= 0 && desk.frame >= video.from) {
            video.bytes.clear();
            y4mframe(b.picture().data(), b.height, b.width, &video.bytes);
            if (!writevideo(video.fd, video.path, video.bytes.data(), video.bytes.size(), &error)) {
                fprintf(stderr, "vemra-headless: %s\n", error.c_str());
                return 1;
            }
        }
    }
    // Measured before the outputs below are encoded and written. Video writes happen inside the
    // loop and do count.
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A hit has returned from the loop, so getting here with entries means none hit. The return
    // comes before the commits: periods, state, picture and a video file are then dropped, and
    // only the trace is kept.
    if (!debug.breaks.empty()) {
        if (debug.breaks.size() == 1)
            fprintf(stderr, "vemra-headless: \"%s\" not hit in %u frames\n",
                    quotetext(debug.breaks[0]).c_str(), frames);
        else
            fprintf(stderr, "vemra-headless: none of the %zu -break entries hit in %u frames\n",
                    debug.breaks.size(), frames);
        return 3;
    }

    if (periods->file && finishoutput(periods, true, &error) != 0) {
        fprintf(stderr, "vemra-headless: %s\n", error.c_str());
        return 1;
    }
    if (state->file) {
        std::vector<uint8_t> bytes = writestate(app);
        bool written = fwrite(bytes.data(), 1, bytes.size(), state->file) == bytes.size();
        if (finishoutput(state, written, &error) != 0) {
            fprintf(stderr, "vemra-headless: %s\n", error.c_str());
            return 1;
        }
    }
    if (png->file) {
        // The picture has a row per buffer column: b.width rows of b.height pixels.
        std::vector<uint8_t> bytes = encodepng(b.height, b.width, b.picture().data());
        // Without the test for empty, a failed encoding would pass as written, since fwrite of 0
        // bytes returns 0, and an empty file would be put in place.
        bool written =
            !bytes.empty() && fwrite(bytes.data(), 1, bytes.size(), png->file) == bytes.size();
        if (finishoutput(png, written, &error) != 0) {
            fprintf(stderr, "vemra-headless: %s\n", error.c_str());
            return 1;
        }
    }
    // Computed over palette indices, so a difference in colours alone does not change it.
    uLong crc = crc32(0L, b.framebuffer.data(), (uInt)b.framebuffer.size());
    // Standard output may be the video.
    fprintf(video.fd == STDOUT_FILENO ? stderr : stdout,
            "frames=%u seconds=%.3f fps=%.1f crc=%08lX\n", frames, seconds,
            seconds > 0 ? frames / seconds : 0.0, (unsigned long)crc);
    return 0;
}

} // namespace

// Works in a fixed order: the command line, scripts and entries are checked first, then the output
// files are opened, then the app is built, run and torn down, and last the outputs are committed
// or abandoned. A mistake in the arguments is thus found before any output is created.
int runheadless(int argc, char **argv) {
    int answered = gnuanswer(argc, argv, {"vemra-headless", usagetext()}, stdout);
    // A value of 0 or more is the exit code of an option already answered; a negative one means
    // there is a run to do.
    if (answered >= 0) return answered;
    std::vector<std::string> words = commandwords(argc, argv, testromsdir(programfile()));
    // argv[0] goes back in front because parseoptions starts at index 1. The pointers lead into
    // the strings of words, which must stay unchanged until the end, as the options point there
    // too.
    std::vector<char *> args{argv[0]};
    for (std::string &word : words)
        args.push_back(word.data());

    options o;
    std::string error;
    if (parseoptions((int)args.size(), args.data(), &o, &error) != 0)
        return commandlineerror(error);
    if (o.help) {
        fputs(usagetext().c_str(), stdout);
        return 0;
    }
    uint32_t frames = 0;
    if (!framecount(o.frames, &frames))
        return commandlineerror("bad frame count \"" + quotetext(o.frames) +
                                "\" (a whole number from 1 to 1000000000)");
    std::string keys, pad;
    // The size is used for both copies, from defaultpadbuttons here and into the app's
    // m_padbuttons later, so each needs at least this many bytes. Only a -pad @FILE that names its
    // buttons changes them.
    uint8_t buttons[9];
    memcpy(buttons, defaultpadbuttons, sizeof buttons);
    // A script file that cannot be read or is malformed gives 1, while a script that fails to
    // parse below counts as a command line error and gives 2.
    if (scriptargument(o.keys, false, &keys, nullptr, &error) != 0 ||
        (o.pad && scriptargument(o.pad, true, &pad, buttons, &error) != 0)) {
        fprintf(stderr, "vemra-headless: %s\n", error.c_str());
        return 1;
    }
    keyscript script;
    if (parsekeyscript(keys.c_str(), &script, &error) != 0) return commandlineerror(error);
    // Stays empty without -pad. The scriptpads below is made from it even so, but is given to the
    // app only with -pad.
    keyscript padscript;
    if (o.pad && parsepadscript(pad.c_str(), &padscript, &error) != 0)
        return commandlineerror(error);

    // trace is filled in further down, once its file is open. preparedebugrun reads only the
    // entries and labels, so it can run first.
    debugoptions debug;
    debug.breaks = o.breaks;
    debug.watches = o.watches;
    debug.labels = o.labels;
    // Labels alone are enough to come here, so a bad -labels is refused even when no entry would
    // use it.
    if (!debug.breaks.empty() || !debug.watches.empty() || !debug.labels.empty()) {
        std::error_code ec;
        std::string roms = std::filesystem::absolute(o.roms, ec).string();
        // One line: the entry and what is wrong with it.
        if (!preparedebugrun(debug, ec ? o.roms : roms, o.romset, &error))
            return commandlineerror(error);
    }

    videooutput video;
    if (o.videofrom && !framenumber(o.videofrom, &video.from))
        return commandlineerror("bad frame \"" + quotetext(o.videofrom) +
                                "\" for -video-from (a frame number from 0)");
    if (o.video) {
        video.path = o.video;
        // A reader that goes away ends the run with an error, not a signal.
        signal(SIGPIPE, SIG_IGN);
        if (video.path == "-") {
            // file.file stays null for standard output, so the commit at the end is passed over
            // and what has been written stands.
            video.fd = STDOUT_FILENO;
        } else if (openoutput(o.video, &video.file, &error) != 0) {
            fprintf(stderr, "vemra-headless: %s\n", error.c_str());
            return 1;
        } else {
            // Frames go straight to the descriptor, past the FILE's buffer. The FILE stays only
            // for the commit; writing through it as well could put bytes out of order.
            video.fd = fileno(video.file.file);
        }
    }

    outputfile png, periods, state, trace;
    // Opening stops at the first failure, so some of these may not be open yet. state comes last
    // and is therefore never open in this branch, which is why it is not abandoned.
    if ((o.trace && openoutput(o.trace, &trace, &error) != 0) ||
        (o.png && openoutput(o.png, &png, &error) != 0) ||
        (o.periods && openoutput(o.periods, &periods, &error) != 0) ||
        (o.savestate && openoutput(o.savestate, &state, &error) != 0)) {
        abandonoutput(&trace);
        abandonoutput(&png);
        abandonoutput(&periods);
        abandonoutput(&video.file);
        fprintf(stderr, "vemra-headless: %s\n", error.c_str());
        return 1;
    }
    // Null without -trace, which startdebugrun takes as no tracing.
    debug.trace = trace.file;

    if (o.verbose) logsink = logtostderr;
    // desk and store are declared outside the block that holds the app, so they outlive it.
    headlessdesktop desk(stderr);
    fakeregistry store;
    int result = 1;
    {
        CVemraApp app(desk, store, headlessui());
        // The settings are at their defaults now; only pacing is chosen here.
        settings::framelimit = o.framelimit ? 1 : 0;
        // A recording's pad form holds the buttons it was made with.
        memcpy(app.m_padbuttons, buttons, sizeof buttons);
        desk.setkeys(script, app.keys());
        // Follows desk.frame, which run sets from the machine's count before each frame, so the
        // pad and key scripts go by the same number.
        scriptpads pads(padscript, &desk.frame);
        if (o.pad) app.m_pads = &pads;
        result = run(app, desk, o, frames, &png, &periods, &state, debug, video);
        // Runs however run returned, and does nothing if the checks never started. It has to come
        // while the app and the trace file still exist, because the debugger's session points into
        // both.
        enddebugrun();
        app.ExitInstance();
    }
    // Cleared only after the app is destroyed, so under -v messages from its teardown still reach
    // standard error.
    logsink = nullptr;
    // The trace is kept whatever the run's end: it shows how it got there.
    if (trace.file && finishoutput(&trace, true, &error) != 0 && result == 0) {
        // Reached only when the run itself gave 0: a trace that fails to commit does not replace
        // an exit code of 1 or 3.
        fprintf(stderr, "vemra-headless: %s\n", error.c_str());
        result = 1;
    }
    // After a full run these are already committed; after an early return this drops their
    // temporary files.
    abandonoutput(&png);
    abandonoutput(&periods);
    abandonoutput(&state);
    if (video.file.file) {
        // Put in place only when the run wrote it whole.
        if (result != 0)
            abandonoutput(&video.file);
        else if (finishoutput(&video.file, true, &error) != 0) {
            fprintf(stderr, "vemra-headless: %s\n", error.c_str());
            result = 1;
        }
    }
    // Hit lines and the last line may still be in the buffer, and a caller other than main need
    // not exit right after this.
    fflush(stdout);
    return result;
}
