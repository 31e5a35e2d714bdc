// SPDX-License-Identifier: Zlib
// Tracked allocations over the standard allocator, tracked streams, the heap
// check and walk over the list of live blocks, shutdown handlers and the
// library's assertion. Messages go through Log_Print.
#include "lib/debug/debug.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lib/log/log.h"
#include "pc/dos_files.h"

namespace {

constexpr std::uint32_t kBlockMagic = 0x4B4C4244;   // "DBLK"
constexpr std::uint32_t kAnchorMagic = 0x48434E41;  // "ANCH"
constexpr unsigned char kGuardByte = 0xFD;

// Lies at the start of each allocation; the front guard fills the rest of
// DEBUG_HEADER_SIZE, so the caller's bytes stay 16-byte aligned.
struct BlockHeader {
    std::uint32_t magic;
    std::int32_t line;
    BlockHeader* prev;
    BlockHeader* next;
    std::size_t size;
    std::size_t size_check;  // ~size, so a damaged size is seen before it is used
    const char* module;
};
static_assert(sizeof(BlockHeader) + DEBUG_GUARD_SIZE <= DEBUG_HEADER_SIZE);
static_assert(DEBUG_HEADER_SIZE % 16 == 0);

struct DoneNode {
    DoneNode* next;
    void (*handler)();
};

// The live blocks form a circular list through this anchor, oldest first.
BlockHeader anchor = {kAnchorMagic, 0, &anchor, &anchor, 0, ~std::size_t{0}, nullptr};
DoneNode* done_handlers = nullptr;
int outstanding = 0;
int sequence = 0;
int successes_before_failures = 0;
int failures_to_simulate = 0;
void (*assert_hook)() = nullptr;
bool ending = false;  // an assertion or Debug_Done is under way

unsigned long address_of(const void* pointer) {
    return static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(pointer));
}

unsigned char* user_bytes(BlockHeader* header) { return reinterpret_cast<unsigned char*>(header) + DEBUG_HEADER_SIZE; }

BlockHeader* header_of(void* block) {
    return reinterpret_cast<BlockHeader*>(static_cast<unsigned char*>(block) - DEBUG_HEADER_SIZE);
}

unsigned char* front_guard(BlockHeader* header) { return user_bytes(header) - DEBUG_GUARD_SIZE; }

unsigned char* back_guard(BlockHeader* header) { return user_bytes(header) + header->size; }

bool guard_intact(const unsigned char* guard) {
    for (unsigned i = 0; i < DEBUG_GUARD_SIZE; ++i) {
        if (guard[i] != kGuardByte) {
            return false;
        }
    }
    return true;
}

bool header_intact(const BlockHeader* header, const BlockHeader* prev) {
    return header->magic == kBlockMagic && header->prev == prev && header->size_check == ~header->size;
}

// Status of one block reached from prev: HEAPOK, or the kind of damage.
int check_block(BlockHeader* header, const BlockHeader* prev) {
    if (!header_intact(header, prev)) {
        return prev == &anchor ? HEAPBADBEGIN : HEAPBADNODE;
    }
    if (!guard_intact(front_guard(header)) || !guard_intact(back_guard(header))) {
        return HEAPBADNODE;
    }
    return HEAPOK;
}

void describe(DEBUG_HEAPINFO* info, BlockHeader* header) {
    info->address = user_bytes(header);
    info->size = static_cast<unsigned>(header->size);
    info->used = 0;
}

// Walks the list from its start; stops at the first damage. Free blocks are
// given back to the standard allocator at once, so there is none to fill.
int check_list() {
    if (anchor.magic != kAnchorMagic) {
        return HEAPBADBEGIN;
    }
    if (anchor.next == &anchor) {
        return HEAPEMPTY;
    }
    const BlockHeader* prev = &anchor;
    for (BlockHeader* header = anchor.next; header != &anchor; header = header->next) {
        const int status = check_block(header, prev);
        if (status != HEAPOK) {
            return status;
        }
        prev = header;
    }
    return HEAPOK;
}

void link_block(BlockHeader* header, std::size_t size, const char* module, int line) {
    header->magic = kBlockMagic;
    header->line = line;
    header->size = size;
    header->size_check = ~size;
    header->module = module;
    std::memset(front_guard(header), kGuardByte, DEBUG_GUARD_SIZE);
    std::memset(back_guard(header), kGuardByte, DEBUG_GUARD_SIZE);
    header->prev = anchor.prev;
    header->next = &anchor;
    anchor.prev->next = header;
    anchor.prev = header;
}

void unlink_block(BlockHeader* header) {
    header->prev->next = header->next;
    header->next->prev = header->prev;
    header->magic = 0;
}

