// The idle hook of the Qt front end: calls the application's OnIdle from a
// zero-interval timer (which fires whenever the event queue is empty) while
// it has work, and stops the timer when OnIdle returns false, so a stopped
// or empty program waits for window events. The desktop's wakeidle starts it
// again.
//
//     idlepump pump(*app, desk);             // desk.wakeidle() -> pump.wake()
//     app->InitInstance(cmdline);            // a start wakes it
//     QApplication::exec();
//     pump.end();
//
// While a modal dialog, a box or the file dialog is open, emulation pauses:
// the pump waits until the last of them closes, and a frame never starts
// inside another one (a box shown from a frame runs a nested loop).
#pragma once

#include <QObject>
#include <QTimer>

class CVemraApp;
class qtdesktop;

class idlepump : public QObject {
  public:
    idlepump(CVemraApp &app, qtdesktop &desk);
    ~idlepump() override;

    // OnIdle has work: call it once the event queue is empty.
    void wake();
    // No more calls, whatever wakes it (the main frame has closed).
    void end();

    bool active() const { return m_timer.isActive(); }

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void fire();
    bool blocked() const;

    CVemraApp &m_app;
    qtdesktop &m_desk;
    QTimer m_timer;
    bool m_inidle = false;
    bool m_woken = false;    // a wake came while OnIdle ran
    bool m_watching = false; // waiting for a modal window to close
    bool m_ended = false;
};
