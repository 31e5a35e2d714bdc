// SPDX-License-Identifier: Zlib
// lib/backbuf: the library's one full-screen back buffer.
#pragma once

#include "lib/graph/graph.h"

extern BITMAP* backbuf;  // 640 x 480, null until Backbuf_Init succeeds

// Allocates and clears the back buffer to colour 0; logs
// "Couldn't allocate backbuffer!" on LOG_ERROR when it cannot.
void Backbuf_Init(void);
void Backbuf_Done(void);  // releases it; backbuf becomes null