// Takes a block of size caller bytes, zeroed if asked; null with errno set on failure.
void* take_block(std::size_t size, bool zeroed) {
    if (successes_before_failures > 0) {
        --successes_before_failures;
    } else if (failures_to_simulate > 0) {
        --failures_to_simulate;
        errno = ENOMEM;
        return nullptr;
    }
    const std::size_t total = size + DEBUG_HEADER_SIZE + DEBUG_GUARD_SIZE;
    void* raw = zeroed ? std::calloc(1, total) : std::malloc(total);
    return raw;
}

// Links a fresh block into the list and counts it; returns the caller's address.
void* track(void* raw, std::size_t size, const char* module, int line) {
    auto* header = static_cast<BlockHeader*>(raw);
    link_block(header, size, module, line);
    ++outstanding;
    return user_bytes(header);
}

void trace_alloc(const void* block, unsigned size, const char* module, int line) {
    ++sequence;
    Log_Print(LOG_MEM, "ALLOC Address [0x%08lX] [%06d] size [0x%06X] in [%s] @ line [%d]", address_of(block), sequence,
              size, module, line);
}

void report_walk_end(int status, const DEBUG_HEAPINFO& info) {
    const char* use = info.used == 0 ? "Used" : "Unused";
    const char* damage = nullptr;
    switch (status) {
        case HEAPEMPTY:
            Log_Print(LOG_ERROR, "  Heap walk was successful : empty heap!?\n");
            return;
        case HEAPEND:
            Log_Print(LOG_ERROR, "  Heap walk was successful!?\n");
            return;
        case HEAPBADBEGIN:
            damage = "damaged heap";
            break;
        case HEAPBADNODE:
            damage = "bad node in heap";
            break;
        case HEAPBADPTR:
            damage = "bad pointer to heap";
            break;
        default:
            Log_Print(LOG_ERROR, "Unknown heap walk error\n");
            return;
    }
    Log_Print(LOG_ERROR, "  Heap walk error %s block at 0x%08lX of size %4.4x : %s\n", use, address_of(info.address),
              info.size, damage);
}

// Flushes and ends at once: exit may not run again while exit handlers run.
[[noreturn]] void end_now() {
    std::fflush(nullptr);
    std::_Exit(DEBUG_ASSERT_EXIT_STATUS);
}

}  // namespace

void Debug_SimulateFailures(int count) { Debug_SimulateFailuresAfter(0, count); }

void Debug_SimulateFailuresAfter(int successes, int count) {
    successes_before_failures = successes > 0 ? successes : 0;
    failures_to_simulate = count > 0 ? count : 0;
}

void Debug_Init() { std::atexit(Debug_Done); }

void Debug_Done() {
    const bool was_ending = ending;
    ending = true;
    DoneNode* node = done_handlers;
    done_handlers = nullptr;
    while (node != nullptr) {
        DoneNode* current = node;
        node = node->next;
        current->handler();
        void* block = current;
        Debug_Free(&block, __FILE__, 50);
    }
    done_handlers = nullptr;
    if (outstanding != 0) {
        Log_Print(LOG_ERROR, "Debug warning: %d outstanding allocations on call to Debug_Done\n", outstanding);
    }
    ending = was_ending;
}

void Debug_AtDone(void (*handler)()) {
    auto* node = static_cast<DoneNode*>(Debug_Malloc(sizeof(DoneNode), __FILE__, 271));
    if (node == nullptr) {
        return;
    }
    node->handler = handler;
    node->next = done_handlers;
    done_handlers = node;
}

int Debug_CheckHeap() {
    const int status = check_list();
    if (status == HEAPBADBEGIN) {
        Log_Print(LOG_ERROR, "Debug error: Heap has been damaged! (HEAPBADBEGIN)\n");
    } else if (status == HEAPBADNODE) {
        Log_Print(LOG_ERROR, "Debug error: Heap has a bad node or has been damaged! (HEAPBADNODE)\n");
    } else {
        return status;
    }
    DEBUG_HEAPINFO info = {nullptr, 0, 0};
    int walk = HEAPOK;
    while ((walk = Debug_HeapWalk(&info)) == HEAPOK) {
    }
    report_walk_end(walk, info);
    return walk;
}

int Debug_HeapWalk(DEBUG_HEAPINFO* info) {
    if (anchor.magic != kAnchorMagic) {
        return HEAPBADBEGIN;
    }
    if (anchor.next == &anchor) {
        return info->address == nullptr ? HEAPEMPTY : HEAPBADPTR;
    }
    // Find the block the record names by following the list from its start,
    // so an address that is not a live block is never read through.
    BlockHeader* prev = &anchor;
    if (info->address != nullptr) {
        BlockHeader* header = anchor.next;
        while (header != &anchor && user_bytes(header) != info->address) {
            const int status = check_block(header, prev);
            if (status != HEAPOK) {
                describe(info, header);
                return status;
            }
            prev = header;
            header = header->next;
        }
        if (header == &anchor) {
            return HEAPBADPTR;
        }
        prev = header;
    }
    BlockHeader* next = prev->next;
    if (next == &anchor) {
        return HEAPEND;
    }
    describe(info, next);
    return check_block(next, prev);
}

