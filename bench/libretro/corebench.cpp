// corebench: vemra_libretro.so through a minimal frontend, as bench/run
// measures it beside vemra-headless.
//
//     corebench CORE ROMS SET FRAMES [PADSCRIPT]
//
// Loads ROMS/SET.zip, runs FRAMES frames with the pad script's input (SDL's
// names, as vemra-headless -pad takes them), then times serialize plus
// unserialize of the state of the last frame. Prints one line:
//     frames=N seconds=S fps=F statebytes=B stateus=U
// where U is the median of 2000 serialize+unserialize pairs in microseconds.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <vector>

#include <libretro.h>

#include "host/keyscript.h"

namespace {

// The libretro callbacks take no user pointer, so the script and the frame number reach inputstate
// through these two globals. Without PADSCRIPT, pad stays as default-constructed.
keyscript pad;
// This is the loop counter of main itself: during the first retro_run it is 0, so the input the
// core reads depends only on how many frames ran before, not on time.
uint32_t frame;

// The position in this table is the input number given to inputheld, so the order matters: START
// stands at index 5 and is looked up as input 5. Inputs 12 to 15 are the stick directions, handled
// in inputstate.
const unsigned joypadids[12] = {
    RETRO_DEVICE_ID_JOYPAD_B,    RETRO_DEVICE_ID_JOYPAD_A,      RETRO_DEVICE_ID_JOYPAD_Y,
    RETRO_DEVICE_ID_JOYPAD_X,    RETRO_DEVICE_ID_JOYPAD_SELECT, RETRO_DEVICE_ID_JOYPAD_START,
    RETRO_DEVICE_ID_JOYPAD_L,    RETRO_DEVICE_ID_JOYPAD_R,      RETRO_DEVICE_ID_JOYPAD_UP,
    RETRO_DEVICE_ID_JOYPAD_DOWN, RETRO_DEVICE_ID_JOYPAD_LEFT,   RETRO_DEVICE_ID_JOYPAD_RIGHT};

bool environment(unsigned cmd, void *data) {
    switch (cmd) {
    case RETRO_ENVIRONMENT_SET_PIXEL_FORMAT:
        // Any other format is refused, because video reads the picture as 32-bit pixels.
        return *static_cast<const retro_pixel_format *>(data) == RETRO_PIXEL_FORMAT_XRGB8888;
    // This lets the core pass a null picture for a repeated frame, which is why video tests data
    // first.
    case RETRO_ENVIRONMENT_GET_CAN_DUPE: *static_cast<bool *>(data) = true; return true;
    default: return false;
    }
}

// A frontend looks at the picture: one read per frame keeps the hand-over honest.
volatile uint32_t seen;
void video(const void *data, unsigned width, unsigned height, size_t pitch) {
    (void)width;
    (void)pitch;
    // Reads the pixel at column 128 of the middle row, counting 256 pixels to a row: a height of
    // 240 gives index 120 * 256 + 128 = 30848. The volatile store keeps the compiler from dropping
    // the read.
    if (data) seen = static_cast<const uint32_t *>(data)[height / 2 * 256 + 128];
}
void sample(int16_t, int16_t) {}
// Reports the whole batch as consumed, so the core has no remainder to offer again.
size_t samplebatch(const int16_t *, size_t frames) { return frames; }
void inputpoll() {}
int16_t inputstate(unsigned port, unsigned device, unsigned index, unsigned id) {
    if (port != 0) return 0;
    if (device == RETRO_DEVICE_JOYPAD) {
        for (int i = 0; i < 12; i++)
            if (joypadids[i] == id) return inputheld(pad, i, frame) ? 1 : 0;
        return 0;
    }
    if (device == RETRO_DEVICE_ANALOG && index == RETRO_DEVICE_INDEX_ANALOG_LEFT) {
        // Each axis takes two inputs, negative first: 12 and 13 for X, 14 and 15 for Y. If both
        // are held, the negative one wins.
        int first = id == RETRO_DEVICE_ID_ANALOG_X ? 12 : 14;
        if (inputheld(pad, first, frame)) return -0x7FFF;
        if (inputheld(pad, first + 1, frame)) return 0x7FFF;
    }
    return 0;
}

// T must be the exact pointer type of the function, as nothing checks the cast. A missing symbol
// ends the program, so callers use the result untested.
template <typename T> T entry(void *library, const char *name) {
    T f = reinterpret_cast<T>(dlsym(library, name));
    if (!f) {
        fprintf(stderr, "corebench: no %s in the core\n", name);
        exit(1);
    }
    return f;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 5) {
        fprintf(stderr, "usage: corebench CORE ROMS SET FRAMES [PADSCRIPT]\n");
        return 2;
    }
    std::string why;
    if (argc > 5 && parsepadscript(argv[5], &pad, &why) != 0) {
        fprintf(stderr, "corebench: %s\n", why.c_str());
        return 2;
    }
    uint32_t frames = (uint32_t)strtoul(argv[4], nullptr, 10);
    // RTLD_NOW resolves the core's functions here, so an unresolved one fails at load and no lazy
    // binding falls into the timed frames.
    void *core = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!core) {
        fprintf(stderr, "corebench: %s\n", dlerror());
        return 1;
    }
    // The environment callback has to be set before retro_init, and the others before the first
    // retro_run.
    entry<void (*)(retro_environment_t)>(core, "retro_set_environment")(environment);
    entry<void (*)(retro_video_refresh_t)>(core, "retro_set_video_refresh")(video);
    entry<void (*)(retro_audio_sample_t)>(core, "retro_set_audio_sample")(sample);
    entry<void (*)(retro_audio_sample_batch_t)>(core, "retro_set_audio_sample_batch")(samplebatch);
    entry<void (*)(retro_input_poll_t)>(core, "retro_set_input_poll")(inputpoll);
    entry<void (*)(retro_input_state_t)>(core, "retro_set_input_state")(inputstate);
    entry<void (*)()>(core, "retro_init")();
    std::string path = std::string(argv[2]) + "/" + argv[3] + ".zip";
    // Only the path is given, with no data and size 0, so the core has to read the zip itself.
    retro_game_info game = {path.c_str(), nullptr, 0, nullptr};
    if (!entry<bool (*)(const retro_game_info *)>(core, "retro_load_game")(&game)) {
        fprintf(stderr, "corebench: %s not loaded\n", path.c_str());
        return 1;
    }
    // Looked up before the clock starts, to keep dlsym out of the measured time.
    auto run = entry<void (*)()>(core, "retro_run");
    auto start = std::chrono::steady_clock::now();
    for (frame = 0; frame < frames; frame++)
        run();
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    auto size = entry<size_t (*)()>(core, "retro_serialize_size");
    auto serialize = entry<bool (*)(void *, size_t)>(core, "retro_serialize");
    auto unserialize = entry<bool (*)(const void *, size_t)>(core, "retro_unserialize");
    std::vector<uint8_t> state(size());
    std::vector<double> pairs;
    for (int i = 0; i < 2000; i++) {
        auto t0 = std::chrono::steady_clock::now();
        bool ok = serialize(state.data(), state.size()) && unserialize(state.data(), state.size());
        auto t1 = std::chrono::steady_clock::now();
        if (!ok) {
            fprintf(stderr, "corebench: serialize or unserialize failed\n");
            return 1;
        }
        pairs.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    // Only the middle element needs its sorted place: index 1000 of 2000, the upper of the two
    // middle values.
    std::nth_element(pairs.begin(), pairs.begin() + pairs.size() / 2, pairs.end());
    printf("frames=%u seconds=%.3f fps=%.1f statebytes=%zu stateus=%.2f\n", frames, seconds,
           seconds > 0 ? frames / seconds : 0.0, state.size(), pairs[pairs.size() / 2]);
    entry<void (*)()>(core, "retro_unload_game")();
    entry<void (*)()>(core, "retro_deinit")();
    dlclose(core);
    return 0;
}
