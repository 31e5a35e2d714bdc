// SPDX-License-Identifier: Zlib
// Reading input files whole, and writing outputs so that a failure leaves
// nothing half-written: every output is saved through the PC's save, which
// writes a temporary file beside the target and renames it over the target
// only when complete (a device or a pipe is written in place).
//
// Every input is read by Toolkit_ReadFile: opened without waiting, refused
// unless it is a regular file, and refused over the bound of its kind before
// anything is read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The most a tool reads of each kind of input, in bytes.
inline constexpr size_t TOOLKIT_MAX_TEXT_FILE = size_t{16} << 20;      // a sprite description, sheet JSON, hot-spot CSV
inline constexpr size_t TOOLKIT_MAX_PALETTE_SOURCE = size_t{1} << 20;  // a paint program's palette file
inline constexpr size_t TOOLKIT_MAX_MAP_FILE = size_t{8} << 20;        // a tile map or light grid
inline constexpr size_t TOOLKIT_MAX_PNG_FILE = size_t{32} << 20;
inline constexpr size_t TOOLKIT_MAX_SPRITE_FILE = size_t{64} << 20;
inline constexpr size_t TOOLKIT_MAX_ASEPRITE_FILE = size_t{64} << 20;  // an editor's working file

// Saves path with the bytes or the text. False with "PATH: reason" in error,
// and the old file (or none) left as it was, on any failure.
bool Toolkit_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
bool Toolkit_WriteText(const std::string& path, const std::string& text, std::string* error);

// The whole file, of at most limit bytes; false with "PATH: reason" in error:
// "not a regular file" for a directory, device or pipe, "file too large
// (more than LIMIT bytes)" over the limit.
bool Toolkit_ReadFile(const std::string& path, size_t limit, std::vector<uint8_t>* bytes, std::string* error);
// The same, the reason said on standard error ("PROGRAM: PATH: reason").
bool Toolkit_ReadInput(const std::string& path, size_t limit, std::vector<uint8_t>* bytes);
// The same refusal for size bytes already read: false with the message in
// error when size is over limit.
bool Toolkit_WithinLimit(const std::string& path, size_t size, size_t limit, std::string* error);

// Creates directory (and its parents) when missing; false with the reason in error.
bool Toolkit_MakeDirectory(const std::string& directory, std::string* error);
