#include "host/deep_link/launcher_link.h"

#include <algorithm>
#include <string>

#include "host/deep_link/url.h"

namespace tovrel::host::deep_link {

namespace {

// Letters, digits, "-", "_" and "." only: the id reaches another program, so nothing that could be
// read there as a separator, an escape or a second argument gets through.
bool plain_id(std::string_view id) {
  if (id.empty() || id.size() > 64) return false;
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return id != "." && id != "..";
}

}  // namespace

bool is_launcher_scheme(std::string_view url) {
  auto parsed = parse_url(url);
  return parsed && parsed->scheme == kLauncherScheme;
}

bool is_launcher_upgrade_address(std::string_view url) {
  auto parsed = parse_url(url);
  if (!parsed || parsed->scheme != kLauncherScheme) return false;
  if (parsed->host != "product" || parsed->fragment) return false;
  if (parsed->query != "action=upgrade") return false;
  const std::string& path = parsed->path;
  if (path.size() < 2 || path[0] != '/') return false;
  if (!plain_id(std::string_view(path).substr(1))) return false;
  // The launcher is handed the address as it came, not as read here: blanks and controls the reader
  // drops, credentials, a port or dot segments it resolves must not reach it, so the text itself
  // has to be the one form (the scheme's letter case aside).
  return url.substr(std::min(url.size(), kLauncherScheme.size())) == "://product" + path + "?action=upgrade";
}

}  // namespace tovrel::host::deep_link
