#pragma once
// Helpers shared by the session modules; not part of the library's surface.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"

namespace tovrel::session::detail {

inline Error io_error(std::string cause) { return make_error("io", std::move(cause)); }

// "<what> <path>: <strerror>" from the errno the failing call left behind.
inline Error errno_error(const std::string& what, const std::string& path, int err = errno) {
  return io_error(what + " " + path + ": " + std::strerror(err));
}

// JSON numbers from the interface arrive as integers of either signedness; an i64 field accepts
// both as long as the value fits, and refuses fractions outright.
template <class Json>
std::optional<std::int64_t> as_i64(const Json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.template get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.template get<std::int64_t>();
  return std::nullopt;
}

std::string executable_name() noexcept;  // file name of /proc/self/exe, UTF-8-clean, or "unknown"

}  // namespace tovrel::session::detail
