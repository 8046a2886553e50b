// The libretro API over one CVemraApp: a set archive by path, a frame per
// retro_run, the joypad of port 0 read where the keys are, the DIP switches
// as core options, save states in vemra's own format. One instance per
// process (the host keeps its machine in globals); a frontend that wants a
// second one, as RetroArch's run-ahead does, loads a copy of the library.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <string>
#include <strings.h>
#include <unistd.h>

#include <libretro.h>

#include "host/loader.h"
#include "host/log.h"
#include "host/savestate.h"
#include "host/session.h"
#include "libretro/core.h"

namespace {

// No sound: silence at a rate of whole samples per frame, so that frontends
// that pace by audio still run at the board's frame rate.
const unsigned framespersecond = framerate;
const unsigned samplesperframe = 780;
const int16_t silence[samplesperframe * 2] = {};

// The main CPU's memory of a kind as the board describes it, as one run of
// its address space (the regions of a kind lie side by side): its work RAM,
// and its video and colour RAM.
struct memoryrun {
    size_t address, size;
};

memoryrun mainmemory(uint8_t kind) {
    memoryrun run{0, 0};
    for (const memregion *r = getmemregions(); r->name; r++) {
        if (r->cpu != 0 || r->memplace != inmainmem || r->kind != kind) continue;
        if (run.size == 0)
            run = {r->address, r->size};
        else if (r->address == run.address + run.size)
            run.size += r->size;
    }
    return run;
}

retro_environment_t environ_cb;
retro_video_refresh_t video_cb;
retro_audio_sample_t audio_cb;
retro_audio_sample_batch_t audio_batch_cb;
retro_input_poll_t input_poll_cb;
retro_input_state_t input_state_cb;
retro_log_printf_t log_cb;
bool candupe;
// The picture last handed to the frontend, which keeps it (for a screenshot,
// its paused picture, its menu's background) until the next one: a state's
// load redraws the core's own picture, shown at the next retro_run.
alignas(64) uint32_t handed[256 * 256];

struct session {
    coredesktop desk;
    fakeregistry store;
    corepads pads;
    std::unique_ptr<CVemraApp> app;
    size_t statesize = 0;
    bool redrawn = false;   // a load drew a picture not handed over yet
    std::string linkfolder; // the content by its set's name (setnamecase)
};
session *current;

bool environment(unsigned cmd, void *data) { return environ_cb && environ_cb(cmd, data); }

void logline(enum retro_log_level level, const char *text) {
    // The log's lines end where a line break stood, as a space: not here.
    int length = (int)strlen(text);
    while (length > 0 && text[length - 1] == ' ')
        length--;
    if (log_cb)
        log_cb(level, "%.*s\n", length, text);
    else
        fprintf(stderr, "vemra: %.*s\n", length, text);
}

// The standalone program's lines about its settings file and its stored DIP
// switches: the core keeps neither (its registry lives for the run only).
bool standaloneline(const char *text) {
    static const char *const lines[] = {"settings loaded",
                                        "settings saved",
                                        "error loading settings",
                                        "error saving settings",
                                        "dip switches loaded",
                                        "dip switches saved",
                                        "error loading dip switches",
                                        "error saving dip switches"};
    for (const char *line : lines)
        if (strncmp(text, line, strlen(line)) == 0) return true;
    return false;
}

void tofrontend(const char *text) {
    if (!standaloneline(text)) logline(RETRO_LOG_INFO, text);
}

// A box is also a note on the frontend's screen, for three seconds.
void boxtofrontend(bool error, const char *text) {
    logline(error ? RETRO_LOG_ERROR : RETRO_LOG_WARN, text);
    retro_message note = {text, 3 * framespersecond};
    environment(RETRO_ENVIRONMENT_SET_MESSAGE, &note);
}

void pollinput() {
    if (input_poll_cb) input_poll_cb();
}

int16_t inputstate(unsigned port, unsigned device, unsigned index, unsigned id) {
    return input_state_cb ? input_state_cb(port, device, index, id) : 0;
}

// The DIP switches: one option per switch of both banks, "on" or "off",
// defaulting to the set's defaults (declared before a set is loaded with
// the table's first set, whose defaults all three share, and declared again
// at a load whose set has others).
struct dipoption {
    std::string key, desc, categorized, info, legacy;
};
dipoption dipoptions[2][8];
uint8_t declareddefaults[2];
bool optionsdeclared;

void declareoptions(const romset *set) {
    static retro_core_option_v2_category categories[] = {
        {"dip1", "DIP switches, bank 1", nullptr}, {"dip2", "DIP switches, bank 2", nullptr}, {}};
    static std::string categoryinfo[2];
    static retro_core_option_v2_definition definitions[dipswitchcount + 1];
    static retro_variable variables[dipswitchcount + 1];
    int n = 0;
    for (const dipswitch *sw = getdipswitches(); sw->effect; sw++, n++) {
        const int bank = sw->bank;
        bool on = dipswitchon(set, *sw);
        char address[8];
        snprintf(address, sizeof address, "0x%04X", sw->address);
        categoryinfo[bank] =
            std::string(bank == 0 ? "The first" : "The second") + " bank, read at " + address + ".";
        categories[bank].info = categoryinfo[bank].c_str();
        // The board's phrase as a sentence.
        std::string effect = sw->effect;
        if (effect[0] >= 'a' && effect[0] <= 'z') effect[0] = (char)(effect[0] - 'a' + 'A');
        dipoption &o = dipoptions[bank][sw->number - 1];
        o.key = "vemra_dip" + std::to_string(bank + 1) + "_switch" + std::to_string(sw->number);
        o.desc = "bank " + std::to_string(bank + 1) + " switch " + std::to_string(sw->number);
        o.categorized = "switch " + std::to_string(sw->number);
        o.info =
            sw->read ? effect + "; the set's default is " + (on ? "on." : "off.") : effect + ".";
        o.legacy = o.desc + "; " + (on ? "on|off" : "off|on");
        retro_core_option_v2_definition &d = definitions[n];
        d = {};
        d.key = o.key.c_str();
        d.desc = o.desc.c_str();
        d.desc_categorized = o.categorized.c_str();
        d.info = o.info.c_str();
        d.category_key = categories[bank].key;
        d.values[0] = {"off", nullptr};
        d.values[1] = {"on", nullptr};
        d.default_value = on ? "on" : "off";
        variables[n] = {o.key.c_str(), o.legacy.c_str()};
    }
    definitions[n] = {};
    variables[n] = {nullptr, nullptr};
    unsigned version = 0;
    if (!environment(RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION, &version)) version = 0;
    static retro_core_options_v2 options;
    options = {categories, definitions};
    if (version >= 2)
        environment(RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2, &options);
    else
        environment(RETRO_ENVIRONMENT_SET_VARIABLES, variables);
    declareddefaults[0] = set->dip1default;
    declareddefaults[1] = set->dip2default;
    optionsdeclared = true;
}

// Puts the options' values in the live banks, which the game reads at its
// next look at them.
void applyoptions() {
    if (!emuloaded) return;
    const dipbanks *banks = getdipbanks();
    for (int bank = 0; bank < 2; bank++) {
        uint8_t value = *banks->value[bank];
        for (int sw = 0; sw < 8; sw++) {
            retro_variable v = {dipoptions[bank][sw].key.c_str(), nullptr};
            if (!environment(RETRO_ENVIRONMENT_GET_VARIABLE, &v) || !v.value) continue;
            if (strcmp(v.value, "on") == 0) value |= (uint8_t)(1u << sw);
            if (strcmp(v.value, "off") == 0) value &= (uint8_t) ~(1u << sw);
        }
        *banks->value[bank] = value;
    }
}

void setinputdescriptors() {
    static const retro_input_descriptor descriptors[] = {
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_SELECT, "coin A"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_R, "coin B"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_START, "start 1"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_L, "start 2"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_UP, "up"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_DOWN, "down"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_LEFT, "left"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_RIGHT, "right"},
        {0, RETRO_DEVICE_JOYPAD, 0, RETRO_DEVICE_ID_JOYPAD_B, "button"},
        {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_X,
         "left, right"},
        {0, RETRO_DEVICE_ANALOG, RETRO_DEVICE_INDEX_ANALOG_LEFT, RETRO_DEVICE_ID_ANALOG_Y,
         "up, down"},
        {0, 0, 0, 0, nullptr}};
    environment(RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS, (void *)descriptors);
}

