// SPDX-License-Identifier: Zlib
// Virtual buffers: caller memory that drawing can be redirected into. While
// one is open the clip rectangle is the buffer; closing it brings back the
// screen's clip rectangle.
#include <cstddef>

#include "kit/kit_private.h"

using kit_private::state;

// Closing comes first so that an open buffer gives the screen clip back before its entry is wiped.
// The pixel memory is the caller's and is not freed.
void kit_init_virtual_buffers() {
    kit_close_virtual_buffer();
    for (auto& vb : state().buffers) vb = kit_private::VirtualBuffer{};
}

int kit_define_virtual_buffer(uint8_t* memory, int width, int height) {
    if (!memory || width <= 0 || height <= 0) return -1;
    auto& buffers = state().buffers;
    for (size_t i = 0; i < buffers.size(); ++i) {
        // The lowest free slot wins, so a released handle is handed out again by a later call.
        if (buffers[i].defined) continue;
        buffers[i] = {memory, width, height, true};
        return int(i);
    }
    return -1;
}

void kit_open_virtual_buffer(int handle) {
    kit_private::State& st = state();
    if (handle < 0 || handle >= KIT_MAX_VIRTUAL_BUFFERS || !st.buffers[size_t(handle)].defined) return;
    // Saved only when no buffer is open. Going straight from buffer 0 to buffer 1 would otherwise
    // store buffer 0's rectangle as the screen's.
    if (st.open_buffer < 0) st.screen_clip = st.clip;
    st.open_buffer = handle;
    const kit_private::VirtualBuffer& vb = st.buffers[size_t(handle)];
    st.clip = {0, vb.width - 1, 0, vb.height - 1};
}

void kit_close_virtual_buffer() {
    kit_private::State& st = state();
    // Without this return, closing with nothing open would overwrite the current clip with a stale
    // saved one.
    if (st.open_buffer < 0) return;
    st.open_buffer = -1;
    st.clip = st.screen_clip;
}

void kit_release_virtual_buffer(int handle) {
    kit_private::State& st = state();
    if (handle < 0 || handle >= KIT_MAX_VIRTUAL_BUFFERS) return;
    // Closes before wiping, so open_buffer never refers to an undefined entry and the screen clip
    // returns.
    if (st.open_buffer == handle) kit_close_virtual_buffer();
    st.buffers[size_t(handle)] = kit_private::VirtualBuffer{};
}

bool kit_virtual_buffer_open() { return state().open_buffer >= 0; }

uint8_t* kit_get_virtual_buffer_base() {
    const kit_private::State& st = state();
    return st.open_buffer >= 0 ? st.buffers[size_t(st.open_buffer)].memory : nullptr;
}

int kit_get_virtual_buffer_width() {
    const kit_private::State& st = state();
    return st.open_buffer >= 0 ? st.buffers[size_t(st.open_buffer)].width : 0;
}

int kit_get_virtual_buffer_height() {
    const kit_private::State& st = state();
    return st.open_buffer >= 0 ? st.buffers[size_t(st.open_buffer)].height : 0;
}
