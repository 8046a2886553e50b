// The desktop services of the Qt front end that need no main frame: message
// boxes, the monotonic counter, the file-open dialog and the program paths.
// The front end's desktop (ui/qtdesktop.h) forwards to these.
#pragma once

#include <cstddef>
#include <cstdint>

class QString;
class QWidget;

// A modal box with no parent, an OK button, and the critical icon for
// mb_iconerror (no icon otherwise). Returns when dismissed.
void qtmessagebox(const char *text, const char *caption, unsigned flags);

// Whether a window manager places and frames the windows: false only on an
// X server where none runs (no window names itself on the root's
// _NET_SUPPORTING_WM_CHECK), where a window has to take a state such as
// fullscreen's size itself.
bool windowmanaged();

// std::chrono::steady_clock in nanoseconds.
int64_t steadyfrequency();
int64_t steadycounter();

// QFileDialog filter text for pairs of description and pattern ended by a
// null entry: "romsets (*.zip)" with "*.zip" gives "romsets (*.zip)", and a
// pattern replaces the one the description shows, since Qt filters by the text
// in the parentheses ("romsets (*.*)" with "*" gives "romsets (*)").
QString qtfilterlist(const char *const *filters);

// The file-open dialog over owner. False when cancelled or when the chosen
// file does not exist; otherwise its path, cut to size - 1 characters.
bool qtopenfile(QWidget *owner, const char *title, const char *const *filters,
                const char *initialdir, char *result, size_t size);
