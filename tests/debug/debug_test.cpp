// SPDX-License-Identifier: Zlib
// Tracked memory, the heap check and walk, done handlers and the assertion,
// observed through the log file the messages end up in.
#include "lib/debug/debug.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "lib/log/log.h"
#include "tests/support/scratch_dir_fixture.h"

namespace {

// Tests the tracked allocator, its heap check and walk, the done handlers, the file wrappers and
// the assertion, mostly by comparing the exact text they leave in halvard.log. The fixture opens
// the error, warning and memory channels, and take_log returns what was logged since the last
// call, because it deletes the file after reading it. The count of outstanding blocks and the
// trace sequence number live on from one test to the next. Tests therefore compare with a saved
// count or a difference, or first assert that the count is 0, and free what they allocate. The
// failing assertions run in a child process, since they end the program.
std::string address_text(const void* pointer) {
    char text[32];
    // Eight digits is a minimum width: null gives 0x00000000, and a longer address is printed in
    // full. Even the 18 characters of a 64-bit address fit in the buffer.
    std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(reinterpret_cast<std::uintptr_t>(pointer)));
    return text;
}

// Each test runs in a fresh directory, so "halvard.log" starts empty there.
class DebugTest : public testing::Test {
protected:
    void SetUp() override {
        // Closing all channels first makes the open set independent of what ran before. LOG_MEM
        // has to be on, because the ALLOC and FREE traces are what many tests read.
        Log_ChannelOff(~0u);
        Log_ChannelOn(LOG_ERROR | LOG_WARN | LOG_MEM);
    }
    void TearDown() override {
        Log_ChannelOff(~0u);
        Log_ChannelOn(LOG_ERROR | LOG_WARN);
    }
    // The log's lines without their time stamps, line feeds kept.
    std::vector<std::string> take_log() {
        std::vector<std::string> lines;
        std::ifstream file("halvard.log");
        std::string line;
        while (std::getline(file, line)) {
            // A message with line feeds of its own continues on lines without a time.
            const bool stamped = line.size() > 9 && line[2] == ':' && line[5] == ':' && line[8] == ' ';
            // A stamp such as "12:34:56 " takes nine characters, so the text kept starts at the
            // channel name. The length test comes first and keeps the indexing in range on short
            // or empty lines. getline drops the line feed, so it is put back to match the logged
            // text.
            lines.push_back((stamped ? line.substr(9) : line) + "\n");
        }
        // Without the removal, a second call in the same test would return the old lines again. If
        // nothing was logged there is no file, and the result is an empty vector, which is how
        // tests assert silence.
        std::filesystem::remove("halvard.log");
        return lines;
    }
    // The sequence number of an ALLOC or FREE trace.
    static int sequence_of(const std::string& line) {
        // In "Address [0x0000ABCD] [000123]" the first "] [" closes the address, so the six digits
        // begin three characters after it. A line without the pattern records a failure and gives
        // -1.
        const std::size_t start = line.find("] [");
        EXPECT_NE(start, std::string::npos) << line;
        return start == std::string::npos ? -1 : std::stoi(line.substr(start + 3, 6));
    }
    // As a member it is built before SetUp and destroyed after TearDown, so both run while the
    // scratch directory is current.
    test_support::ScratchCurrentDir directory_{"debug"};
};

TEST_F(DebugTest, MallocAndFreeTraceAndCount) {
    const int before = Debug_Outstanding();
    void* block = Debug_Malloc(10, "lib/x/x.cpp", 12);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x55, 10);
    EXPECT_EQ(Debug_Outstanding(), before + 1);
    // Has to be taken before the free, which sets the caller's pointer to null.
    const std::string address = address_text(block);
    Debug_Free(&block, "lib/x/x.cpp", 13);
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(Debug_Outstanding(), before);

    const auto lines = take_log();
    ASSERT_EQ(lines.size(), 2u);
    // Read from the log because earlier tests may have advanced the counter. The FREE trace must
    // then carry the very next number.
    const int first = sequence_of(lines[0]);
    char want[160];
    std::snprintf(want, sizeof want, "MEM   ALLOC Address [%s] [%06d] size [0x00000A] in [lib/x/x.cpp] @ line [12]\n",
                  address.c_str(), first);
    EXPECT_EQ(lines[0], want);
    // A FREE trace has no size. The 17 spaces fill the place of " size [0x00000A] ", so the "in"
    // columns line up.
    std::snprintf(want, sizeof want, "MEM   FREE  Address [%s] [%06d]                 in [lib/x/x.cpp] @ line [13]\n",
                  address.c_str(), first + 1);
    EXPECT_EQ(lines[1], want);
}

