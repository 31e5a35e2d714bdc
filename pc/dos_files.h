// SPDX-License-Identifier: Zlib
// DOS file services of the emulated PC: opening files, and the directory
// search with its attribute filter, over the host file system.
//
// The library speaks DOS paths: "\" separates directories and a drive prefix
// "X:" may come first. Every service turns such a path into a host path with
// pc_dos_path before the host sees it. A path that names an existing file or
// directory exactly as given is a host name and is taken as it is (so
// "a\b.spr" and "c:other.spr" open the host files of those names); only
// other paths are converted:
// - each "\" becomes "/";
// - the host has no drives: every drive letter names the one host file system,
//   so "C:\GAME\A.INI" is "/GAME/A.INI" and "c:a.ini" is "a.ini" in the current
//   directory (a bare "C:" is the current directory);
// - DOS names ignore case: a component that does not exist as written is
//   matched without regard to case against the names in its directory (the
//   first in byte order wins), so "HLOG.INI" opens "hlog.ini". A file that is
//   created keeps the case it was given unless a file of that name in another
//   case already exists, which is then the one written.
// Other host paths (e.g. from the command line) pass through unchanged too,
// as they hold neither "\" nor a drive prefix.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>

#include <vector>

// DOS has text and binary handles; the host has only one kind.
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_TEXT
#define O_TEXT 0
#endif

// DOS file attribute bits, as the directory search reports and filters them.
inline constexpr unsigned PC_A_NORMAL = 0x00;  // a plain file
inline constexpr unsigned PC_A_RDONLY = 0x01;  // host: a file the owner may not write
inline constexpr unsigned PC_A_HIDDEN = 0x02;  // host: a name starting with "."
inline constexpr unsigned PC_A_SYSTEM = 0x04;  // host: devices, pipes, sockets, links to directories
inline constexpr unsigned PC_A_VOLID = 0x08;   // volume label (the host has none)
inline constexpr unsigned PC_A_SUBDIR = 0x10;  // directory
inline constexpr unsigned PC_A_ARCH = 0x20;    // host: every plain file

// DOS error codes of the directory search.
inline constexpr int PC_DOS_FILE_NOT_FOUND = 2;
inline constexpr int PC_DOS_PATH_NOT_FOUND = 3;
inline constexpr int PC_DOS_NO_MORE_FILES = 18;

inline constexpr size_t PC_DOS_HOST_PATH_SIZE = 4096;  // host path buffers
inline constexpr size_t PC_DOS_NAME_SIZE = 256;        // one file name

// The find record of a directory search. It holds no host resources, so a
// search may be abandoned at any point and the record simply released.
struct PC_FIND {
    // Search state (private to the services).
    uint64_t search_id;                     // names the search's listing in the services' cache
    char directory[PC_DOS_HOST_PATH_SIZE];  // host directory being searched
    char pattern[PC_DOS_NAME_SIZE];         // name pattern with "?" and "*"
    char last[PC_DOS_NAME_SIZE];            // name of the last entry delivered
    uint8_t search_attrib;                  // attribute filter of the search
    uint8_t step;                           // 0: "." next, 1: ".." next, 2: the other names
    // The entry found.
    uint8_t attrib;    // PC_A_ bits
    uint16_t wr_time;  // DOS packed time of the last write (hours, minutes, seconds / 2)
    uint16_t wr_date;  // DOS packed date (year - 1980, month, day)
    uint32_t size;     // bytes (at most 0xFFFFFFFF)
    char name[PC_DOS_NAME_SIZE];
};

// Turns a DOS path into a host path (see above) in out. Returns 1, or 0 with
// out empty when the path does not fit in size bytes.
int pc_dos_path(const char* dos_path, char* out, size_t size);

// errno of an open for reading refused because the path names no regular
// file (a pipe, a device, a directory): reading it could wait for ever.
inline constexpr int PC_DOS_NOT_REGULAR_FILE = 0x10000;  // beyond the host's own codes
// The text of an errno value: "not a regular file" for the PC's own, else
// the host's strerror.
const char* pc_dos_strerror(int error);

