#include "host/settings.h"
#include "host/vemra.h"
#include "ui/logic/uilogic.h"

// Index 0 is the software blitter, 1 the OpenGL one, as the setting stores them.
const char *const blitternames[2] = {"software", "OpenGL"};

void settingsok(CVemraApp &app, int comboindex, int limitfps) {
    // No selection (-1) reads as 0xFF, which no blitter has: it always switches.
    uint8_t sel = (uint8_t)comboindex;
    if (sel != settings::blitter) switchblitter(app, sel);
    settings::framelimit = (uint8_t)limitfps;
}

void switchblitter(CVemraApp &app, uint8_t sel) {
    // A build without blitters has nothing to switch to.
    if (!app.m_ui.makeblitter) return;

    palettecopy *copy = nullptr;
    if (app.m_blitter) {
        app.m_blitter->savepalette(&copy);
        app.m_blitter->shutdown();
        delete app.m_blitter;
        app.m_blitter = nullptr;
    }

    settings::blitter = sel;
    if (sel > 1) settings::blitter = 0;
    blitter *next = app.m_ui.makeblitter(settings::blitter);

    if (next->init(256, 256, 256, app.m_desktop.mainwindow())) {
        if (copy) next->restorepalette(copy);
    } else {
        errorbox(app.m_desktop, "error initing blitter");
    }
    delete copy;
    // Installed even when init failed: the scheduler meets its null frame.
    app.m_blitter = next;
    app.setshownframe(nullptr);
    // The colours carried over go on fading.
    if (!app.m_running) app.wakeidle();
}
