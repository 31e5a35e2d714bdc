// The host: connects the emulated PC to the real machine. MORVIT_VIDEO=headless
// selects the headless host; otherwise an SDL2 window opens when the program
// first sets a graphics mode. MORVIT_SCRIPT=FILE replays an input script.
#pragma once

// Called first thing in main(): reads the environment, checks the script
// (a bad line ends the program with status 2) and installs the PC's hooks.
// program is the name used in messages ("morvit").
void host_start(const char* program, int argc, char** argv);

// Hook run when the user closes the window: the program sets its quit flag.
// Without a hook the host returns the display to text mode and exits 0.
void host_set_quit_hook(void (*hook)());

// Write the picture on display as a 640x480 8-bit indexed PNG with the DAC as
// palette (6-bit values widened). Returns true when written.
bool host_write_shot(const char* path);
