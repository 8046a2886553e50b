/*
 * Maps the setting's number to a heap-allocated blitter, not yet initialised.
 */
#include "video/qt/makeblitter.h"

#include "video/qt/dxblitter.h"
#include "video/qt/gdiblitter.h"

blitter *makeblitter(int kind) {
    if (kind == 1) return new dxblitter;
    return new gdiblitter;
}