TEST_F(DebugTest, FreeOfNullTracesAddressZeroAndKeepsTheCount) {
    const int before = Debug_Outstanding();
    void* nothing = nullptr;
    // Freeing null is no error: it writes a FREE trace and uses up a sequence number, but leaves
    // the count alone.
    Debug_Free(&nothing, "m.cpp", 1);
    Debug_Free(&nothing, "m.cpp", 2);
    EXPECT_EQ(Debug_Outstanding(), before);
    const auto lines = take_log();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("FREE  Address [0x00000000]"), std::string::npos) << lines[0];
    EXPECT_EQ(sequence_of(lines[1]), sequence_of(lines[0]) + 1);
}

TEST_F(DebugTest, FailedAllocationsReportTraceZeroAndKeepTheCount) {
    const int before = Debug_Outstanding();
    // The malloc and the strdup use up the two simulated failures. The calloc fails because of its
    // count of -1.
    Debug_SimulateFailures(2);
    EXPECT_EQ(Debug_Malloc(10, "m.cpp", 5), nullptr);
    EXPECT_EQ(Debug_Strdup("abc", "caller.cpp", 6), nullptr);
    EXPECT_EQ(Debug_Calloc(-1, 4, "m.cpp", 7), nullptr);
    EXPECT_EQ(Debug_Outstanding(), before);

    const std::string reason = std::strerror(ENOMEM);
    const auto lines = take_log();
    // Three failures give two lines apiece, the error first and then an ALLOC trace with address
    // zero.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "ERROR Debug error: Could not malloc 10 bytes in source file m.cpp, line 5 : " + reason + "\n");
    EXPECT_EQ(lines[1].rfind("MEM   ALLOC Address [0x00000000] [", 0), 0u) << lines[1];
    EXPECT_NE(lines[1].find("size [0x00000A] in [m.cpp] @ line [5]"), std::string::npos);
    // Four bytes are the three letters and the terminator. The location is the one passed to
    // Debug_Strdup, not a place inside the library.
    EXPECT_EQ(lines[2],
              "ERROR Debug error: Could not malloc 4 bytes in source file caller.cpp, line 6 : " + reason + "\n");
    EXPECT_NE(lines[3].find("in [caller.cpp] @ line [6]"), std::string::npos);
    EXPECT_EQ(lines[4], "ERROR Debug error: Could not calloc -1 items of size 4 bytes in source file m.cpp, line 7 : " +
                            reason + "\n");
    // Failed allocations take sequence numbers too: the traces at indexes 1, 3 and 5 are
    // consecutive, hence the difference of 2.
    EXPECT_EQ(sequence_of(lines[5]), sequence_of(lines[1]) + 2);
}

TEST_F(DebugTest, CallocTracesTheProductAndZeroes) {
    auto* block = static_cast<unsigned char*>(Debug_Calloc(10, 12, "m.cpp", 3));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 120; ++i) {
        EXPECT_EQ(block[i], 0);
    }
    DEBUG_FREE(block);
    const auto lines = take_log();
    ASSERT_EQ(lines.size(), 2u);
    // 10 items of 12 bytes are 120 bytes, 0x78 in the trace.
    EXPECT_NE(lines[0].find("size [0x000078] in [m.cpp] @ line [3]"), std::string::npos) << lines[0];
}

TEST_F(DebugTest, StrdupCopiesAndNamesTheCaller) {
    char* copy = DEBUG_STRDUP("hello");
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "hello");
    DEBUG_FREE(copy);
    EXPECT_EQ(copy, nullptr);
    const auto lines = take_log();
    ASSERT_EQ(lines.size(), 2u);
    // Five letters and the terminator make 6 bytes. The macro supplies this file's own path, so
    // the test needs the compiler to be given the path relative to the source root.
    EXPECT_NE(lines[0].find("size [0x000006] in [tests/debug/debug_test.cpp]"), std::string::npos) << lines[0];
}

