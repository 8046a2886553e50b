// The desktop seam on Qt: the main frame's title and menu states, key state
// from the tracked key events, and the services of platform/qt. It owns the
// main frame from createmainframe until it is destroyed itself, which the
// program does after the application object, so the blitter's shutdown never
// meets a freed window.
#pragma once

#include <functional>

#include "platform/desktop.h"
#include "platform/qt/keytracker.h"

class CMainFrame;

class qtdesktop : public desktop {
  public:
    qtdesktop();
    ~qtdesktop() override;
    qtdesktop(const qtdesktop &) = delete;
    qtdesktop &operator=(const qtdesktop &) = delete;

    void messagebox(const char *text, const char *caption, unsigned flags) override;
    // While the program ends for the system's request (a signal), no box
    // waits for a click: each is logged and written to standard error.
    void setunattended(bool on) { m_unattended = on; }
    void settitle(const char *text) override;
    void enablecommand(unsigned id, bool enabled) override;
    void checkcommand(unsigned id, bool checked) override;
    void shownote(const char *text) override;
    int keystate(int vkey) override;
    void beginrun() override;
    void endrun() override;
    int64_t perffrequency() override;
    int64_t perfcounter() override;
    void sleepuntil(int64_t until) override;
    void wakeidle() override;
    bool openfile(const char *title, const char *const *filters, const char *initialdir,
                  char *result, size_t size) override;
    bool modulefilename(char *result, size_t size) override;
    bool currentdirectory(char *result, size_t size) override;
    bool fullpathname(const char *path, char *result, size_t size) override;
    void createmainframe() override;
    void movemainframe(int x, int y) override;
    void setclientsize(int cx, int cy) override;
    void showmainframe() override;
    windowhandle mainwindow() override;
    int fitclientsize(int size) override;

    // Null until createmainframe.
    CMainFrame *frame() const { return m_frame; }
    // Closes the frame if it is still open (storing its position and size).
    void closemainframe();
    // A box or the file dialog of this desktop is open, or a run of the
    // debugger polls keys: the idle hook waits.
    bool inmodal() const { return m_modal > 0; }
    // What wakeidle calls (the program's idle pump), also when the last box
    // or file dialog of this desktop closes; none by default.
    void setidlewake(std::function<void()> wake) { m_wake = std::move(wake); }

  private:
    void endmodal();

    CMainFrame *m_frame = nullptr;
    keytracker m_keys;
    int m_modal = 0;
    bool m_unattended = false;
    std::function<void()> m_wake;
};
