// SPDX-License-Identifier: Zlib
// Reading input files whole, and writing outputs so that a failure leaves
// nothing half-written: every output is saved through the PC's save, which
// writes a temporary file beside the target and renames it over the target
// only when complete (a device or a pipe is written in place).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Saves path with the bytes or the text. False with "PATH: reason" in error,
// and the old file (or none) left as it was, on any failure.
bool Toolkit_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
bool Toolkit_WriteText(const std::string& path, const std::string& text, std::string* error);

// The whole file; false with "PATH: reason" in error.
bool Toolkit_ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Creates directory (and its parents) when missing; false with the reason in error.
bool Toolkit_MakeDirectory(const std::string& directory, std::string* error);
