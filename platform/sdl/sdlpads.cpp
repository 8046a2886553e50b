#include "platform/sdl/sdlpads.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

namespace {

// A joystick on the plain mapping has buttons up to the right shoulder; its
// directions come from its hat and axes.
const int plainbuttons = pad_rightshoulder + 1;

} // namespace

sdlpads::sdlpads(void (*notify)(const char *text)) : m_notify(notify) {
    // Qt keeps SIGINT and SIGTERM; pads keep working while another program's
    // window has the focus (there is no SDL window to have it).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    if (SDL_Init(SDL_INIT_GAMECONTROLLER) != 0) {
        say("gamepads unavailable: %s", SDL_GetError());
        return;
    }
    m_started = true;
    // The pads present now are logged at start, not at the first frame; their
    // device-added events still come and find them open.
    for (int i = 0; i < SDL_NumJoysticks(); i++)
        add(i);
    if (m_pads.empty()) say("no gamepad found", nullptr);
}

sdlpads::~sdlpads() {
    if (!m_started) return;
    for (const pad &p : m_pads) {
        if (p.controller)
            SDL_GameControllerClose(p.controller);
        else
            SDL_JoystickClose(p.joystick);
    }
    m_pads.clear();
    SDL_Quit();
}

void sdlpads::say(const char *format, const char *name) {
    if (!m_notify) return;
    char line[256];
    snprintf(line, sizeof line, format, name ? name : "");
    m_notify(line);
}

void sdlpads::add(int deviceindex) {
    SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceindex);
    if (instance < 0) return; // gone again before it was taken in
    for (const pad &p : m_pads)
        if (p.instance == instance) return;
    if (SDL_IsGameController(deviceindex)) {
        SDL_GameController *controller = SDL_GameControllerOpen(deviceindex);
        if (!controller) {
            say("gamepad could not be opened: %s", SDL_GetError());
            return;
        }
        const char *name = SDL_GameControllerName(controller);
        m_pads.push_back({controller, SDL_GameControllerGetJoystick(controller), instance,
                          name ? name : "gamepad"});
        say("gamepad connected: %s", m_pads.back().name.c_str());
        return;
    }
    SDL_Joystick *joystick = SDL_JoystickOpen(deviceindex);
    if (!joystick) {
        say("gamepad could not be opened: %s", SDL_GetError());
        return;
    }
    const char *name = SDL_JoystickName(joystick);
    m_pads.push_back({nullptr, joystick, instance, name ? name : "joystick"});
    say("gamepad connected: %s (no SDL mapping: taken with the plain one, first hat and first two "
        "axes as the joystick, buttons by number)",
        m_pads.back().name.c_str());
}

void sdlpads::remove(int instance) {
    for (size_t i = 0; i < m_pads.size(); i++) {
        pad &p = m_pads[i];
        if (p.instance != instance) continue;
        say("gamepad disconnected: %s", p.name.c_str());
        if (p.controller)
            SDL_GameControllerClose(p.controller);
        else
            SDL_JoystickClose(p.joystick);
        m_pads.erase(m_pads.begin() + (long)i);
        return;
    }
}

uint32_t sdlpads::held(const pad &p, int *x, int *y) const {
    uint32_t buttons = 0;
    if (p.controller) {
        for (int b = 0; b < padbuttoncount; b++)
            if (SDL_GameControllerGetButton(p.controller, (SDL_GameControllerButton)b))
                buttons |= padbit(b);
        *x = SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_LEFTX);
        *y = SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_LEFTY);
        return buttons;
    }
    int count = SDL_JoystickNumButtons(p.joystick);
    for (int b = 0; b < plainbuttons && b < count; b++)
        if (SDL_JoystickGetButton(p.joystick, b)) buttons |= padbit(b);
    if (SDL_JoystickNumHats(p.joystick) > 0) {
        Uint8 hat = SDL_JoystickGetHat(p.joystick, 0);
        if (hat & SDL_HAT_UP) buttons |= padbit(pad_dpup);
        if (hat & SDL_HAT_DOWN) buttons |= padbit(pad_dpdown);
        if (hat & SDL_HAT_LEFT) buttons |= padbit(pad_dpleft);
        if (hat & SDL_HAT_RIGHT) buttons |= padbit(pad_dpright);
    }
    int axes = SDL_JoystickNumAxes(p.joystick);
    *x = axes > 0 ? SDL_JoystickGetAxis(p.joystick, 0) : 0;
    *y = axes > 1 ? SDL_JoystickGetAxis(p.joystick, 1) : 0;
    return buttons;
}

padstate sdlpads::poll() {
    padstate state;
    if (!m_started) return state;
    // A button pressed and released between two polls still counts once, as
    // a key pressed since the last query does.
    uint32_t pressed = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        // Every joystick comes as a joystick; one with a mapping comes as a
        // controller too, and is found open already.
        case SDL_JOYDEVICEADDED:
        case SDL_CONTROLLERDEVICEADDED: add(event.jdevice.which); break;
        case SDL_JOYDEVICEREMOVED:
        case SDL_CONTROLLERDEVICEREMOVED: remove(event.jdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (event.cbutton.button < padbuttoncount) pressed |= padbit(event.cbutton.button);
            break;
        case SDL_JOYBUTTONDOWN:
            for (const pad &p : m_pads)
                if (!p.controller && p.instance == event.jbutton.which &&
                    event.jbutton.button < plainbuttons)
                    pressed |= padbit(event.jbutton.button);
            break;
        default: break;
        }
    }
    int leftx = 0, lefty = 0;
    for (const pad &p : m_pads) {
        int x = 0, y = 0;
        state.buttons |= held(p, &x, &y);
        // Of several pads, the stick pushed furthest counts on each axis.
        if (std::abs(x) > std::abs(leftx)) leftx = x;
        if (std::abs(y) > std::abs(lefty)) lefty = y;
    }
    state.buttons |= pressed;
    state.leftx = (int16_t)leftx;
    state.lefty = (int16_t)lefty;
    return state;
}

std::vector<std::string> sdlpads::connected() const {
    std::vector<std::string> names;
    for (const pad &p : m_pads)
        names.push_back(p.name);
    return names;
}