// One controller, the board's panel, on the one port the game reads.
void setcontrollerinfo() {
    static const retro_controller_description panel[] = {
        {"btime control panel", RETRO_DEVICE_JOYPAD}};
    static const retro_controller_info ports[] = {{panel, 1}, {nullptr, 0}};
    environment(RETRO_ENVIRONMENT_SET_CONTROLLER_INFO, (void *)ports);
}

void setmemorymaps() {
    static retro_memory_descriptor descriptors[2];
    const memoryrun ram = mainmemory(memwork), video = mainmemory(memvideo);
    descriptors[0] = {
        RETRO_MEMDESC_SYSTEM_RAM, mainmem + ram.address, 0, ram.address, 0, 0, ram.size, nullptr};
    descriptors[1] = {RETRO_MEMDESC_VIDEO_RAM,
                      mainmem + video.address,
                      0,
                      video.address,
                      0,
                      0,
                      video.size,
                      nullptr};
    static retro_memory_map map;
    map = {descriptors, 2};
    environment(RETRO_ENVIRONMENT_SET_MEMORY_MAPS, &map);
}

// A set's archive named in any case (BTIME.ZIP, as a memory card or a
// download may name it), as the archive's entries are found. The loader
// opens DIR/btime.zip (and a clone's parent beside it) by the set's own
// names: such a content goes through a folder of the session's own, where
// those names link to the archives. Returns the path to open.
std::string setnamecase(const std::string &path, std::string *folder) {
    size_t slash = path.rfind('/');
    std::string directory = path.substr(0, slash), file = path.substr(slash + 1);
    size_t dot = file.rfind('.');
    if (dot == std::string::npos || strcasecmp(file.c_str() + dot, ".zip") != 0) return path;
    const std::string name = file.substr(0, dot);
    const romset *set = nullptr;
    for (const romset *const *s = getromsets(); *s; s++)
        if (strcasecmp((*s)->name, name.c_str()) == 0) set = *s;
    if (!set || (name == set->name && file.compare(dot, 4, ".zip") == 0)) return path;
    const char *tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vemra-core-XXXXXX";
    if (!mkdtemp(&pattern[0])) return path;
    *folder = pattern;
    std::string linked = pattern + "/" + set->name + ".zip";
    if (symlink(path.c_str(), linked.c_str()) != 0) return path;
    // A clone's parent, by any case of its name, beside the content.
    if (set->parent) {
        if (DIR *d = opendir(directory.c_str())) {
            const std::string parent = std::string(set->parent->name) + ".zip";
            while (dirent *e = readdir(d))
                if (strcasecmp(e->d_name, parent.c_str()) == 0) {
                    symlink((directory + "/" + e->d_name).c_str(),
                            (pattern + "/" + parent).c_str());
                    break;
                }
            closedir(d);
        }
    }
    return linked;
}

