/*
 * Holds a plain pointer it never deletes; message boxes are dropped while it is null.
 */
#include "platform/desktop.h"

namespace {
desktop *current = nullptr;
}

void setplatformdesktop(desktop *d) { current = d; }

desktop *platformdesktop() { return current; }

void platformmessagebox(const char *text, const char *caption, unsigned flags) {
    if (current) current->messagebox(text, caption, flags);
}