TEST_F(DebugTest, SequenceAdvancesWhileTheMemoryChannelIsOff) {
    void* nothing = nullptr;
    Debug_Free(&nothing, "m.cpp", 1);
    // The malloc and free made while the channel is off leave no line but still count. If the
    // first trace is n, they take n + 1 and n + 2, and the last free gets n + 3.
    Log_ChannelOff(LOG_MEM);
    void* block = Debug_Malloc(1, "m.cpp", 2);
    Debug_Free(&block, "m.cpp", 3);
    Log_ChannelOn(LOG_MEM);
    Debug_Free(&nothing, "m.cpp", 4);
    const auto lines = take_log();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(sequence_of(lines[1]), sequence_of(lines[0]) + 3);
}

TEST_F(DebugTest, FreeOfAnUntrackedBlockIsRefused) {
    // The block is twice the header size so that a pointer to its middle has a full header's worth
    // of readable zero bytes in front of it, which Debug_Free can inspect and reject.
    auto* plain = static_cast<unsigned char*>(std::calloc(1, 2 * DEBUG_HEADER_SIZE));
    void* inside = plain + DEBUG_HEADER_SIZE;
    const int before = Debug_Outstanding();
    Debug_Free(&inside, "m.cpp", 9);
    // The pointer is cleared even though the free is refused, so plain is kept to release the
    // block with std::free. In the log the FREE trace comes before the error.
    EXPECT_EQ(inside, nullptr);
    EXPECT_EQ(Debug_Outstanding(), before);
    const auto lines = take_log();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "ERROR Debug error: Could not free block at [" + address_text(plain + DEBUG_HEADER_SIZE) +
                            "] in source file m.cpp, line 9 : not an allocated block\n");
    std::free(plain);
}

// Three done handlers record the order they ran in.
std::string done_order;
// Done handlers take no argument, so they report through a string at namespace scope that the test
// clears first.
void handler_a() { done_order += "A"; }
void handler_b() { done_order += "B"; }
void handler_c() { done_order += "C"; }

TEST_F(DebugTest, DoneRunsHandlersNewestFirstAndWarnsAboutLeaks) {
    ASSERT_EQ(Debug_Outstanding(), 0);
    done_order.clear();
    Debug_AtDone(handler_a);
    Debug_AtDone(handler_b);
    Debug_AtDone(handler_c);
    // Registering a handler makes one tracked allocation of 16 bytes, which stays outstanding
    // until Debug_Done releases it.
    EXPECT_EQ(Debug_Outstanding(), 3);
    Debug_Done();
    EXPECT_EQ(done_order, "CBA");
    EXPECT_EQ(Debug_Outstanding(), 0);
    auto lines = take_log();
    ASSERT_EQ(lines.size(), 6u);
    // The three ALLOC traces precede the three FREE traces. The line numbers are positions in
    // lib/debug/debug.cpp, so moving code there means updating them here.
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(lines[i].find("size [0x000010] in [lib/debug/debug.cpp] @ line [271]"), std::string::npos);
        EXPECT_NE(lines[3 + i].find("FREE  Address"), std::string::npos);
        EXPECT_NE(lines[3 + i].find("in [lib/debug/debug.cpp] @ line [50]"), std::string::npos);
    }

    Debug_Done();  // a second call finds nothing to run
    EXPECT_EQ(done_order, "CBA");
    EXPECT_TRUE(take_log().empty());

    // With the memory channel off, the leak warning is the only line left to compare. Debug_Done
    // reports the block but does not release it, so the test still frees it.
    Log_ChannelOff(LOG_MEM);
    void* leaked = DEBUG_MALLOC(4);
    Debug_Done();
    EXPECT_EQ(take_log(),
              std::vector<std::string>{"ERROR Debug warning: 1 outstanding allocations on call to Debug_Done\n"});
    DEBUG_FREE(leaked);
}

