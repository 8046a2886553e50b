#include "platform/sdl/sdlpads.h"

#include <SDL.h>
#include <cstdio>
#include <cstdlib>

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
    // Pads present at start arrive as device-added events at the first poll.
}

sdlpads::~sdlpads() {
    if (!m_started) return;
    for (const pad &p : m_pads)
        SDL_GameControllerClose(p.controller);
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
    for (const pad &p : m_pads)
        if (p.instance == instance) return;
    SDL_GameController *controller = SDL_GameControllerOpen(deviceindex);
    if (!controller) {
        say("gamepad could not be opened: %s", SDL_GetError());
        return;
    }
    m_pads.push_back({controller, instance});
    say("gamepad connected: %s", SDL_GameControllerName(controller));
}

void sdlpads::remove(int instance) {
    for (size_t i = 0; i < m_pads.size(); i++) {
        if (m_pads[i].instance != instance) continue;
        say("gamepad disconnected: %s", SDL_GameControllerName(m_pads[i].controller));
        SDL_GameControllerClose(m_pads[i].controller);
        m_pads.erase(m_pads.begin() + (long)i);
        return;
    }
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
        case SDL_CONTROLLERDEVICEADDED: add(event.cdevice.which); break;
        case SDL_CONTROLLERDEVICEREMOVED: remove(event.cdevice.which); break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (event.cbutton.button < padbuttoncount) pressed |= padbit(event.cbutton.button);
            break;
        default: break;
        }
    }
    int leftx = 0, lefty = 0;
    for (const pad &p : m_pads) {
        for (int b = 0; b < padbuttoncount; b++)
            if (SDL_GameControllerGetButton(p.controller, (SDL_GameControllerButton)b))
                state.buttons |= padbit(b);
        // Of several pads, the stick pushed furthest counts on each axis.
        int x = SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_LEFTX);
        int y = SDL_GameControllerGetAxis(p.controller, SDL_CONTROLLER_AXIS_LEFTY);
        if (std::abs(x) > std::abs(leftx)) leftx = x;
        if (std::abs(y) > std::abs(lefty)) lefty = y;
    }
    state.buttons |= pressed;
    state.leftx = (int16_t)leftx;
    state.lefty = (int16_t)lefty;
    return state;
}
