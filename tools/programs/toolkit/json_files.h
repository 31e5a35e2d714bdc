// SPDX-License-Identifier: Zlib
// JSON text for the tools (nlohmann::json): parsing with the line of an
// error, and the layout of the files the tools write.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

// Parses text (read from name), members in the order written; false with
// "NAME:LINE: reason" in error.
bool Toolkit_ParseJson(const std::string& text, const std::string& name, nlohmann::ordered_json* value,
                       std::string* error);

// value as the tools write it: members in the order given, indented by two,
// ending in a newline.
std::string Toolkit_JsonText(const nlohmann::ordered_json& value);
