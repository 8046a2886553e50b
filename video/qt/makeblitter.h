// The blitters by the setting's number, for the front end's uifactory.
#pragma once

#include "video/blitter.h"

// 1 gives a new dxblitter, anything else a new gdiblitter; the caller owns it.
blitter *makeblitter(int kind);
