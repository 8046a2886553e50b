/*
 * Answers the program's desktop calls by passing them to the main frame, the key tracker or the
 * platform services. Calls that need the frame do nothing or return a neutral value until
 * createmainframe has run. Boxes, file dialogs and debugger runs share one depth count, and when
 * it falls back to zero the idle hook is woken.
 */
#include "ui/qtdesktop.h"

#include <QAction>
#include <QString>
#include <cstdio>

#include "host/log.h"
#include "platform/monotonic.h"
#include "platform/paths.h"
#include "platform/qt/qtservices.h"
#include "ui/mainframe.h"
#include "video/qt/videowidget.h"

qtdesktop::qtdesktop() = default;

qtdesktop::~qtdesktop() {
    // The gate's lambdas read m_frame, which delete leaves non-null, so they must go before the
    // frame does.
    m_keys.setgate(nullptr, nullptr);
    delete m_frame;
}

void qtdesktop::messagebox(const char *text, const char *caption, unsigned flags) {
    if (m_unattended) {
        // Nobody is there to click it: the log and the session's error
        // output say it instead.
        logmsg("%s\n", text);
        fprintf(stderr, "vemra: %s\n", text);
        return;
    }
    m_modal++;
    qtmessagebox(text, caption, flags);
    endmodal();
}

// Nested uses wake nothing until the outermost ends: a box shown during a run takes m_modal from 1
// to 2 and back to 1, and only endrun reaches 0.
void qtdesktop::endmodal() {
    m_modal--;
    if (!m_modal) wakeidle();
}

void qtdesktop::settitle(const char *text) {
    if (m_frame) m_frame->setWindowTitle(QString::fromLocal8Bit(text));
}

void qtdesktop::enablecommand(unsigned id, bool enabled) {
    if (m_frame) m_frame->enablecommand(id, enabled);
}

void qtdesktop::checkcommand(unsigned id, bool checked) {
    if (m_frame) m_frame->checkcommand(id, checked);
}

void qtdesktop::shownote(const char *text) {
    if (m_frame) m_frame->view()->setnote(QString::fromUtf8(text));
}

int qtdesktop::keystate(int vkey) { return m_keys.keystate(vkey); }

void qtdesktop::beginrun() {
    m_modal++;
    m_keys.beginpoll();
}

void qtdesktop::endrun() {
    // Polling ends first because endmodal may call the wake hook at once.
    m_keys.endpoll();
    endmodal();
}

int64_t qtdesktop::perffrequency() { return steadyfrequency(); }

int64_t qtdesktop::perfcounter() { return steadycounter(); }

// The counter is steady_clock's nanoseconds, which CLOCK_MONOTONIC gives.
void qtdesktop::sleepuntil(int64_t until) { monotonicsleepuntil(until); }

void qtdesktop::wakeidle() {
    // Calling an empty std::function would throw.
    if (m_wake) m_wake();
}

bool qtdesktop::openfile(const char *title, const char *const *filters, const char *initialdir,
                         char *result, size_t size) {
    m_modal++;
    bool chosen = qtopenfile(m_frame, title, filters, initialdir, result, size);
    endmodal();
    return chosen;
}

bool qtdesktop::modulefilename(char *result, size_t size) { return programfilename(result, size); }

bool qtdesktop::currentdirectory(char *result, size_t size) {
    return workingdirectory(result, size);
}

bool qtdesktop::fullpathname(const char *path, char *result, size_t size) {
    return absolutepath(path, result, size);
}

void qtdesktop::createmainframe() {
    // A second call keeps the existing frame and its key gate.
    if (m_frame) return;
    m_frame = new CMainFrame;
    // The game's keys are the main frame's: not those typed in a menu, a
    // dialog or another window, nor keys no input has.
    m_keys.setgate([this] { return m_frame && m_frame->haskeyboard(); },
                   [this](int vkey, Qt::KeyboardModifiers modifiers) {
                       return m_frame && m_frame->takesgamekey(vkey, modifiers);
                   });
}

void qtdesktop::movemainframe(int x, int y) {
    if (m_frame) m_frame->move(x, y);
}

void qtdesktop::setclientsize(int cx, int cy) {
    if (m_frame) m_frame->setclientsize(cx, cy);
}

void qtdesktop::showmainframe() {
    if (m_frame) m_frame->showonscreen();
}

// The handle is the frame's inner view, not the frame itself.
windowhandle qtdesktop::mainwindow() { return m_frame ? m_frame->view() : nullptr; }

// Without a frame the requested size comes back unchanged.
int qtdesktop::fitclientsize(int size) { return m_frame ? m_frame->fitclientsize(size) : size; }

void qtdesktop::closemainframe() {
    // A frame that is hidden or already closed gets no second close.
    if (m_frame && m_frame->isVisible()) m_frame->close();
}
