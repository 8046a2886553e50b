// Real pads through SDL, played by SDL's virtual joysticks: what they do
// reaches the port bytes at the same frames as the key script of the inputs
// their default buttons drive, pads come and go during a run, and with no
// pad nothing changes.
#include <SDL.h>
#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "e2e.h"
#include "host/log.h"
#include "platform/sdl/sdlpads.h"

namespace {

std::vector<std::string> *padlog = nullptr;
void notepad(const char *text) {
    if (padlog) padlog->push_back(text);
}

// A virtual game controller with every standard button and axis.
class virtualpad {
  public:
    void plug() {
        m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                            SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(m_index, 0) << SDL_GetError();
        m_joystick = SDL_JoystickOpen(m_index);
        ASSERT_NE(m_joystick, nullptr) << SDL_GetError();
    }
    void unplug() {
        SDL_JoystickClose(m_joystick);
        m_joystick = nullptr;
        // Its device index is where it is now among the joysticks.
        for (int i = 0; i < SDL_NumJoysticks(); i++) {
            if (SDL_JoystickIsVirtual(i)) {
                ASSERT_EQ(SDL_JoystickDetachVirtual(i), 0);
            }
        }
    }
    void button(SDL_GameControllerButton b, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(m_joystick, b, down ? 1 : 0), 0);
    }
    void axis(SDL_GameControllerAxis a, int16_t value) {
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(m_joystick, a, value), 0);
    }

  private:
    int m_index = -1;
    SDL_Joystick *m_joystick = nullptr;
};

class padtest : public ::testing::Test {
  protected:
    void SetUp() override {
        padlog = &lines;
        pads = std::make_unique<sdlpads>(notepad);
        ASSERT_TRUE(pads->available()) << lines.size();
    }
    void TearDown() override {
        pads.reset();
        padlog = nullptr;
    }

    // The port bytes (port0 << 8 | port2) of each frame of a run of btime
    // with the SDL pads, doing what actions holds before each frame.
    std::vector<uint16_t> run(uint32_t frames,
                              const std::map<uint32_t, std::function<void()>> &actions) {
        machinerun machine;
        std::vector<uint16_t> ports;
        if (!machine.start("btime")) return ports;
        machine.app->m_pads = pads.get();
        for (uint32_t f = 0; f < frames; f++) {
            auto action = actions.find(f);
            if (action != actions.end()) action->second();
            if (!machine.runto(f + 1)) break;
            ports.push_back((uint16_t)(port0 << 8 | port2));
        }
        machine.app->m_pads = nullptr;
        return ports;
    }

    std::vector<std::string> lines;
    std::unique_ptr<sdlpads> pads;
    virtualpad pad;
};

TEST_F(padtest, ButtonsAndStickChangeThePortsAtTheFramesOfTheKeys) {
    std::vector<uint16_t> bypad =
        run(200, {
                     {0, [&] { pad.plug(); }},
                     {20, [&] { pad.button(SDL_CONTROLLER_BUTTON_A, true); }},
                     {31, [&] { pad.button(SDL_CONTROLLER_BUTTON_A, false); }},
                     {40, [&] { pad.button(SDL_CONTROLLER_BUTTON_BACK, true); }},
                     {41, [&] { pad.button(SDL_CONTROLLER_BUTTON_BACK, false); }},
                     {50,
                      [&] {
                          pad.button(SDL_CONTROLLER_BUTTON_START, true);
                          pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
                      }},
                     {52, [&] { pad.button(SDL_CONTROLLER_BUTTON_START, false); }},
                     {80, [&] { pad.button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false); }},
                     {90, [&] { pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, true); }},
                     {91,
                      [&] {
                          pad.button(SDL_CONTROLLER_BUTTON_LEFTSHOULDER, false);
                          pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, true);
                      }},
                     {92, [&] { pad.button(SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, false); }},
                     {100, [&] { pad.axis(SDL_CONTROLLER_AXIS_LEFTX, -32768); }},
                     {110, [&] { pad.axis(SDL_CONTROLLER_AXIS_LEFTX, 0); }},
                     {120, [&] { pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 32767); }},
                     {125, [&] { pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -20000); }},
                     {130, [&] { pad.axis(SDL_CONTROLLER_AXIS_LEFTY, 0); }},
                     // Within the dead zone, and buttons no input has.
                     {140,
                      [&] {
                          pad.axis(SDL_CONTROLLER_AXIS_LEFTX, paddeadzone / 2);
                          pad.axis(SDL_CONTROLLER_AXIS_LEFTY, -paddeadzone / 2);
                          pad.button(SDL_CONTROLLER_BUTTON_X, true);
                          pad.button(SDL_CONTROLLER_BUTTON_Y, true);
                      }},
                     {150, [&] { pad.unplug(); }},
                 });
    std::vector<uint16_t> bykeys = portsbyframe(
        "button1@20-30,coina@40,start1@50-51,right1@50-79,start2@90,coinb@91,left1@100-109,"
        "down1@120-124,up1@125-129",
        nullptr, 200);
    ASSERT_EQ(bypad.size(), 200u);
    for (uint32_t f = 0; f < 200; f++)
        EXPECT_EQ(bypad[f], bykeys[f]) << "frame " << f;
    EXPECT_EQ(bypad[25] >> 8, 0xEF); // the button, not a port that never moves
}

TEST_F(padtest, PadsPluggedInAndOutDuringARunAreTakenInAndLogged) {
    std::vector<uint16_t> bypad =
        run(120, {
                     // Held before it is plugged in: it counts from its first poll.
                     {10, [&] { pad.plug(); }},
                     {11, [&] { pad.button(SDL_CONTROLLER_BUTTON_DPAD_UP, true); }},
                     // Unplugged while held: nothing stays held.
                     {30, [&] { pad.unplug(); }},
                     {60,
                      [&] {
                          pad.plug();
                          pad.button(SDL_CONTROLLER_BUTTON_A, true);
                      }},
                     {70, [&] { pad.unplug(); }},
                 });
    EXPECT_EQ(bypad, portsbyframe("up1@11-29,button1@60-69", nullptr, 120));
    EXPECT_EQ(pads->count(), 0);
    ASSERT_EQ(lines.size(), 4u);
    for (int i = 0; i < 4; i++) {
        const char *expected = i % 2 ? "gamepad disconnected: " : "gamepad connected: ";
        EXPECT_EQ(lines[i].rfind(expected, 0), 0u) << lines[i];
        EXPECT_GT(lines[i].size(), strlen(expected)) << "the pad's name";
    }
}

TEST_F(padtest, NoPadChangesNothing) {
    EXPECT_EQ(run(80, {}), portsbyframe("", nullptr, 80));
    EXPECT_EQ(pads->count(), 0);
    EXPECT_TRUE(lines.empty());
}

} // namespace
