/*
 * Loads a libretro core as a shared library, plays it frame by frame and records what it hands
 * back. Control goes down through the function pointers that open binds, and comes back through
 * the static callbacks, which find their object in the file-wide active pointer. The environment
 * callback answers the core's queries from the object's fields and copies in what the core
 * declares. The calls go open, load, run; frame ties each run to the pad script, because
 * inputstate looks up the held buttons by that number.
 */
#include "tests/libretro/frontend.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {

// The object the callbacks write to. They are plain C functions with no user pointer, so a
// callback that arrives with this null would crash, except for logprintf, which checks.
corefrontend *active;

// The joypad ids of padscriptnames' first twelve, in its order (SDL's a is
// the bottom face button, libretro's B).
const unsigned joypadids[12] = {
    RETRO_DEVICE_ID_JOYPAD_B,    RETRO_DEVICE_ID_JOYPAD_A,      RETRO_DEVICE_ID_JOYPAD_Y,
    RETRO_DEVICE_ID_JOYPAD_X,    RETRO_DEVICE_ID_JOYPAD_SELECT, RETRO_DEVICE_ID_JOYPAD_START,
    RETRO_DEVICE_ID_JOYPAD_L,    RETRO_DEVICE_ID_JOYPAD_R,      RETRO_DEVICE_ID_JOYPAD_UP,
    RETRO_DEVICE_ID_JOYPAD_DOWN, RETRO_DEVICE_ID_JOYPAD_LEFT,   RETRO_DEVICE_ID_JOYPAD_RIGHT};

// The word starts each stored log line, so a test can pass "error " to logged to search by level.
const char *levelname(enum retro_log_level level) {
    switch (level) {
    case RETRO_LOG_DEBUG: return "debug";
    case RETRO_LOG_INFO: return "info";
    case RETRO_LOG_WARN: return "warn";
    case RETRO_LOG_ERROR: return "error";
    default: return "?";
    }
}

// Returns false on a missing symbol so that calls can be chained with &&.
template <typename T> bool bind(void *library, const char *name, T *out, std::string *error) {
    *out = reinterpret_cast<T>(dlsym(library, name));
    if (!*out) *error = std::string("no ") + name + " in the core";
    return *out != nullptr;
}

} // namespace

corefrontend::corefrontend() { active = this; }

// close comes first because the core may still call back, for instance to log, while it shuts
// down. The comparison keeps a frontend constructed later in place.
corefrontend::~corefrontend() {
    close();
    if (active == this) active = nullptr;
}

bool corefrontend::open(const std::string &path) {
    close();
    // RTLD_NOW makes an unresolved symbol fail here instead of in the middle of a run; RTLD_LOCAL
    // keeps the core's symbols from serving libraries loaded later.
    m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_library) {
        error = dlerror();
        return false;
    }
    // The chain stops at the first missing entry point, so error names that one.
    bool ok = bind(m_library, "retro_api_version", &api_version, &error) &&
              bind(m_library, "retro_init", &init, &error) &&
              bind(m_library, "retro_deinit", &deinit, &error) &&
              bind(m_library, "retro_get_system_info", &get_system_info, &error) &&
              bind(m_library, "retro_get_system_av_info", &get_system_av_info, &error) &&
              bind(m_library, "retro_set_environment", &set_environment, &error) &&
              bind(m_library, "retro_set_video_refresh", &set_video_refresh, &error) &&
              bind(m_library, "retro_set_audio_sample", &set_audio_sample, &error) &&
              bind(m_library, "retro_set_audio_sample_batch", &set_audio_sample_batch, &error) &&
              bind(m_library, "retro_set_input_poll", &set_input_poll, &error) &&
              bind(m_library, "retro_set_input_state", &set_input_state, &error) &&
              bind(m_library, "retro_load_game", &load_game, &error) &&
              bind(m_library, "retro_unload_game", &unload_game, &error) &&
              bind(m_library, "retro_run", &run_frame, &error) &&
              bind(m_library, "retro_reset", &reset, &error) &&
              bind(m_library, "retro_serialize_size", &serialize_size, &error) &&
              bind(m_library, "retro_serialize", &serialize_to, &error) &&
              bind(m_library, "retro_unserialize", &unserialize_from, &error) &&
              bind(m_library, "retro_get_memory_data", &get_memory_data, &error) &&
              bind(m_library, "retro_get_memory_size", &get_memory_size, &error);
    // init has not run yet, so the library is dropped without deinit. Clearing m_library keeps
    // close from calling into it.
    if (!ok) {
        dlclose(m_library);
        m_library = nullptr;
        return false;
    }
    // Must precede set_environment: a core may call the environment callback from inside it, and
    // that callback dereferences active.
    active = this;
    // The order RetroArch uses.
    set_environment(environment);
    set_video_refresh(video);
    set_audio_sample(sample);
    set_audio_sample_batch(samplebatch);
    set_input_poll(inputpoll);
    set_input_state(inputstate);
    init();
    return true;
}

