// The windows the menu opens besides the main frame: the modeless debugger
// and messages windows and the modal settings, ROM viewer, about, input and
// DIP switch dialogs.
// The front end hands these to CVemraApp through its uifactory.
#pragma once

#include "host/vemra.h"

// Create and show the modeless windows; the application owns the result and
// deletes it to close the window.
messagesview *makemessageswindow(CVemraApp &app);
debuggerview *makedebuggerwindow(CVemraApp &app);

// Run the modal dialogs, owned by the main window.
void runsettingsdialog(CVemraApp &app);
void runromviewer(CVemraApp &app);
void runaboutbox(CVemraApp &app);
void runinputdialog(CVemraApp &app);
// The DIP switches of the loaded set (nothing while none is loaded).
void rundipdialog(CVemraApp &app);
// The debugger's memory window and breakpoint list, modeless, one of each.
void runmemorywindow(CVemraApp &app);
void runbreakpointlist(CVemraApp &app);
// The video viewer, modeless, one.
void runvideoviewer(CVemraApp &app);
// After a load: the set's labels and stored breakpoints, in force at once.
void debuggersetloaded(CVemraApp &app);
