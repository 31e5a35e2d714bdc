// SPDX-License-Identifier: Zlib
// The identity remap table: every colour maps to itself.
#include "lib/graph/graph.h"

#include <array>
#include <cstddef>

namespace {

alignas(256) constexpr std::array<unsigned char, 256> kIdentity = [] {
    std::array<unsigned char, 256> colours{};
    for (int c = 0; c < 256; ++c) colours[static_cast<size_t>(c)] = static_cast<unsigned char>(c);
    return colours;
}();

}  // namespace

const unsigned char* Graph_IdentityRemap(void) { return kIdentity.data(); }
