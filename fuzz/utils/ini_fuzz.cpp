// SPDX-License-Identifier: Zlib
// Feeds arbitrary text to the ini reader, from memory, and to the path and
// date text routines. Input: section line, key line, then the file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "lib/utils/utils.h"

namespace {

// Cuts the next line (without its line feed) off the front of text.
std::string take_line(std::string* text) {
    // Without a line feed, end is npos: substr then takes the whole text and the erase empties it,
    // so a further call returns an empty line.
    const size_t end = text->find('\n');
    std::string line = text->substr(0, end);
    text->erase(0, end == std::string::npos ? text->size() : end + 1);
    return line;
}

void read_ini(const std::string& file, const std::string& section, const std::string& key) {
    char value[UTIL_INI_LINE_SIZE];
    Ini_GetStringFromMemory(file.data(), file.size(), section.c_str(), key.c_str(), value, sizeof value);
    char small[4];
    Ini_GetStringFromMemory(file.data(), file.size(), section.c_str(), key.c_str(), small, sizeof small);
}

void split_paths(const std::string& text) {
    // These two calls are given no output size, so the buffer has room for the whole text and its
    // terminator.
    std::vector<char> out(text.size() + 1);
    Util_FileName(text.c_str(), out.data());
    Util_DirName(text.c_str(), out.data());
    // Util_StripFileName edits its argument, so it gets a writable copy, terminator included.
    std::vector<char> in_place(text.c_str(), text.c_str() + text.size() + 1);
    Util_StripFileName(in_place.data());
    char joined[UTIL_PATH_SIZE];
    Util_JoinPath(text.c_str(), text.c_str(), joined, sizeof joined);
    char joined144[UTIL_PATH144_SIZE];
    Util_JoinPath144(joined144, text.c_str(), text.c_str());
}

void date_texts(const std::string& text) {
    char out[UTIL_MONTH_NAME_DATE_SIZE];
    Util_DateWithMonthName(out, text.c_str());
    time_t value = 0;
    Util_ParseDateTime(text.c_str(), &value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    const std::string section = take_line(&text);
    const std::string key = take_line(&text);

    read_ini(text, section, key);

    split_paths(section);
    date_texts(key);
    return 0;
}
