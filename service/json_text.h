#pragma once
// How a refusal quotes a JSON value someone sent.
#include <string>

#include <nlohmann/json.hpp>

#include "common/text.h"

namespace tovrel {

// Texts by excerpt, other values by kind, never by dump(): a refusal never echoes a large value whole.
inline std::string describe(const nlohmann::json& value) {
  if (value.is_string()) return excerpt(value.get_ref<const std::string&>());
  if (value.is_number() || value.is_boolean() || value.is_null()) return value.dump();
  return value.is_array() ? "[…]" : "{…}";
}

}  // namespace tovrel