// Does nothing when no core is open, so open and the destructor call it unconditionally. The game
// goes before deinit, and both before dlclose, since their code lives in the library.
void corefrontend::close() {
    if (!m_library) return;
    unload();
    deinit();
    dlclose(m_library);
    m_library = nullptr;
}

// Only the path is passed, with no data, so the core has to read the file itself. The counters are
// zeroed before load_game, so whatever the core does while loading is counted. The log, messages
// and options carry over from before.
bool corefrontend::load(const std::string &path) {
    unload();
    retro_game_info game = {path.c_str(), nullptr, 0, nullptr};
    frame = 0;
    pictures = dupes = polls = 0;
    samples = 0;
    loudest = 0;
    loaded = load_game(&game);
    return loaded;
}

void corefrontend::unload() {
    if (!loaded) return;
    unload_game();
    loaded = false;
}

// frame goes up after run_frame, so input asked for during a frame sees that frame's own number.
// After a load, run(100) plays frames 0 to 99 and leaves frame at 100.
void corefrontend::run(uint32_t frames) {
    for (uint32_t i = 0; i < frames; i++) {
        run_frame();
        frame++;
    }
}

// An empty vector means failure, whether the core reported size 0 or refused to write the state.
std::vector<uint8_t> corefrontend::serialize() {
    std::vector<uint8_t> state(serialize_size());
    if (state.empty() || !serialize_to(state.data(), state.size())) state.clear();
    return state;
}

bool corefrontend::unserialize(const std::vector<uint8_t> &state) {
    return unserialize_from(state.data(), state.size());
}

bool corefrontend::setpad(const char *script) {
    std::string why;
    return parsepadscript(script, &m_pad, &why) == 0;
}

// The flag goes up even when the value is the same as before. The value is not checked against
// those the core declared.
void corefrontend::setoption(const std::string &key, const std::string &value) {
    values[key] = value;
    optionsupdated = true;
}

