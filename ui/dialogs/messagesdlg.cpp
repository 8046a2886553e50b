#include <QCloseEvent>
#include <QListWidget>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>

#include "host/log.h"
#include "ui/dialogs/dialogclasses.h"
#include "ui/dialogs/dialogs.h"

CMessagesDlg::CMessagesDlg(CVemraApp &app) : QDialog(nullptr), m_app(app) {
    setWindowTitle("messages");
    // A sizing border, a system menu, no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(dialogfont());
    dialogunits du = unitsof(font());
    resize(du.size(296, 169));

    m_list = new QListWidget(this);
    m_list->setObjectName("1012");
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Every line is one text row; the list may grow to any length.
    m_list->setUniformItemSizes(true);
    m_list->setGeometry(du.rect(0, 0, 295, 170));

    for (const std::string &line : messagelog)
        m_list->addItem(QString::fromStdString(line));
    // The newest lines in sight, so that the list follows the next ones.
    m_list->scrollToBottom();
}

void CMessagesDlg::addline(const char *text) {
    if (!m_list) return;
    // The list follows new lines while it shows the end, and stays where the
    // user scrolled it otherwise.
    const QScrollBar *bar = m_list->verticalScrollBar();
    const bool atend = bar->value() >= bar->maximum();
    m_list->addItem(QString::fromUtf8(text));
    if (atend) m_list->scrollToBottom();
}

void CMessagesDlg::resizeEvent(QResizeEvent *event) {
    QDialog::resizeEvent(event);
    // The first show delivers the initial size without an old one: the list
    // keeps its template size until the window is really resized.
    if (m_list && event->oldSize().isValid()) m_list->setGeometry(rect());
}

void CMessagesDlg::reject() { closewindow(); }

void CMessagesDlg::closeEvent(QCloseEvent *event) {
    event->accept();
    closewindow();
}

void CMessagesDlg::closewindow() {
    hide();
    // The application deletes this window: not from inside its own handler.
    QTimer::singleShot(0, this, [this] {
        if (m_app.m_messages == this) m_app.togglemessages();
    });
}

messagesview *makemessageswindow(CVemraApp &app) {
    CMessagesDlg *window = new CMessagesDlg(app);
    besidemainframe(window);
    window->show();
    window->raise();
    return window;
}
