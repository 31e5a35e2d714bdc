// The sprite viewer: `morvit palettefile.pal spritefile.spr [frame rotation]`.
#pragma once

// Runs the viewer with the program's arguments; returns the exit status
// (0 after Escape or Viewer_Quit, 1 after a usage error or a failed load).
int Viewer_Main(int argc, char** argv);

// Ends the viewer's loop as Escape does (the host calls it when the window closes).
void Viewer_Quit(void);
