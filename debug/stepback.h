// The debugger's step back, over rewind's history of frames: one frame back,
// and back to the last stop (the state the machine had when a breakpoint
// stopped it or the debugger was opened), with both CPUs, the memory and
// the picture as they were then.
//
//     notestop(app);                      // at each stop
//     if (!framebackcommand(d, app, &why)) say(why);
//     backtostopcommand(d, app, &why);
//     debuggerframe(app);                 // after the debugger ran a frame
#pragma once

#include <string>

#include "debug/debugger.h"
#include "host/vemra.h"

// The machine as it is now is the last stop.
void notestop(CVemraApp &app);
// Whether there is a last stop of the loaded set to go back to.
bool havestop();
// A frame the debugger ran whole goes into the history, as a frame played does.
void debuggerframe(CVemraApp &app);

// Each rebuilds the debugger's view at the selected CPU's pc and returns
// true, or says in why what kept it ("no frame to go back to", ...) and
// changes nothing.
bool framebackcommand(debugger &d, CVemraApp &app, std::string *why);
bool backtostopcommand(debugger &d, CVemraApp &app, std::string *why);
