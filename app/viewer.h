// SPDX-License-Identifier: Zlib
// The sprite viewer: `morvit palettefile.pal spritefile.spr [frame rotation]`.
#pragma once

// Runs the viewer with the program's arguments; returns the exit status
// (0 after Escape or Viewer_Quit, 1 after a usage error or a failed load).
int Viewer_Main(int argc, char** argv);

// Ends the viewer's loop as Escape does (the host calls it when the window closes).
void Viewer_Quit(void);

// Colour bank bank (0 to VIEWER_BANKS - 1) as the viewer draws remapped runs
// through it: a remap table on a 256-byte boundary that moves the colours
// 32 to 41 to another group of ten and leaves every other colour as it is.
inline constexpr int VIEWER_BANKS = 8;
const unsigned char* Viewer_RemapBank(int bank);