// Low-level open of a DOS path with the host's O_ flags; permission is used
// with O_CREAT. An open for reading only never waits, and is refused with
// PC_DOS_NOT_REGULAR_FILE unless the path names a regular file. Returns the
// handle, or -1 with errno set.
int pc_dos_open(const char* path, int flags, int permission);
// Reads up to count bytes from a handle, again after reads the host splits or
// interrupts. Returns how many arrived: fewer than count only at the end of
// the file or on a read error.
long long pc_dos_read(int handle, void* buffer, long long count);
// Reads the whole file behind a handle, from its start, into out: the path
// entries of the file readers hand these bytes to their memory cores. A file
// of more than limit bytes is refused (errno EFBIG) before anything is read.
// Returns 0, or -1 with errno set (EIO when the file ended early).
int pc_dos_read_all(int handle, size_t limit, std::vector<uint8_t>* out);
// Opens a DOS path for reading (regular files only, without waiting), reads
// it whole as pc_dos_read_all does and closes it. 0, or -1 with errno set.
int pc_dos_read_file(const char* path, size_t limit, std::vector<uint8_t>* out);
// fopen of a DOS path; the DOS text-mode letter "t" in mode is accepted. A
// mode that only reads ("r", "rb") opens regular files only, as pc_dos_open.
FILE* pc_dos_fopen(const char* path, const char* mode);
// remove of a DOS path; 0 on success, else -1 with errno set.
int pc_dos_remove(const char* path);
// 1 if the DOS path names an existing file or directory, else 0.
int pc_dos_exists(const char* path);

// Saving a file so that a failed save leaves the old one as it was. The data
// go to a temporary file in the target's directory, which replaces the
// target only once every write, the sync and the close have succeeded; on
// any failure the temporary file is removed. A new file gets permission as
// creat would give it (less the umask), a replaced one keeps its mode. A
// target that exists and is not a regular file (a device, a pipe) is written
// in place, and is never replaced or removed. A link is followed: the file
// it names is the one replaced.
struct PC_SAVE {
    FILE* file;                             // the stream to write the data to
    char target[PC_DOS_HOST_PATH_SIZE];     // host path of the file saved
    char temporary[PC_DOS_HOST_PATH_SIZE];  // empty when written in place
};
// Starts a save to a DOS path, or to a host path taken as it is. Returns
// save->file, or null with errno set (nothing was created).
FILE* pc_dos_save_begin(const char* path, int permission, PC_SAVE* save);
FILE* pc_save_begin(const char* host_path, int permission, PC_SAVE* save);
// Ends a save: flushes, syncs and closes the stream and puts the file in
// place. 0, or -1 with errno set and the target unchanged.
int pc_save_commit(PC_SAVE* save);
// Gives a save up: closes the stream and removes the temporary file. errno
// keeps the reason of the failure that led here.
void pc_save_abandon(PC_SAVE* save);

// Starts a directory search. pattern is a DOS path whose last component may
// hold the wildcards "?" and "*" (matched without regard to case; a final ".*"
// also matches names without an extension, so "*.*" matches every name).
// Entries with the hidden, system or subdirectory bit are delivered only when
// attributes holds that bit; read-only and archive entries always are. A
// subdirectory search delivers "." and ".." first, then the other names in
// byte order. Fills record with the first entry and returns 0, or returns
// PC_DOS_FILE_NOT_FOUND / PC_DOS_PATH_NOT_FOUND (errno ENOENT).
int pc_dos_findfirst(const char* pattern, unsigned attributes, PC_FIND* record);
// Delivers the next entry into record: 0, or PC_DOS_NO_MORE_FILES (errno ENOENT).
int pc_dos_findnext(PC_FIND* record);
// Ends a search. Nothing to release; kept for the shape of the DOS services.
int pc_dos_findclose(PC_FIND* record);
