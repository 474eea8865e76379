#pragma once
// Helpers for texts that go into SQL as bound parameters.
#include <string>
#include <string_view>

namespace tovrel::db {

// A LIKE pattern matching text that contains part (or starts with it), with the wildcards of the
// part itself escaped: searching "50%" finds "50%", not everything starting with "50". Use with
// ESCAPE '\'.
inline std::string like_escaped(std::string_view part) {
  std::string out;
  for (char c : part) {
    if (c == '\\' || c == '%' || c == '_') out += '\\';
    out += c;
  }
  return out;
}
inline std::string like_contains(std::string_view part) { return "%" + like_escaped(part) + "%"; }
inline std::string like_prefix(std::string_view part) { return like_escaped(part) + "%"; }

// "?, ?, ?" for n bound values.
inline std::string placeholders(std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += i == 0 ? "?" : ", ?";
  return out;
}

}  // namespace tovrel::db
