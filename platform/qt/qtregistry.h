// The registry store over QSettings in its native format (organisation
// "Kelpmoor", application "vemra"; on Linux $XDG_CONFIG_HOME/Kelpmoor/vemra.conf).
// A key "Software\Kelpmoor\vemra\NAME" is the group NAME (deeper keys nest
// groups), so "...\settings" and "...\dips" are the groups settings and dips.
//
//     qtregistry store;
//     CVemraApp app(desk, store, ui);   // loadsettings/savesettings go through it
//
// One save is one write: the values set through a handle, and through the
// handles opened from it, reach the file together when the last of them is
// closed (QSettings writes a temporary file and renames it over the old one),
// so a save killed at any moment leaves the file as it was before or after
// it. A value write fails at once when the file cannot be written.
//
// A damaged file reads as one without values, on every read: Qt reports the
// damage only to the first QSettings that parses a file, so the store
// remembers which state of the file it found damaged.
#pragma once

#include "platform/registry.h"

class qtregistry : public registry {
  public:
    // Fails for a group that holds no values (the key is not there) and for
    // paths outside the program's own key.
    int openkey(const char *path, regkey **result) override;
    // Always opens a path inside the program's key; nothing is written until a
    // value is set.
    int createkey(const char *path, regkey **result) override;
};
