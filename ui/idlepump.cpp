#include "ui/idlepump.h"

#include <QApplication>
#include <QEvent>

#include "host/vemra.h"
#include "ui/qtdesktop.h"

idlepump::idlepump(CVemraApp &app, qtdesktop &desk) : m_app(app), m_desk(desk) {
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &idlepump::fire);
    m_desk.setidlewake([this] { wake(); });
}

idlepump::~idlepump() {
    end();
    m_desk.setidlewake(nullptr);
}

void idlepump::wake() {
    m_woken = true;
    if (!m_ended && !m_timer.isActive()) m_timer.start();
}

void idlepump::end() {
    m_ended = true;
    m_timer.stop();
    if (m_watching) qApp->removeEventFilter(this);
    m_watching = false;
}

bool idlepump::blocked() const { return m_desk.inmodal() || QApplication::activeModalWidget(); }

void idlepump::fire() {
    if (m_inidle) {
        // A nested loop inside OnIdle: the outer call decides what follows.
        m_timer.stop();
        return;
    }
    if (m_watching && !blocked()) {
        qApp->removeEventFilter(this);
        m_watching = false;
    }
    if (blocked()) {
        // The desktop's own boxes wake the pump as they close; any other
        // modal window unblocks the main frame when it goes.
        m_timer.stop();
        if (!m_watching) qApp->installEventFilter(this);
        m_watching = true;
        return;
    }
    m_inidle = true;
    m_woken = false;
    bool more = m_app.OnIdle(0);
    m_inidle = false;
    if (m_ended) return;
    if (more || m_woken)
        m_timer.start();
    else
        m_timer.stop();
}

bool idlepump::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::WindowUnblocked && !blocked()) {
        qApp->removeEventFilter(this);
        m_watching = false;
        wake();
    }
    return QObject::eventFilter(watched, event);
}
