// SPDX-License-Identifier: Zlib
// Compares a text with a shape: '9' stands for any digit, '?' for any
// character; every other character stands for itself.
#pragma once

#include <string>

inline bool has_shape(const std::string& text, const std::string& shape) {
    if (text.size() != shape.size()) {
        return false;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (!(shape[i] == '?' || (shape[i] == '9' && digit) || shape[i] == text[i])) {
            return false;
        }
    }
    return true;
}
