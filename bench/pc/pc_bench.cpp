// Costs of the PC's hot services: a bank switch (one remapping of the
// window), a whole 640 x 480 page written through the window bank by bank
// against a plain memcpy of the same bytes, and keyboard delivery.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "pc/pc.h"

namespace {

void video_bios(uint32_t eax, uint32_t ebx = 0, uint32_t edx = 0) {
    PC_REGS r;
    pc_regs_clear(&r);
    r.x.eax = eax;
    r.x.ebx = ebx;
    r.x.edx = edx;
    pc_int386(0x10, &r, &r);
}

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

constexpr size_t PAGE = 640 * 480;

void BM_PageThroughWindow(benchmark::State& state) {
    pc_reset();
    video_bios(0x4F02, 0x101);
    std::vector<uint8_t> picture(PAGE, 7);
    for (auto _ : state) {
        for (size_t done = 0, bank = 0; done < PAGE; done += PC_WINDOW_SIZE, ++bank) {
            video_bios(0x4F05, 0, uint32_t(bank));
            std::memcpy(pc_linear(PC_WINDOW_A_ADDRESS), picture.data() + done, std::min<size_t>(PC_WINDOW_SIZE, PAGE - done));
        }
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PAGE));
}
BENCHMARK(BM_PageThroughWindow);

void BM_PageMemcpyLimit(benchmark::State& state) {
    std::vector<uint8_t> picture(PAGE, 7), screen(PAGE);
    for (auto _ : state) {
        std::memcpy(screen.data(), picture.data(), PAGE);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(PAGE));
}
BENCHMARK(BM_PageMemcpyLimit);

void ignore_key() {
    pc_inp(0x60);
    pc_outp(0x20, 0x20);
}

void BM_KeyboardBytes(benchmark::State& state) {
    pc_reset();
    PC_REGS r;
    pc_regs_clear(&r);
    r.x.eax = 0x2509;
    r.handler = ignore_key;
    pc_int386(0x21, &r, &r);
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
