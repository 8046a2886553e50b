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

// A virtual game controller with every standard button and axis, or a
// joystick SDL has no mapping for, as an arcade-stick encoder is: two axes, a
// hat and twelve buttons.
class virtualpad {
  public:
    void plug() {
        m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER,
                                            SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(m_index, 0) << SDL_GetError();
        m_joystick = SDL_JoystickOpen(m_index);
        ASSERT_NE(m_joystick, nullptr) << SDL_GetError();
    }
    void plugstick() {
        SDL_VirtualJoystickDesc desc;
        SDL_zero(desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_ARCADE_STICK;
        desc.naxes = 2;
        desc.nbuttons = 12;
        desc.nhats = 1;
        desc.name = "Arcade encoder";
        m_index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(m_index, 0) << SDL_GetError();
        ASSERT_FALSE(SDL_IsGameController(m_index)) << "SDL has a mapping for it";
        m_joystick = SDL_JoystickOpen(m_index);
        ASSERT_NE(m_joystick, nullptr) << SDL_GetError();
    }
    void hat(Uint8 value) { ASSERT_EQ(SDL_JoystickSetVirtualHat(m_joystick, 0, value), 0); }
    void rawbutton(int b, bool down) {
        ASSERT_EQ(SDL_JoystickSetVirtualButton(m_joystick, b, down ? 1 : 0), 0);
    }
    void rawaxis(int a, int16_t value) {
        ASSERT_EQ(SDL_JoystickSetVirtualAxis(m_joystick, a, value), 0);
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
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "no gamepad found"); // at start
    for (int i = 1; i < 5; i++) {
        const char *expected = i % 2 ? "gamepad connected: " : "gamepad disconnected: ";
        EXPECT_EQ(lines[i].rfind(expected, 0), 0u) << lines[i];
        EXPECT_GT(lines[i].size(), strlen(expected)) << "the pad's name";
    }
}

TEST_F(padtest, NoPadChangesNothing) {
    EXPECT_EQ(run(80, {}), portsbyframe("", nullptr, 80));
    EXPECT_EQ(pads->count(), 0);
    EXPECT_TRUE(pads->connected().empty());
    EXPECT_EQ(lines, std::vector<std::string>{"no gamepad found"});
}

TEST_F(padtest, PadsPresentAtStartAreTakenInAndLoggedAtOnce) {
    pads.reset();
    lines.clear();
    // Plugged in before the pads start, with the joystick part of SDL of its own.
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
    pad.plug();
    virtualpad stick;
    stick.plugstick();
    pads = std::make_unique<sdlpads>(notepad);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "gamepad connected: Virtual Controller");
    EXPECT_EQ(lines[1], "gamepad connected: Arcade encoder (no SDL mapping: taken with the "
                        "plain one, first hat and first two axes as the joystick, buttons by "
                        "number)");
    EXPECT_EQ(pads->connected(),
              (std::vector<std::string>{"Virtual Controller", "Arcade encoder"}));
    // Their device-added events find them open: no second line, no second pad.
    pads->poll();
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(pads->count(), 2);
    pad.button(SDL_CONTROLLER_BUTTON_X, true);
    stick.rawbutton(4, true);
    EXPECT_EQ(pads->poll().buttons, padbit(pad_x) | padbit(pad_back));
}

// An arcade-stick encoder without an SDL mapping: its hat and first two axes
// are the joystick and its buttons count by number (0 the button, 4 coin A,
// 6 start 1 with the default buttons); button 11 drives nothing, where a
// mapped pad's button 11 would be the d-pad.
TEST_F(padtest, AJoystickWithoutAMappingPlaysByItsHatAxesAndButtonNumbers) {
    std::vector<uint16_t> bystick = run(160, {
                                                 {0, [&] { pad.plugstick(); }},
                                                 {20, [&] { pad.rawbutton(0, true); }},
                                                 {31, [&] { pad.rawbutton(0, false); }},
                                                 {40, [&] { pad.rawbutton(4, true); }},
                                                 {41, [&] { pad.rawbutton(4, false); }},
                                                 {50, [&] { pad.rawbutton(6, true); }},
                                                 {52, [&] { pad.rawbutton(6, false); }},
                                                 {60, [&] { pad.hat(SDL_HAT_RIGHTUP); }},
                                                 {70, [&] { pad.hat(SDL_HAT_CENTERED); }},
                                                 {80, [&] { pad.rawaxis(0, -32768); }},
                                                 {90, [&] { pad.rawaxis(0, 0); }},
                                                 {100, [&] { pad.rawaxis(1, 32767); }},
                                                 {110, [&] { pad.rawaxis(1, 0); }},
                                                 {120, [&] { pad.rawbutton(11, true); }},
                                                 {130, [&] { pad.unplug(); }},
                                             });
    EXPECT_EQ(bystick, portsbyframe("button1@20-30,coina@40,start1@50-51,right1@60-69,"
                                    "up1@60-69,left1@80-89,down1@100-109",
                                    nullptr, 160));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].rfind("gamepad connected: Arcade encoder (no SDL mapping", 0), 0u)
        << lines[1];
    EXPECT_EQ(lines[2], "gamepad disconnected: Arcade encoder");
}

} // namespace
