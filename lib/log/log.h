// SPDX-License-Identifier: Zlib
// Channel logging: Log_Print writes one tagged, time-stamped line to the log
// file (opened, appended to and closed per message) and, if enabled, to
// standard output, when the channel's bit is in the mask. "hlog.ini" can set
// the mask, the outputs and the file name at start-up.
#pragma once

#include <cstdio>

#include <vector>

#include "pc/dos_files.h"

inline constexpr unsigned LOG_ERROR = 0x0001;
inline constexpr unsigned LOG_WARN = 0x0002;
inline constexpr unsigned LOG_DIAG = 0x0004;
inline constexpr unsigned LOG_KAZ = 0x0008;
inline constexpr unsigned LOG_QUO = 0x0010;
inline constexpr unsigned LOG_VEX = 0x0020;
inline constexpr unsigned LOG_WIB = 0x0040;
inline constexpr unsigned LOG_ZUN = 0x0080;
inline constexpr unsigned LOG_DEV8 = 0x0100;
inline constexpr unsigned LOG_DEV9 = 0x0200;
inline constexpr unsigned LOG_MEM = 0x4000;
inline constexpr unsigned LOG_FOPEN = 0x8000;

// Size of the formatting buffers, terminator included.
inline constexpr unsigned LOG_BUFFER_SIZE = 1024;

#define LOG_PRINTF_LIKE(format_index) __attribute__((format(printf, format_index, format_index + 1)))

// Formats and writes one line on channel (see the file comment).
void Log_Print(unsigned channel, const char* format, ...) LOG_PRINTF_LIKE(2);
// Enables bits; returns 1 if any of them was already enabled, else 0.
unsigned char Log_ChannelOn(unsigned bits);
// Disables bits; returns 1 if any of them was enabled, else 0.
unsigned char Log_ChannelOff(unsigned bits);
// Reads "hlog.ini" from directory and places the log file there.
void Log_Init(const char* directory);

// Developer channels: format, then log the finished text unchanged.
void Log_Kaz(const char* format, ...) LOG_PRINTF_LIKE(1);
void Log_Quo(const char* format, ...) LOG_PRINTF_LIKE(1);
void Log_Vex(const char* format, ...) LOG_PRINTF_LIKE(1);
void Log_Wib(const char* format, ...) LOG_PRINTF_LIKE(1);
void Log_Zun(const char* format, ...) LOG_PRINTF_LIKE(1);
void Log_Dev8(const char* format, ...) LOG_PRINTF_LIKE(1);
void Log_Dev9(const char* format, ...) LOG_PRINTF_LIKE(1);

// fopen of a DOS path with an open trace on LOG_FOPEN and a warning on failure.
FILE* Log_Fopen(const char* path, const char* mode);
// open of a DOS path with an open trace on LOG_FOPEN and an error on failure;
// a third argument (the permission) is read only when flags hold O_CREAT.
// Returns the handle or -1.
int Log_Open(const char* path, int flags, ...);
// Starts a save to a DOS path through the PC's save service (a temporary file
// renamed over the target at pc_save_commit), with the same open trace and
// error as Log_Open of a file opened for writing. Returns save->file or null.
FILE* Log_SaveBegin(const char* path, int permission, PC_SAVE* save);
// A loader's read of a whole file: opened with Log_Open (read-only, binary)
// and read into bytes, at most limit bytes. On failure prints the loader's
// line on standard output, "Error opening KIND file PATH : REASON" or
// "Error FAILING KIND file PATH : REASON" (REASON "file too large" over the
// limit), and returns false.
bool Log_ReadLoaderFile(const char* path, size_t limit, const char* kind, const char* failing,
                        std::vector<uint8_t>* bytes);