bool corefrontend::logged(const std::string &text) const {
    for (const std::string &line : log)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// False tells the core that a command is unsupported or refused, which is also the answer to every
// command without a case here.
bool corefrontend::environment(unsigned cmd, void *data) {
    corefrontend &fe = *active;
    switch (cmd) {
    case RETRO_ENVIRONMENT_GET_LOG_INTERFACE:
        static_cast<retro_log_callback *>(data)->log = logprintf;
        return true;
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        // Stored even when refused, so a test can see what was asked for. Only XRGB8888 is
        // accepted because video and held copy four bytes per pixel.
        fe.pixelformat = *static_cast<const retro_pixel_format *>(data);
        return fe.pixelformat == RETRO_PIXEL_FORMAT_XRGB8888;
    case RETRO_ENVIRONMENT_SET_MESSAGE:
        fe.messages.push_back(static_cast<const retro_message *>(data)->msg);
        return true;
    case RETRO_ENVIRONMENT_GET_CAN_DUPE: *static_cast<bool *>(data) = true; return true;
    case RETRO_ENVIRONMENT_GET_CORE_OPTIONS_VERSION:
        *static_cast<unsigned *>(data) = fe.optionsversion;
        return true;
    case RETRO_ENVIRONMENT_SET_CORE_OPTIONS_V2: {
        if (fe.optionsversion < 2) return false;
        fe.options.clear();
        auto *o = static_cast<const retro_core_options_v2 *>(data);
        fe.categories.clear();
        for (const retro_core_option_v2_category *c = o->categories; c && c->key; c++)
            fe.categories[c->key] = c->info ? c->info : "";
        // The definitions end at a null key and each value list at a null value. Null texts become
        // empty strings, since a std::string cannot be built from null.
        for (const retro_core_option_v2_definition *d = o->definitions; d->key; d++) {
            option &entry = fe.options[d->key];
            entry.defaultvalue = d->default_value ? d->default_value : "";
            entry.desc = d->desc ? d->desc : "";
            entry.category = d->category_key ? d->category_key : "";
            entry.info = d->info ? d->info : "";
            for (const retro_core_option_value *v = d->values; v->value; v++)
                entry.values.push_back(v->value);
        }
        return true;
    }
    case RETRO_ENVIRONMENT_SET_VARIABLES: {
        // "description; first|second", the first the default.
        fe.options.clear();
        for (auto *v = static_cast<const retro_variable *>(data); v->key; v++) {
            option &entry = fe.options[v->key];
            std::string text = v->value;
            // "Lives; 3|5" gives the description "Lives" and the rest "3|5", which splits into "3"
            // and "5", with "3" the default. Without "; " the whole text is the description and
            // the single value is empty, so front() below always has an element.
            size_t semicolon = text.find("; ");
            entry.desc = text.substr(0, semicolon);
            std::string rest = semicolon == std::string::npos ? "" : text.substr(semicolon + 2);
            size_t from = 0;
            for (;;) {
                size_t bar = rest.find('|', from);
                entry.values.push_back(rest.substr(from, bar - from));
                if (bar == std::string::npos) break;
                from = bar + 1;
            }
            entry.defaultvalue = entry.values.front();
        }
        return true;
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE: {
        auto *v = static_cast<retro_variable *>(data);
        // A value from setoption wins over the declared default. The core receives a pointer into
        // the map's string, which holds until that entry is changed or removed.
        auto set = fe.values.find(v->key);
        if (set != fe.values.end()) {
            v->value = set->second.c_str();
            return true;
        }
        auto declared = fe.options.find(v->key);
        if (declared == fe.options.end()) return false;
        v->value = declared->second.defaultvalue.c_str();
        return true;
    }
    case RETRO_ENVIRONMENT_GET_VARIABLE_UPDATE:
        *static_cast<bool *>(data) = fe.optionsupdated;
        // Reading clears the flag, so one or several setoption calls are reported to the core
        // once.
        fe.optionsupdated = false;
        return true;
    case RETRO_ENVIRONMENT_SET_INPUT_DESCRIPTORS:
        fe.descriptors.clear();
        fe.descriptions.clear();
        for (auto *d = static_cast<const retro_input_descriptor *>(data); d->description; d++) {
            // The copied struct still points at the core's own text; descriptions holds a separate
            // copy at the same index.
            fe.descriptors.push_back(*d);
            fe.descriptions.push_back(d->description);
        }
        return true;
    case RETRO_ENVIRONMENT_SET_CONTROLLER_INFO:
        fe.controllers.clear();
        for (auto *port = static_cast<const retro_controller_info *>(data); port->types; port++) {
            fe.controllers.emplace_back();
            for (unsigned i = 0; i < port->num_types; i++)
                fe.controllers.back().emplace_back(port->types[i].desc, port->types[i].id);
        }
        return true;
    case RETRO_ENVIRONMENT_SET_MEMORY_MAPS: {
        auto *map = static_cast<const retro_memory_map *>(data);
        // Copies the descriptors only. The pointers in them still lead into the core's memory, so
        // a test sees live contents and must not follow them after close.
        fe.memorymap.assign(map->descriptors, map->descriptors + map->num_descriptors);
        return true;
    }
    default: return false;
    }
}

void corefrontend::video(const void *data, unsigned width, unsigned height, size_t pitch) {
    corefrontend &fe = *active;
    // Null means the previous picture is shown again, so the picture, its size and the held
    // pointer all stay.
    if (!data) {
        fe.dupes++;
        return;
    }
    fe.pictures++;
    fe.width = width;
    fe.height = height;
    fe.heldpicture = data;
    fe.heldpitch = pitch;
    // pitch is in bytes and may exceed the row: at width 256 and pitch 2048, 1024 bytes of each
    // row are copied and the rest skipped.
    fe.picture.resize((size_t)width * height);
    for (unsigned row = 0; row < height; row++)
        memcpy(fe.picture.data() + (size_t)row * width,
               static_cast<const uint8_t *>(data) + row * pitch, width * 4);
}

// Reads the core's buffer as it is now, so comparing the result with picture shows whether the
// core wrote over a picture it had handed out. That memory must still be mapped. Before the first
// picture, the result is empty.
std::vector<uint32_t> corefrontend::held() const {
    std::vector<uint32_t> packed((size_t)width * height);
    for (unsigned row = 0; heldpicture && row < height; row++)
        memcpy(packed.data() + (size_t)row * width,
               static_cast<const uint8_t *>(heldpicture) + row * heldpitch, width * 4);
    return packed;
}

void corefrontend::sample(int16_t left, int16_t right) {
    const int16_t both[2] = {left, right};
    samplebatch(both, 1);
}

size_t corefrontend::samplebatch(const int16_t *data, size_t frames) {
    corefrontend &fe = *active;
    fe.samples += frames;
    for (size_t i = 0; i < frames * 2; i++) {
        // A negative sample is folded as -(v + 1), so -32768 becomes 32767 and fits in 16 bits,
        // where a plain negation would not; -100 counts as 99.
        int16_t v = data[i] < 0 ? (int16_t) - (data[i] + 1) : data[i];
        if (v > fe.loudest) fe.loudest = v;
    }
    return frames;
}

void corefrontend::inputpoll() { active->polls++; }

int16_t corefrontend::inputstate(unsigned port, unsigned device, unsigned index, unsigned id) {
    corefrontend &fe = *active;
    if (port != 0) return 0;
    if (device == RETRO_DEVICE_JOYPAD) {
        // The position in joypadids is the input's number in the pad script: a core asking for B
        // matches index 0. Ids outside the table read as released.
        for (int i = 0; i < 12; i++)
            if (joypadids[i] == id) return inputheld(fe.m_pad, i, fe.frame) ? 1 : 0;
        return 0;
    }
    if (device == RETRO_DEVICE_ANALOG && index == RETRO_DEVICE_INDEX_ANALOG_LEFT) {
        // leftx-, leftx+, lefty-, lefty+ are inputs 12 to 15.
        int first = id == RETRO_DEVICE_ID_ANALOG_X ? 12 : 14;
        // The negative direction is tested first and wins when both are held. Full deflection is
        // 32767 either way.
        if (inputheld(fe.m_pad, first, fe.frame)) return -0x7FFF;
        if (inputheld(fe.m_pad, first + 1, fe.frame)) return 0x7FFF;
    }
    return 0;
}

void corefrontend::logprintf(enum retro_log_level level, const char *format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    // Longer text is cut to 2047 characters. Trailing newlines are then stripped, so "ok\n" at
    // info level is stored as "info ok".
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line = std::string(levelname(level)) + " " + text;
    while (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (active) active->log.push_back(line);
}

std::string corepath() { return VEMRA_CORE; }
std::string romsdir() { return VEMRA_ROMS; }
std::string headlesspath() { return VEMRA_HEADLESS; }
