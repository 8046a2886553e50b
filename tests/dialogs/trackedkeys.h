// The fake desktop with the front end's key state: the Qt key tracker
// answers the queries, and a run of the debugger polls it as the program's
// desktop does.
#pragma once

#include "platform/fake/fakeplatform.h"
#include "platform/qt/keytracker.h"

class trackedkeys : public fakedesktop {
  public:
    int keystate(int vkey) override {
        fakedesktop::keystate(vkey);
        return tracker.keystate(vkey);
    }
    void beginrun() override {
        fakedesktop::beginrun();
        tracker.beginpoll();
    }
    void endrun() override {
        tracker.endpoll();
        fakedesktop::endrun();
    }
    keytracker tracker;
};
