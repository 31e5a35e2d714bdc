// Reading input files whole, and writing outputs so that a failure leaves
// nothing half-written: every output is written under a temporary name in
// its own directory and renamed over the final name only when complete.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Writes the file at the temporary path it is given; false on failure.
using TOOLKIT_WRITER = std::function<bool(const std::string& temporary_path)>;

// Creates a temporary file beside path, lets writer fill it and renames it to
// path. False with "PATH: reason" in error, and no file left, on any failure.
bool Toolkit_WriteThrough(const std::string& path, const TOOLKIT_WRITER& writer, std::string* error);
bool Toolkit_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
bool Toolkit_WriteText(const std::string& path, const std::string& text, std::string* error);

// The whole file; false with "PATH: reason" in error.
bool Toolkit_ReadFile(const std::string& path, std::vector<uint8_t>* bytes, std::string* error);

// Creates directory (and its parents) when missing; false with the reason in error.
bool Toolkit_MakeDirectory(const std::string& directory, std::string* error);
