// SPDX-License-Identifier: Zlib
// The former fixed-code shot writer, a peer of the PNG benchmark.
#pragma once

#include <cstdint>
#include <vector>

// An 8-bit indexed PNG of width x height indices with rgb (256 triples) as palette.
std::vector<uint8_t> fixed_code_png(const uint8_t* indices, int width, int height, const uint8_t* rgb);
