// A small libretro frontend of the tests' own: loads a core with dlopen and
// drives its API, with the joypad of port 0 played from a pad script (SDL's
// names, as vemra-headless -pad takes them), the pictures, sound samples,
// log lines, core options, input descriptors and memory maps kept for the
// test to look at. One frontend at a time (the callbacks have no context).
//
//     corefrontend fe;
//     fe.open(corepath());                     // dlopen, retro_init
//     fe.load("/roms/btime.zip");              // retro_load_game
//     fe.setpad("dpright@10-20");
//     fe.run(100);                             // fe.picture, fe.frame
//     std::vector<uint8_t> state = fe.serialize();
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <libretro.h>

#include "host/keyscript.h"

class corefrontend {
  public:
    corefrontend();
    ~corefrontend(); // unloads, retro_deinit, dlclose
    corefrontend(const corefrontend &) = delete;
    corefrontend &operator=(const corefrontend &) = delete;

    // The options API the frontend offers: 2 takes SET_CORE_OPTIONS_V2,
    // 0 only the old SET_VARIABLES. Set before open.
    unsigned optionsversion = 2;

    bool open(const std::string &path); // false with error set
    void close();
    bool load(const std::string &path); // retro_load_game with a path
    void unload();
    // Runs frames, each with the pad script's input for the frame number.
    void run(uint32_t frames);
    std::vector<uint8_t> serialize();
    bool unserialize(const std::vector<uint8_t> &state);
    bool setpad(const char *script); // parsepadscript; false when bad
    // A core option as the user sets it; the core sees it changed.
    void setoption(const std::string &key, const std::string &value);

    // The entry points, once open.
    unsigned (*api_version)() = nullptr;
    void (*init)() = nullptr;
    void (*deinit)() = nullptr;
    void (*get_system_info)(retro_system_info *) = nullptr;
    void (*get_system_av_info)(retro_system_av_info *) = nullptr;
    void (*set_environment)(retro_environment_t) = nullptr;
    void (*set_video_refresh)(retro_video_refresh_t) = nullptr;
    void (*set_audio_sample)(retro_audio_sample_t) = nullptr;
    void (*set_audio_sample_batch)(retro_audio_sample_batch_t) = nullptr;
    void (*set_input_poll)(retro_input_poll_t) = nullptr;
    void (*set_input_state)(retro_input_state_t) = nullptr;
    bool (*load_game)(const retro_game_info *) = nullptr;
    void (*unload_game)() = nullptr;
    void (*run_frame)() = nullptr;
    void (*reset)() = nullptr;
    size_t (*serialize_size)() = nullptr;
    bool (*serialize_to)(void *, size_t) = nullptr;
    bool (*unserialize_from)(const void *, size_t) = nullptr;
    void *(*get_memory_data)(unsigned) = nullptr;
    size_t (*get_memory_size)(unsigned) = nullptr;

    std::string error;
    bool loaded = false;
    uint32_t frame = 0;            // the frame number the next run plays
    std::vector<uint32_t> picture; // the last picture, packed rows
    // The last picture as the core handed it over, which a frontend keeps
    // and shows again (a paused picture, a screenshot, a menu's background)
    // until the next one: held() reads it, packed, where it lies now.
    const void *heldpicture = nullptr;
    size_t heldpitch = 0;
    std::vector<uint32_t> held() const;
    unsigned width = 0, height = 0; // of the last picture
    uint32_t pictures = 0, dupes = 0;
    uint64_t samples = 0;              // stereo frames of sound
    int16_t loudest = 0;               // the largest sample value heard
    uint32_t polls = 0;                // input polls
    int pixelformat = -1;              // as the core set it
    std::vector<std::string> log;      // "LEVEL text" with LEVEL info, warn, error...
    std::vector<std::string> messages; // shown on the screen (SET_MESSAGE)
    struct option {
        std::string defaultvalue;
        std::vector<std::string> values;
        std::string desc, category, info; // info and category: the v2 interface only
    };
    std::map<std::string, std::string> categories; // key -> info (v2)
    std::map<std::string, option> options;
    std::map<std::string, std::string> values; // set by setoption
    bool optionsupdated = false;
    std::vector<retro_input_descriptor> descriptors;
    std::vector<std::string> descriptions; // the descriptors' texts
    std::vector<retro_memory_descriptor> memorymap;
    // SET_CONTROLLER_INFO: each port's controller names and device ids.
    std::vector<std::vector<std::pair<std::string, unsigned>>> controllers;

    // Whether a log line contains text.
    bool logged(const std::string &text) const;

  private:
    void *m_library = nullptr;
    keyscript m_pad;
    static bool environment(unsigned cmd, void *data);
    static void video(const void *data, unsigned width, unsigned height, size_t pitch);
    static void sample(int16_t left, int16_t right);
    static size_t samplebatch(const int16_t *data, size_t frames);
    static void inputpoll();
    static int16_t inputstate(unsigned port, unsigned device, unsigned index, unsigned id);
    static void logprintf(enum retro_log_level level, const char *format, ...);
};

// The core of this build, the test romset's folder and vemra-headless.
std::string corepath();
std::string romsdir();
std::string headlesspath();
