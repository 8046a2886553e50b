/*
 * Turns plain C-style requests into Qt, xcb and std::chrono calls and keeps no state between them.
 * Text comes in as local 8-bit strings and becomes QString on its way to a dialog; a chosen path
 * goes back as file-name bytes in the caller's buffer. qtopenfile() takes its filter text from
 * qtfilterlist(), and both dialogs block until the user closes them.
 */
#include "platform/qt/qtservices.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QStringList>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <xcb/xcb.h>

#include "platform/desktop.h"

bool windowmanaged() {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    // Off X11, and below when the server gives no atom reply, the answer falls back to managed.
    if (!connection) return true;
    static const char name[] = "_NET_SUPPORTING_WM_CHECK";
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, sizeof name - 1, name), nullptr);
    if (!atom) return true;
    const xcb_atom_t check = atom->atom;
    free(atom);
    if (check == XCB_ATOM_NONE) return false; // never interned: no manager ever set it
    const xcb_screen_t *root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_get_property_reply_t *property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root->root, check, XCB_ATOM_WINDOW, 0, 1),
        nullptr);
    // The length counts bytes: one 32-bit window id makes 4, a missing property or one of another
    // type 0.
    const bool managed = property && xcb_get_property_value_length(property) == 4;
    free(property);
    return managed;
}

void qtmessagebox(const char *text, const char *caption, unsigned flags) {
    QMessageBox box((flags & mb_iconerror) ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QString::fromLocal8Bit(caption), QString::fromLocal8Bit(text), QMessageBox::Ok,
                    nullptr);
    // The texts are the program's own messages, never markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

int64_t steadyfrequency() { return 1000000000; }

// The cast fixes the unit whatever the clock's own tick, so a difference over steadyfrequency() is
// seconds: 16000000 / 1000000000 = 0.016.
int64_t steadycounter() {
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count();
}

QString qtfilterlist(const char *const *filters) {
    QStringList list;
    // A null list gives an empty text, and a description without a pattern ends the loop.
    for (int i = 0; filters && filters[i] && filters[i + 1]; i += 2) {
        QString description = QString::fromLocal8Bit(filters[i]);
        int open = description.lastIndexOf('(');
        // Only a closing last bracket is cut: "sets (old) (*.zip)" keeps "sets (old)".
        if (open > 0 && description.endsWith(')')) description.truncate(open);
        // The system separates patterns with ';', Qt with spaces.
        QString pattern = QString::fromLocal8Bit(filters[i + 1]).replace(';', ' ');
        list << description.trimmed() + " (" + pattern + ")";
    }
    return list.join(";;");
}

bool qtopenfile(QWidget *owner, const char *title, const char *const *filters,
                const char *initialdir, char *result, size_t size) {
    // A size of 0 would make size - 1 wrap below.
    if (!result || size == 0) return false;
    QString path = QFileDialog::getOpenFileName(
        owner, QString::fromLocal8Bit(title), QString::fromLocal8Bit(initialdir ? initialdir : ""),
        qtfilterlist(filters));
    if (path.isEmpty() || !QFileInfo::exists(path)) return false;
    QByteArray bytes = QFile::encodeName(path);
    size_t n = std::min((size_t)bytes.size(), size - 1);
    memcpy(result, bytes.constData(), n);
    result[n] = 0;
    return true;
}
