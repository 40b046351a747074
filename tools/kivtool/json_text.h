// JSON for scripts (--json): every document on one line, objects with their
// members in the order they were added, texts as UTF-8 with every character
// outside ASCII as a \u escape.
#ifndef KIV_TOOLS_KIVTOOL_JSON_TEXT_H
#define KIV_TOOLS_KIVTOOL_JSON_TEXT_H

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wide.h"

namespace kiv::tool {

// A quoted JSON string of 8-bit text taken as UTF-8; a byte that is not
// part of a UTF-8 character becomes U+FFFD.
std::string JsonString(std::string_view utf8);
std::string JsonString(WStringView text);

class JsonObject {
 public:
  JsonObject& Text(std::string_view name, std::string_view utf8) { return Raw(name, JsonString(utf8)); }
  JsonObject& Text(std::string_view name, WStringView text) { return Raw(name, JsonString(text)); }
  JsonObject& Number(std::string_view name, std::int64_t value) { return Raw(name, std::to_string(value)); }
  JsonObject& Real(std::string_view name, double value);
  JsonObject& Flag(std::string_view name, bool value) { return Raw(name, value ? "true" : "false"); }
  JsonObject& Null(std::string_view name) { return Raw(name, "null"); }
  // A value already in JSON: an object, an array.
  JsonObject& Raw(std::string_view name, std::string_view json);

  std::string Done() const { return text_ + "}"; }

 private:
  std::string text_ = "{";
};

std::string JsonArray(const std::vector<std::string>& values);

}  // namespace kiv::tool

#endif