TEST_F(DebugTest, HeapCheckOfAGoodHeapPrintsNothing) {
    ASSERT_EQ(Debug_Outstanding(), 0);
    Log_ChannelOff(LOG_MEM);
    EXPECT_EQ(Debug_CheckHeap(), HEAPEMPTY);
    void* a = DEBUG_MALLOC(3);
    void* b = DEBUG_CALLOC(2, 5);
    EXPECT_EQ(Debug_CheckHeap(), HEAPOK);
    EXPECT_TRUE(take_log().empty());

    // A null address asks for the first block, and later calls go on from the address the previous
    // one stored. Blocks come in the order they were allocated. The used field starts at 1 so that
    // the 0 checked below must come from the walk.
    DEBUG_HEAPINFO info = {nullptr, 0, 1};
    EXPECT_EQ(Debug_HeapWalk(&info), HEAPOK);
    EXPECT_EQ(info.address, a);
    EXPECT_EQ(info.size, 3u);
    EXPECT_EQ(info.used, 0);
    EXPECT_EQ(Debug_HeapWalk(&info), HEAPOK);
    EXPECT_EQ(info.address, b);
    EXPECT_EQ(info.size, 10u);
    EXPECT_EQ(Debug_HeapWalk(&info), HEAPEND);

    // An address that is not a tracked block gives HEAPBADPTR. Starting from null after both frees
    // gives HEAPEMPTY, not HEAPEND.
    int stack_value = 0;
    info.address = &stack_value;
    EXPECT_EQ(Debug_HeapWalk(&info), HEAPBADPTR);
    DEBUG_FREE(a);
    DEBUG_FREE(b);
    info.address = nullptr;
    EXPECT_EQ(Debug_HeapWalk(&info), HEAPEMPTY);
}

TEST_F(DebugTest, DamagedGuardIsABadNode) {
    Log_ChannelOff(LOG_MEM);
    auto* first = static_cast<unsigned char*>(DEBUG_MALLOC(4));
    // 0x2A is 42 bytes, which prints as "002a" and so also shows that the size is in lower-case
    // hex.
    auto* second = static_cast<unsigned char*>(DEBUG_MALLOC(0x2A));
    struct Damage {
        unsigned char* byte;
        const char* where;
    };
    // The bytes hit are the one just past the second block's 42, the one just before that block,
    // and the one just past the first block's four.
    for (const Damage& damage :
         {Damage{second + 0x2A, "after"}, Damage{second - 1, "before"}, Damage{first + 4, "after the first"}}) {
        // The byte is put back within the same pass, so one pass never sees the damage of another
        // and the final check and frees meet an intact heap.
        const unsigned char saved = *damage.byte;
        *damage.byte = 0;
        EXPECT_EQ(Debug_CheckHeap(), HEAPBADNODE) << damage.where;
        *damage.byte = saved;
        const unsigned char* bad = damage.byte == first + 4 ? first : second;
        char size[8];
        std::snprintf(size, sizeof size, "%4.4x", bad == first ? 4u : 0x2Au);
        EXPECT_EQ(take_log(), (std::vector<std::string>{
                                  "ERROR Debug error: Heap has a bad node or has been damaged! (HEAPBADNODE)\n",
                                  "ERROR   Heap walk error Used block at " + address_text(bad) + " of size " + size +
                                      " : bad node in heap\n"}))
            << damage.where;
    }
    EXPECT_EQ(Debug_CheckHeap(), HEAPOK);
    DEBUG_FREE(first);
    DEBUG_FREE(second);
}

TEST_F(DebugTest, DamagedStartIsABadBeginning) {
    Log_ChannelOff(LOG_MEM);
    auto* first = static_cast<unsigned char*>(DEBUG_MALLOC(8));
    auto* second = static_cast<unsigned char*>(DEBUG_MALLOC(8));
    unsigned char* first_magic = first - DEBUG_HEADER_SIZE;
    // XOR with 0xFF changes the byte whatever its value, and doing it again restores it. It has to
    // be restored before the block is freed.
    first_magic[0] ^= 0xFF;
    EXPECT_EQ(Debug_CheckHeap(), HEAPBADBEGIN);
    first_magic[0] ^= 0xFF;
    EXPECT_EQ(take_log(), (std::vector<std::string>{"ERROR Debug error: Heap has been damaged! (HEAPBADBEGIN)\n",
                                                    "ERROR   Heap walk error Used block at " + address_text(first) +
                                                        " of size 0008 : damaged heap\n"}));

    // The same damage further down the list is a bad node.
    unsigned char* second_magic = second - DEBUG_HEADER_SIZE;
    second_magic[0] ^= 0xFF;
    EXPECT_EQ(Debug_CheckHeap(), HEAPBADNODE);
    second_magic[0] ^= 0xFF;
    take_log();
    DEBUG_FREE(first);
    DEBUG_FREE(second);
}

