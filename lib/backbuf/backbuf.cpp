// SPDX-License-Identifier: Zlib
// The library's full-screen back buffer.
#include "lib/backbuf/backbuf.h"

#include "lib/debug/debug.h"
#include "lib/log/log.h"

BITMAP* backbuf = nullptr;

void Backbuf_Init(void) {
    if (backbuf)  // already there: keep it rather than leak it
        return;
    backbuf = static_cast<BITMAP*>(DEBUG_MALLOC(sizeof(BITMAP)));
    if (backbuf && Bitmap_Init(backbuf, SCREEN_WIDTH, SCREEN_HEIGHT, nullptr)) {
        Bitmap_Clear(backbuf, nullptr, nullptr, 0);
        return;
    }
    Log_Print(LOG_ERROR, "Couldn't allocate backbuffer!");
    DEBUG_FREE(backbuf);  // a record without pixels is no back buffer
}

void Backbuf_Done(void) {
    if (!backbuf) return;
    Bitmap_Done(backbuf);
    DEBUG_FREE(backbuf);
}
