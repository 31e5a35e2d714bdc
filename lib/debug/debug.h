// SPDX-License-Identifier: Zlib
// Tracked memory and streams, the heap check, shutdown handlers and the
// library's assertion.
//
// Every block from Debug_Malloc/Debug_Calloc/Debug_Strdup carries a header
// (size, module, line, links) ending in a guard, and a guard after the
// caller's bytes; the live blocks form one list that Debug_CheckHeap checks
// and walks. Each call takes the caller's source module path and line;
// the macros below supply them.
#pragma once

#include <cstdio>

// Heap status codes of Debug_CheckHeap and Debug_HeapWalk.
inline constexpr int HEAPOK = 0;        // consistent; in a walk: one more block delivered
inline constexpr int HEAPEMPTY = 1;     // no blocks
inline constexpr int HEAPBADBEGIN = 2;  // the list's start is damaged
inline constexpr int HEAPBADNODE = 3;   // a block's header or guard is damaged
inline constexpr int HEAPEND = 4;       // the walk reached the end
inline constexpr int HEAPBADPTR = 5;    // the walk was handed an address that is not a live block

// Layout around a block: the header takes DEBUG_HEADER_SIZE bytes before the
// caller's address (its last DEBUG_GUARD_SIZE bytes are the front guard), and
// DEBUG_GUARD_SIZE guard bytes follow the caller's bytes.
inline constexpr unsigned DEBUG_GUARD_SIZE = 16;
inline constexpr unsigned DEBUG_HEADER_SIZE = 64;

// One step of a heap walk. Start with address null; each HEAPOK step
// delivers the next block. used is 0 for a block in use, nonzero for a free one.
struct DEBUG_HEAPINFO {
    void* address;
    unsigned size;
    int used;
};

// Registers Debug_Done with atexit.
void Debug_Init();
// Runs the done handlers newest first, frees their nodes, and warns about
// allocations still outstanding.
void Debug_Done();
// Registers a handler for Debug_Done (nothing is registered if its node cannot be allocated).
void Debug_AtDone(void (*handler)());
// Checks the heap; when damaged, reports and walks it. Returns the last status.
int Debug_CheckHeap();
// One walk step over the live blocks; see DEBUG_HEAPINFO.
int Debug_HeapWalk(DEBUG_HEAPINFO* info);
// Makes the next count allocations fail as if the allocator had run out of
// memory (errno ENOMEM), to exercise callers' out-of-memory paths.
void Debug_SimulateFailures(int count);
// The same after the next successes allocations have succeeded.
void Debug_SimulateFailuresAfter(int successes, int count);
// Number of successful allocations minus releases of non-null pointers.
int Debug_Outstanding();

void* Debug_Malloc(unsigned size, const char* module, int line);
void* Debug_Calloc(int items, int size, const char* module, int line);
char* Debug_Strdup(const char* text, const char* module, int line);
// Takes the address of the caller's pointer; frees the block and nulls the pointer.
void Debug_Free(void** variable, const char* module, int line);
// fopen of a DOS path; the stream is unbuffered.
FILE* Debug_Fopen(const char* path, const char* mode, const char* module, int line);
int Debug_Fclose(FILE* stream, const char* module, int line);

// The library's assertion: on a zero condition restores the text screen
// (through the hook), prints the failed expression and ends the program
// through exit with status DEBUG_ASSERT_EXIT_STATUS. The status is 4, apart
// from the host's own (2 for a bad input script, 3 when a headless script ends).
void Debug_Assert(int condition, int line, const char* module, const char* expression);
inline constexpr int DEBUG_ASSERT_EXIT_STATUS = 4;
// Installs the routine that returns the display to text mode (Graph_Done); null removes it.
void Debug_SetAssertHook(void (*restore_screen)());

// Debug_Free for a pointer variable of any type, without type punning.
template <class T>
inline void Debug_FreeVariable(T*& variable, const char* module, int line) {
    void* block = const_cast<void*>(static_cast<const void*>(variable));
    Debug_Free(&block, module, line);
    variable = static_cast<T*>(block);
}

#define DEBUG_MALLOC(size) Debug_Malloc((size), __FILE__, __LINE__)
#define DEBUG_CALLOC(items, size) Debug_Calloc((items), (size), __FILE__, __LINE__)
#define DEBUG_STRDUP(text) Debug_Strdup((text), __FILE__, __LINE__)
#define DEBUG_FREE(variable) Debug_FreeVariable((variable), __FILE__, __LINE__)
#define DEBUG_FOPEN(path, mode) Debug_Fopen((path), (mode), __FILE__, __LINE__)
#define DEBUG_FCLOSE(stream) Debug_Fclose((stream), __FILE__, __LINE__)
#define DEBUG_ASSERT(expr) Debug_Assert((expr) ? 1 : 0, __LINE__, __FILE__, #expr)
