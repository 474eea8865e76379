#pragma once
// Text helpers shared by host, session and service.
#include <cstddef>
#include <string>
#include <string_view>

namespace tovrel {

// At most max_chars characters of text (UTF-8 characters kept whole), with "…" when cut: what a
// message may quote of a value someone sent, however long it was.
inline std::string excerpt(std::string_view text, std::size_t max_chars = 40) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80) continue;  // inside a character
    if (chars++ == max_chars) return std::string(text.substr(0, i)) + "…";
  }
  return std::string(text);
}

// Blanks (spaces, tabs, line ends) at both ends removed.
inline std::string trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

}  // namespace tovrel
