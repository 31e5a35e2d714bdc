// SPDX-License-Identifier: Zlib
// Costs of the PC's hot services: a bank switch (one remapping of the
// window) with one byte or the whole bank written, a reselection of the
// bank already shown, a whole 640 x 480 page written through the window bank
// by bank against a plain memcpy of the same bytes, and keyboard delivery.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <vector>

#include "pc/pc.h"

namespace {

void video_bios(uint32_t eax, uint32_t ebx = 0, uint32_t edx = 0) { pc_call(0x10, eax, ebx, 0, edx); }

void BM_BankSwitch(benchmark::State& state) {
    pc_reset();
    video_bios(0x4F02, 0x101);
    int bank = 0;
    for (auto _ : state) {
        video_bios(0x4F05, 0, uint32_t(bank));
        bank ^= 1;
        pc_linear(PC_WINDOW_A_ADDRESS)[0] = uint8_t(bank);  // touch the new mapping
    }
}
BENCHMARK(BM_BankSwitch);

// A switch followed by a write of the whole bank, as a banked page transfer
// does: the pages entered at mapping time spare sixteen page faults.
void BM_BankSwitchWholeBank(benchmark::State& state) {
    pc_reset();
    video_bios(0x4F02, 0x101);
    std::vector<uint8_t> bank_bytes(PC_WINDOW_SIZE, 7);
    int bank = 0;
    for (auto _ : state) {
        video_bios(0x4F05, 0, uint32_t(bank));
        bank ^= 1;
        std::memcpy(pc_linear(PC_WINDOW_A_ADDRESS), bank_bytes.data(), bank_bytes.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_BankSwitchWholeBank);

// Selecting the bank already in the window remaps nothing.
void BM_BankReselect(benchmark::State& state) {
    pc_reset();
    video_bios(0x4F02, 0x101);
    video_bios(0x4F05, 0, 3);
    for (auto _ : state) {
        video_bios(0x4F05, 0, 3);
        pc_linear(PC_WINDOW_A_ADDRESS)[0] = 1;
    }
}
BENCHMARK(BM_BankReselect);

constexpr size_t kPage = 640 * 480;

// Source and destination pages on page boundaries. Heap blocks that the
// allocator happens to place 16 bytes past a multiple of 4 KiB apart make
// every load wait on the store before it (4 KiB aliasing), which slows the
// copy tenfold and would make the limit meaningless.
struct Pages {
    alignas(4096) std::array<uint8_t, kPage> picture;
    alignas(4096) std::array<uint8_t, kPage> screen;
};
Pages& pages() {
    static Pages p = [] {
        Pages init;
        init.picture.fill(7);
        init.screen.fill(0);
        return init;
    }();
    return p;
}

void BM_PageThroughWindow(benchmark::State& state) {
    pc_reset();
    video_bios(0x4F02, 0x101);
    const uint8_t* picture = pages().picture.data();
    for (auto _ : state) {
        for (size_t done = 0, bank = 0; done < kPage; done += PC_WINDOW_SIZE, ++bank) {
            video_bios(0x4F05, 0, uint32_t(bank));
            std::memcpy(pc_linear(PC_WINDOW_A_ADDRESS), picture + done, std::min<size_t>(PC_WINDOW_SIZE, kPage - done));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPage));
}
BENCHMARK(BM_PageThroughWindow);

void BM_PageMemcpyLimit(benchmark::State& state) {
    Pages& p = pages();
    for (auto _ : state) {
        std::memcpy(p.screen.data(), p.picture.data(), kPage);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPage));
}
BENCHMARK(BM_PageMemcpyLimit);

void ignore_key() {
    pc_inp(PC_PORT_KEYBOARD_DATA);
    pc_outp(PC_PORT_PIC_COMMAND, PC_PIC_END_OF_INTERRUPT);
}

void BM_KeyboardBytes(benchmark::State& state) {
    pc_reset();
    PC_REGS r = pc_regs(0x2509);
    r.handler = ignore_key;
    pc_call(0x21, r);
    const uint8_t bytes[] = {0x1E, 0x9E};
    for (auto _ : state) {
        pc_keyboard_send(bytes, 2);
        pc_interrupt_point();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 2);
}
BENCHMARK(BM_KeyboardBytes);

}  // namespace

BENCHMARK_MAIN();
