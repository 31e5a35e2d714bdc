// SPDX-License-Identifier: Zlib
#include "tools/programs/toolkit/json_files.h"

#include <algorithm>

namespace {

// Parses JSON text, turning the library's exceptions into a false return and a message, and writes
// values back as indented text.
constexpr int kIndent = 2;

int line_of(const std::string& text, size_t byte) {
    // Clamped because an error at the end of the text can lie past its last character.
    const size_t end = std::min(byte, text.size());
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

}  // namespace

bool Toolkit_ParseJson(const std::string& text, const std::string& name, nlohmann::ordered_json* value,
                       std::string* error) {
    try {
        *value = nlohmann::ordered_json::parse(text);
        return true;
    } catch (const nlohmann::json::parse_error& e) {
        // The library's byte is one past the character that stopped it.
        const size_t byte = e.byte > 0 ? e.byte - 1 : 0;
        *error = name + ":" + std::to_string(line_of(text, byte)) + ": malformed JSON";
        return false;
    } catch (const nlohmann::json::exception&) {  // a number beyond what the library holds
        *error = name + ": malformed JSON (a number out of range)";
        return false;
    }
}

std::string Toolkit_JsonText(const nlohmann::ordered_json& value) { return value.dump(kIndent) + "\n"; }