int Debug_Outstanding() { return outstanding; }

void* Debug_Malloc(unsigned size, const char* module, int line) {
    void* raw = take_block(size, false);
    void* block = nullptr;
    if (raw != nullptr) {
        block = track(raw, size, module, line);
    } else {
        const char* reason = std::strerror(errno);
        Debug_CheckHeap();
        Log_Print(LOG_ERROR, "Debug error: Could not malloc %d bytes in source file %s, line %d : %s\n",
                  static_cast<int>(size), module, line, reason);
    }
    trace_alloc(block, size, module, line);
    return block;
}

void* Debug_Calloc(int items, int size, const char* module, int line) {
    // Negative counts would turn into huge unsigned sizes: refuse them as the allocator would.
    const bool valid = items >= 0 && size >= 0;
    const std::size_t bytes = valid ? static_cast<std::size_t>(items) * static_cast<std::size_t>(size) : 0;
    void* raw = valid ? take_block(bytes, true) : (errno = ENOMEM, nullptr);
    void* block = nullptr;
    if (raw != nullptr) {
        block = track(raw, bytes, module, line);
    } else {
        const char* reason = std::strerror(errno);
        Debug_CheckHeap();
        Log_Print(LOG_ERROR,
                  "Debug error: Could not calloc %d items of size %d bytes in source file %s, line %d : %s\n", items,
                  size, module, line, reason);
    }
    trace_alloc(block, static_cast<unsigned>(items) * static_cast<unsigned>(size), module, line);
    return block;
}

char* Debug_Strdup(const char* text, const char* module, int line) {
    const std::size_t bytes = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(Debug_Malloc(static_cast<unsigned>(bytes), module, line));
    if (copy != nullptr) {
        std::memcpy(copy, text, bytes);
    }
    return copy;
}

void Debug_Free(void** variable, const char* module, int line) {
    void* block = *variable;
    ++sequence;
    Log_Print(LOG_MEM, "FREE  Address [0x%08lX] [%06d]                 in [%s] @ line [%d]", address_of(block),
              sequence, module, line);
    if (block == nullptr) {
        return;
    }
    BlockHeader* header = header_of(block);
    if (header->magic != kBlockMagic) {
        // Not a live tracked block (released twice, or never ours): freeing it would corrupt the heap.
        Log_Print(
            LOG_ERROR,
            "Debug error: Could not free block at [0x%08lX] in source file %s, line %d : not an allocated block\n",
            address_of(block), module, line);
        *variable = nullptr;
        return;
    }
    unlink_block(header);
    std::free(header);
    *variable = nullptr;
    --outstanding;
}

FILE* Debug_Fopen(const char* path, const char* mode, const char* module, int line) {
    FILE* stream = pc_dos_fopen(path, mode);
    if (stream == nullptr) {
        Log_Print(LOG_ERROR, "Debug error: Could not open file %s in mode \"%s\" in source file %s, line %d : %s\n",
                  path, mode, module, line, pc_dos_strerror(errno));
        return nullptr;
    }
    std::setbuf(stream, nullptr);
    return stream;
}

int Debug_Fclose(FILE* stream, const char* module, int line) {
    const int result = std::fclose(stream);
    if (result != 0) {
        Log_Print(LOG_ERROR, "Debug error: Could not close file in source file %s, line %d : %s\n", module, line,
                  std::strerror(errno));
    }
    return result;
}

void Debug_SetAssertHook(void (*restore_screen)()) { assert_hook = restore_screen; }

void Debug_Assert(int condition, int line, const char* module, const char* expression) {
    if (condition != 0) {
        return;
    }
    // A second failure while ending (in the hook or an exit handler) must not
    // call exit again: report it and stop.
    const bool nested = ending;
    ending = true;
    if (!nested && assert_hook != nullptr) {
        assert_hook();
    }
    static constexpr const char* kAbortMessage = "ABNORMAL PROGRAM TERMINATION\n\n[%s :: %d] ASSERT (%s);\n";
    std::printf(kAbortMessage, module, line, expression);
    Log_Print(LOG_ERROR, kAbortMessage, module, line, expression);
    if (nested) {
        end_now();
    }
    std::exit(DEBUG_ASSERT_EXIT_STATUS);
}
