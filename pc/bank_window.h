// Video memory through the bank window: the one walker of a span of video
// memory, bank by bank. Whoever draws into banked video memory (the kit, the
// library's direct drawing routines, the library's banked transfers) walks
// its spans here and passes its own bank-select call.
#pragma once

#include <algorithm>
#include <cstdint>

// The window a span is written through, and the bank it shows now.
struct PC_BANK_WINDOW {
    uint8_t* window;  // where the selected bank appears
    int bank;         // the bank selected now, -1 unknown
};

// Walks count bytes of video memory from offset, in banks of bank_size
// bytes. Before the first byte of each bank the span reaches,
// select_bank(bank) is called, but only when that bank is not the one the
// window shows already; then piece(pointer into the window, first, n)
// handles bytes first .. first + n - 1 of the span. Inline: it is the inner
// loop of every banked drawing.
template <class SelectBank, class Piece>
inline void pc_walk_banked_span(PC_BANK_WINDOW& w, uint32_t bank_size, uint64_t offset, int count,
                                SelectBank&& select_bank, Piece&& piece) {
    for (int first = 0; first < count;) {
        const int bank = static_cast<int>(offset / bank_size);
        if (bank != w.bank) {
            select_bank(bank);
            w.bank = bank;
        }
        const uint32_t in_window = static_cast<uint32_t>(offset % bank_size);
        const int n = static_cast<int>(std::min<uint64_t>(uint64_t(count - first), bank_size - in_window));
        piece(w.window + in_window, first, n);
        first += n;
        offset += uint64_t(n);
    }
}