void removefolder(const std::string &folder) {
    if (folder.empty()) return;
    if (DIR *d = opendir(folder.c_str())) {
        while (dirent *e = readdir(d))
            if (e->d_name[0] != '.') unlink((folder + "/" + e->d_name).c_str());
        closedir(d);
    }
    rmdir(folder.c_str());
}

void endsession() {
    if (!current) return;
    removefolder(current->linkfolder);
    if (current->app) current->app->ExitInstance();
    // The machine closes with the app; the log still goes to the frontend.
    current->app.reset();
    delete current;
    current = nullptr;
    logsink = nullptr;
}

} // namespace

RETRO_API unsigned retro_api_version() { return RETRO_API_VERSION; }

RETRO_API void retro_set_environment(retro_environment_t cb) {
    environ_cb = cb;
    retro_log_callback logging = {nullptr};
    if (environment(RETRO_ENVIRONMENT_GET_LOG_INTERFACE, &logging)) log_cb = logging.log;
    if (!optionsdeclared) declareoptions(getromsets()[0]);
}

RETRO_API void retro_set_video_refresh(retro_video_refresh_t cb) { video_cb = cb; }
RETRO_API void retro_set_audio_sample(retro_audio_sample_t cb) { audio_cb = cb; }
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t cb) { audio_batch_cb = cb; }
RETRO_API void retro_set_input_poll(retro_input_poll_t cb) { input_poll_cb = cb; }
RETRO_API void retro_set_input_state(retro_input_state_t cb) { input_state_cb = cb; }