TEST_F(DebugTest, FopenAndFcloseReportFailures) {
    EXPECT_EQ(Debug_Fopen("missing\\file.txt", "rb", "m.cpp", 4), nullptr);
    const std::string reason = std::strerror(ENOENT);
    EXPECT_EQ(take_log(), std::vector<std::string>{"ERROR Debug error: Could not open file missing\\file.txt in mode "
                                                   "\"rb\" in source file m.cpp, line 4 : " +
                                                   reason + "\n"});
    std::filesystem::create_directory("sub");
    // The file asked for as sub\made.txt is found below as sub/made.txt, so backslashes work as
    // separators. The failure message above keeps the path as the caller wrote it.
    FILE* stream = DEBUG_FOPEN("sub\\made.txt", "w");
    ASSERT_NE(stream, nullptr);
    std::fputs("unbuffered", stream);
    // Reads through a second stream while the first is still open, so the text is there only if
    // the write was not held in a buffer.
    std::ifstream reread("sub/made.txt");
    std::string text;
    std::getline(reread, text);
    EXPECT_EQ(text, "unbuffered");
    EXPECT_EQ(DEBUG_FCLOSE(stream), 0);
    EXPECT_TRUE(take_log().empty());
}

// The assertion ends the program through exit with status 4.
void restore_screen() { std::fputs("[text mode]", stdout); }
void nested_assert() { Debug_Assert(0, 7, "lib/graph/screen.cpp", "inner"); }
// Its text appears only if the program ends through exit, which tells that ending from an
// immediate one.
void say_exit_handlers_ran() { std::fputs("[exit handlers ran]", stdout); }

void fail_assertion(void (*hook)()) {
    dup2(STDERR_FILENO, STDOUT_FILENO);  // the death test sees standard error
    Debug_SetAssertHook(hook);
    std::atexit(say_exit_handlers_ran);
    Debug_Assert(0, 42, "lib/graph/mouse.cpp", "mouse_cursor->x_size == 32");
}

TEST_F(DebugTest, AssertReturnsWhenTheConditionHolds) {
    Debug_Assert(1, 1, "m.cpp", "true");
    EXPECT_TRUE(take_log().empty());
}

TEST_F(DebugTest, AssertRestoresThePrintsLogsAndExits) {
    // The anchors fix the whole output and its order: the hook first, then the message, then the
    // exit handlers.
    EXPECT_EXIT(fail_assertion(restore_screen), testing::ExitedWithCode(DEBUG_ASSERT_EXIT_STATUS),
                "^\\[text mode\\]ABNORMAL PROGRAM TERMINATION\n\n\\[lib/graph/mouse.cpp :: 42\\] ASSERT "
                "\\(mouse_cursor->x_size == 32\\);\n\\[exit handlers ran\\]$");
    // The child wrote to the log in the directory it shares with this process, so the file can be
    // read here. The line feeds inside the message split it into three entries.
    EXPECT_EQ(take_log(),
              (std::vector<std::string>{"ERROR ABNORMAL PROGRAM TERMINATION\n", "\n",
                                        "[lib/graph/mouse.cpp :: 42] ASSERT (mouse_cursor->x_size == 32);\n"}));
}

TEST_F(DebugTest, AssertWithoutHookAndNestedAssertStillEnd) {
    EXPECT_EXIT(fail_assertion(nullptr), testing::ExitedWithCode(DEBUG_ASSERT_EXIT_STATUS),
                "^ABNORMAL PROGRAM TERMINATION\n");
    // A failure inside the hook is reported and ends at once, without running exit again.
    EXPECT_EXIT(fail_assertion(nested_assert), testing::ExitedWithCode(DEBUG_ASSERT_EXIT_STATUS),
                "^ABNORMAL PROGRAM TERMINATION\n\n\\[lib/graph/screen.cpp :: 7\\] ASSERT \\(inner\\);\n$");
}

}  // namespace
