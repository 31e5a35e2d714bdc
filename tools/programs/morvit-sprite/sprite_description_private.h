// SPDX-License-Identifier: Zlib
// What the two JSON readers of sprite descriptions share: members read with
// their checks, each failure naming the input.
#pragma once

#include <string>

#include "tools/programs/morvit-sprite/sprite_description.h"
#include "tools/programs/toolkit/json_files.h"

namespace sprite_description_private {

using json = nlohmann::ordered_json;

struct Reader {
    std::string name;
    std::string* error;

    // False with "NAME: reason" in error.
    bool fail(const std::string& reason) const;
    // An integer member of object in lo..hi; where prefixes the reason.
    bool integer(const json& object, const char* key, int lo, int hi, int* value, const std::string& where) const;
    // A string member naming a file; absent leaves value as it is.
    bool text(const json& object, const char* key, std::string* value, const std::string& where) const;
};

// The "remap" member of top: [first, last] or null; absent leaves the default.
bool read_remap(const Reader& reader, const json& top, SPRITE_DESCRIPTION* description);

}  // namespace sprite_description_private