RETRO_API void retro_init() {}

RETRO_API void retro_deinit() {
    endsession();
    // A frontend may hand over a new environment and load the library again.
    optionsdeclared = false;
}

RETRO_API void retro_get_system_info(retro_system_info *info) {
    *info = {};
    info->library_name = "vemra";
    info->library_version = VEMRA_VERSION;
    info->valid_extensions = "zip";
    // The archive itself: the loader opens it and a clone's parent beside it.
    info->need_fullpath = true;
    info->block_extract = true;
}

RETRO_API void retro_get_system_av_info(retro_system_av_info *info) {
    *info = {};
    info->geometry = {256, 256, 256, 256, 3.0f / 4.0f};
    info->timing = {(double)framespersecond, (double)(framespersecond * samplesperframe)};
}

RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device) {
    (void)port;
    (void)device;
}

RETRO_API bool retro_load_game(const retro_game_info *game) {
    endsession();
    if (!game || !game->path || !*game->path) {
        logline(RETRO_LOG_ERROR,
                "vemra needs a romset archive (btime.zip, btime2.zip or btimem.zip)");
        return false;
    }
    retro_pixel_format format = RETRO_PIXEL_FORMAT_XRGB8888;
    if (!environment(RETRO_ENVIRONMENT_SET_PIXEL_FORMAT, &format)) {
        logline(RETRO_LOG_ERROR, "the frontend cannot show XRGB8888 pictures");
        return false;
    }
    candupe = false;
    if (!environment(RETRO_ENVIRONMENT_GET_CAN_DUPE, &candupe)) candupe = false;

    logsink = tofrontend;
    current = new session;
    session &s = *current;
    s.desk.print = boxtofrontend;
    s.pads.pollinput = pollinput;
    s.pads.inputstate = inputstate;
    // The frontend paces: the core's own store says every frame runs at once.
    s.store.keys["Software\\Kelpmoor\\vemra\\settings"]["framelimit"] = std::string("0", 2);
    s.app = std::make_unique<CVemraApp>(s.desk, s.store, coreui());
    CVemraApp &app = *s.app;
    // The window's note on how to pace a set has no place here.
    app.m_toldunthrottled = true;
    app.m_pads = &s.pads;
    if (!app.InitInstance("")) {
        endsession();
        return false;
    }
    // The archive as the open command takes a chosen file: a clone finds its
    // parent's archive beside it, and a failure says why in the same words.
    char full[1024];
    if (!s.desk.fullpathname(game->path, full, sizeof full)) {
        logline(RETRO_LOG_ERROR, (std::string("cannot find ") + game->path).c_str());
        endsession();
        return false;
    }
    // Only a set's archive: any other file (a label file beside it, a FIFO)
    // is refused with the reason, before anything is loaded.
    std::string why;
    if (!isromsetarchive(full, &why)) {
        boxtofrontend(true, why.c_str());
        endsession();
        return false;
    }
    openarchive(app, setnamecase(full, &s.linkfolder).c_str());
    if (!emuloaded || !app.m_running) {
        // The box has said why, but for a path the open command cannot split.
        logline(RETRO_LOG_ERROR, (std::string("romset ") + full + " not loaded").c_str());
        endsession();
        return false;
    }
    if (currentromset->dip1default != declareddefaults[0] ||
        currentromset->dip2default != declareddefaults[1])
        declareoptions(currentromset);
    applyoptions();
    s.statesize = writestate(app).size();
    setinputdescriptors();
    setcontrollerinfo();
    setmemorymaps();
    return true;
}

