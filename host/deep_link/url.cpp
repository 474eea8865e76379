/*
 * Splits a URL text into scheme, host, path, query and fragment, following the browser rules for
 * non-special schemes, so the host reads a link the way a browser would. `parse_url` strips
 * surrounding blanks and controls, lower-cases the scheme and cuts off the fragment, then the
 * query. After "//" it reads an authority with optional credentials and port and checks the host.
 * Finally it resolves dot segments in an absolute path. `form_decode` turns a query into decoded
 * name-value pairs in order.
 */
#include "host/deep_link/url.h"

#include <cstdint>

namespace tovrel::host::deep_link {
namespace {

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returning -1 for a non-hex character lets callers test validity and read the value in one call.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

char lower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// Browsers read "%2e" as a dot when resolving segments, so "/a/%2e%2e/result" and "/result" are one path.
bool is_single_dot(std::string_view s) { return s == "." || equals_ignoring_case(s, "%2e"); }
// Covers every mix of a literal dot and "%2e", in either letter case.
bool is_double_dot(std::string_view s) {
  return s == ".." || equals_ignoring_case(s, ".%2e") || equals_ignoring_case(s, "%2e.") || equals_ignoring_case(s, "%2e%2e");
}

// Expects a path beginning with '/'. Example: "/a/../b/./" gives the segments a, .., b, . and an
// empty last one, so a is popped, b is kept and the result is "/b/".
std::string resolve_dot_segments(std::string_view path) {
  std::vector<std::string_view> out;
  std::string_view rest = path.substr(1);
  for (;;) {
    const auto slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    const bool last = slash == std::string_view::npos;
    if (is_double_dot(segment)) {
      // ".." at the root has nothing to pop and is ignored: "/../x" becomes "/x".
      if (!out.empty()) out.pop_back();
      // A final dot segment leaves a trailing slash: "/a/b/.." becomes "/a/".
      if (last) out.emplace_back();
    } else if (is_single_dot(segment)) {
      if (last) out.emplace_back();
    } else {
      out.push_back(segment);
    }
    if (last) break;
    rest.remove_prefix(slash + 1);
  }
  std::string resolved;
  for (const auto segment : out) {
    resolved += '/';
    resolved += segment;
  }
  return resolved.empty() ? "/" : resolved;
}

// Code points a host may not contain (the opaque-host rule browsers apply to non-special schemes).
bool is_forbidden_host_char(char c) {
  switch (c) {
    case '\0': case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
    case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
      return true;
    default:
      return false;
  }
}

std::optional<std::string> parse_host(std::string_view text) {
  // A bracketed literal needs at least one character inside, allows only hex digits, ':' and '.',
  // and is returned with its brackets.
  if (!text.empty() && text.front() == '[') {
    if (text.size() < 3 || text.back() != ']') return std::nullopt;
    for (char c : text.substr(1, text.size() - 2))
      if (!(hex_value(c) >= 0 || c == ':' || c == '.')) return std::nullopt;
    return std::string(text);
  }
  // Any other character passes, percent escapes included; the host keeps its letter case, so "SSO"
  // does not equal "sso".
  for (char c : text)
    if (is_forbidden_host_char(c)) return std::nullopt;
  return std::string(text);
}

// An empty port passes as valid, and the check stops as soon as the value exceeds 65535, so the
// 32-bit sum cannot overflow.
bool is_valid_port(std::string_view text) {
  std::uint32_t value = 0;
  for (char c : text) {
    if (!is_digit(c)) return false;
    value = value * 10 + std::uint32_t(c - '0');
    if (value > 65535) return false;
  }
  return true;
}

}  // namespace

std::optional<Url> parse_url(std::string_view raw) {
  // Surrounding blanks and controls, and tabs or line breaks inside, are dropped as browsers do:
  // a link pasted from a terminal or a mail often carries them.
  while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
  while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
  std::string text;
  text.reserve(raw.size());
  // Only tabs and line breaks are removed inside; inner spaces stay.
  for (char c : raw)
    if (c != '\t' && c != '\n' && c != '\r') text += c;

  const auto colon = text.find(':');
  // The scheme must be non-empty and start with a letter, so "1x:" and ":x" fail, as does text
  // without a colon, such as a bare ticket.
  if (colon == std::string::npos || colon == 0 || !is_alpha(text[0])) return std::nullopt;
  Url url;
  for (std::size_t i = 0; i < colon; ++i) {
    const char c = text[i];
    if (!(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) return std::nullopt;
    url.scheme += lower(c);
  }

  std::string_view rest = std::string_view(text).substr(colon + 1);
  // The fragment is cut first, so a '?' after '#' belongs to the fragment.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    url.fragment = std::string(rest.substr(hash + 1));
    rest = rest.substr(0, hash);
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    url.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }

  // Only with "//" is there an authority: "tovrel-finance:sso/result" has an empty host and the
  // path "sso/result".
  if (rest.substr(0, 2) == "//") {
    rest.remove_prefix(2);
    const auto path_start = rest.find('/');
    std::string_view authority = rest.substr(0, path_start);
    rest = path_start == std::string_view::npos ? std::string_view{} : rest.substr(path_start);

    bool has_credentials = false;
    // The last '@' ends the credentials, which are dropped; only their presence is kept for the
    // empty-host check.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
      has_credentials = true;
      authority.remove_prefix(at + 1);
    }
    // The port follows the last ":" outside an IPv6 literal's brackets.
    const auto bracket = authority.rfind(']');
    const auto port_colon = authority.rfind(':');
    std::string_view host_text = authority;
    bool has_port = false;
    // In "[::1]" the last ':' comes before ']', so no port is split off.
    if (port_colon != std::string_view::npos && (bracket == std::string_view::npos || port_colon > bracket)) {
      if (!is_valid_port(authority.substr(port_colon + 1))) return std::nullopt;
      has_port = true;
      host_text = authority.substr(0, port_colon);
    }
    auto host = parse_host(host_text);
    if (!host) return std::nullopt;
    if (host->empty() && (has_credentials || has_port)) return std::nullopt;
    url.host = std::move(*host);
  }

  // A path without a leading slash is kept as it is, without dot resolution.
  url.path = !rest.empty() && rest.front() == '/' ? resolve_dot_segments(rest) : std::string(rest);
  return url;
}

std::vector<std::pair<std::string, std::string>> form_decode(std::string_view query) {
  auto decode = [](std::string_view part) {
    std::string out;
    out.reserve(part.size());
    for (std::size_t i = 0; i < part.size(); ++i) {
      const char c = part[i];
      if (c == '+') {
        out += ' ';
      } else if (c == '%' && i + 2 < part.size() && hex_value(part[i + 1]) >= 0 && hex_value(part[i + 2]) >= 0) {
        out += char(hex_value(part[i + 1]) * 16 + hex_value(part[i + 2]));
        i += 2;
      } else {
        out += c;
      }
    }
    return out;
  };
  std::vector<std::pair<std::string, std::string>> pairs;
  while (!query.empty()) {
    const auto amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
    // Empty pieces from "&&" or a trailing '&' are skipped.
    if (pair.empty()) continue;
    const auto eq = pair.find('=');
    // The split is at the first '=', so "a=b=c" gives the value "b=c", and a name without '=' gets
    // an empty value.
    pairs.emplace_back(decode(pair.substr(0, eq)), eq == std::string_view::npos ? std::string{} : decode(pair.substr(eq + 1)));
  }
  return pairs;
}

}  // namespace tovrel::host::deep_link
