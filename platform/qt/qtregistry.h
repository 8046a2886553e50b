// The registry store over QSettings in its native format (organisation
// "Kelpmoor", application "vemra"; on Linux $XDG_CONFIG_HOME/Kelpmoor/vemra.conf).
// A key "Software\Kelpmoor\vemra\NAME" is the group NAME (deeper keys nest
// groups), so "...\settings" and "...\dips" are the groups settings and dips.
//
//     qtregistry store;
//     CVemraApp app(desk, store, ui);   // loadsettings/savesettings go through it
//
// Every handle opens its own QSettings for each operation, so an error of one
// write never sticks to the next, and each write is synced to the file at once
// (QSettings writes a temporary file and renames it over the old one).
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