RETRO_API bool retro_load_game_special(unsigned type, const retro_game_info *info, size_t num) {
    (void)type;
    (void)info;
    (void)num;
    return false;
}

RETRO_API void retro_unload_game() { endsession(); }

RETRO_API unsigned retro_get_region() { return RETRO_REGION_NTSC; }

RETRO_API void retro_reset() {
    if (!current) return;
    current->app->resetemu();
    // A machine stopped by a bad opcode runs again from the reset.
    current->app->startemu();
}

RETRO_API void retro_run() {
    if (!current) return;
    CVemraApp &app = *current->app;
    bool updated = false;
    if (environment(RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE, &updated) && updated) applyoptions();
    // Every frame is converted, also those the frontend says it will not
    // show: RetroArch says so of every frame on its null video driver, and
    // still takes its screenshots from the last picture handed over.
    coreblitter &b = coreblitterof(app);
    uint32_t blits = b.blits;
    if (app.m_running)
        app.runframe();
    else
        current->pads.poll(); // stopped: the frontend still sees its input read
    bool fresh = b.blits != blits;
    // Also what a load drew since the last frame handed over.
    if (fresh || current->redrawn)
        memcpy(handed, b.picture, sizeof(uint32_t) * (size_t)b.width * b.height);
    fresh = fresh || current->redrawn;
    current->redrawn = false;
    if (video_cb) {
        if (fresh || !candupe)
            video_cb(handed, (unsigned)b.height, (unsigned)b.width, (size_t)b.height * 4);
        else
            video_cb(nullptr, (unsigned)b.height, (unsigned)b.width, (size_t)b.height * 4);
    }
    if (audio_batch_cb) {
        audio_batch_cb(silence, samplesperframe);
    } else if (audio_cb) {
        for (unsigned i = 0; i < samplesperframe; i++)
            audio_cb(0, 0);
    }
}

RETRO_API size_t retro_serialize_size() { return current && emuloaded ? current->statesize : 0; }

RETRO_API bool retro_serialize(void *data, size_t size) {
    if (!current || !emuloaded) return false;
    std::vector<uint8_t> bytes = writestate(*current->app);
    if (bytes.size() > size) return false;
    memcpy(data, bytes.data(), bytes.size());
    return true;
}

RETRO_API bool retro_unserialize(const void *data, size_t size) {
    if (!current || !emuloaded) return false;
    CVemraApp &app = *current->app;
    statefields fields{};
    std::string why;
    if (checkstate((const uint8_t *)data, size, &fields, &why) != 0) {
        logline(RETRO_LOG_ERROR, ("error loading state, the frontend's state " + why).c_str());
        return false;
    }
    applystate(app, fields);
    current->redrawn = true;
    app.startemu();
    return true;
}

RETRO_API void retro_cheat_reset() {}

RETRO_API void retro_cheat_set(unsigned index, bool enabled, const char *code) {
    (void)index;
    (void)enabled;
    (void)code;
}

RETRO_API void *retro_get_memory_data(unsigned id) {
    if (!current || !emuloaded) return nullptr;
    if (id == RETRO_MEMORY_SYSTEM_RAM) return mainmem + mainmemory(memwork).address;
    if (id == RETRO_MEMORY_VIDEO_RAM) return mainmem + mainmemory(memvideo).address;
    return nullptr;
}

RETRO_API size_t retro_get_memory_size(unsigned id) {
    if (!current || !emuloaded) return 0;
    if (id == RETRO_MEMORY_SYSTEM_RAM) return mainmemory(memwork).size;
    if (id == RETRO_MEMORY_VIDEO_RAM) return mainmemory(memvideo).size;
    return 0;
}
