// SPDX-License-Identifier: Zlib
// Text helpers shared by the sources of lib/utils.
#pragma once

#include <cstddef>

namespace utils_private {

inline char ascii_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// 1 if the first count characters of text equal those of prefix without
// regard to case (a shorter text does not match).
inline bool starts_with_ignoring_case(const char* text, const char* prefix, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (text[i] == '\0' || ascii_lower(text[i]) != ascii_lower(prefix[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace utils_private
