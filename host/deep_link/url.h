#pragma once
// A small URL reader for the links the system hands the program. It splits a URL into its parts the
// way browsers do for non-special schemes, without re-encoding anything: the single sign-on result is
// passed on byte for byte, so the parts stay exactly as they arrived.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tovrel::host::deep_link {

struct Url {
  std::string scheme;                   // lower case; schemes are case-insensitive
  std::optional<std::string> host;      // absent when the URL has no "//" authority
  std::string path;                     // dot segments resolved when the path is hierarchical
  std::optional<std::string> query;     // after "?" up to "#", raw; absent without "?"
  std::optional<std::string> fragment;  // after "#", raw
};

/** Parses an absolute URL; anything without a valid scheme, or with a malformed authority, is not one. */
std::optional<Url> parse_url(std::string_view text);

/** application/x-www-form-urlencoded pairs of a query, in order: "+" is a space, "%XX" a byte. */
std::vector<std::pair<std::string, std::string>> form_decode(std::string_view query);

}  // namespace tovrel::host::deep_link
