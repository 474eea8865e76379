/*
 * Turns a raw address into a navigation verdict, using prefix checks against the two configured
 * origins and the URL parser. decide_navigation keeps the caller's sign-on flag: it is set when
 * the service's sign-on start loads and cleared on any of the program's own pages.
 */
#include "host/page/navigation_policy.h"

#include <array>

#include "host/deep_link/url.h"

namespace tovrel::host {
namespace {

// substr clamps to the text's length, so a shorter text simply compares unequal.
bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_web_scheme(const std::string& scheme) { return scheme == "http" || scheme == "https"; }

// The interface starts a sign-on by loading "<service>/api/v1/auth/sso/<provider>/authorize?…".
bool is_sign_on_start(std::string_view url, std::string_view service_origin) {
  if (service_origin.empty()) return false;
  const std::string prefix = std::string(service_origin) + "/api/v1/auth/sso/";
  if (!starts_with(url, prefix)) return false;
  std::string_view rest = url.substr(prefix.size());
  for (std::string_view provider : {"feishu", "dingtalk", "wecom"}) {
    const std::string path = std::string(provider) + "/authorize";
    // The provider path must end here: "feishu/authorize?x" and "feishu/authorize" match, and
    // "feishu/authorizeX" does not.
    if (starts_with(rest, path) && (rest.size() == path.size() || rest[path.size()] == '?' || rest[path.size()] == '#'))
      return true;
  }
  return false;
}

bool has_control_or_blank(std::string_view text) {
  // Every byte at or below space, and DEL, counts, so an address with a space or a line break is
  // never opened; bytes above 0x7f pass.
  for (unsigned char c : text)
    if (c <= 0x20 || c == 0x7f) return true;
  return false;
}

}  // namespace

NavigationVerdict decide_navigation(std::string_view url, const NavigationPlaces& places, bool& in_sign_on) {
  if (starts_with(url, places.app_origin + "/")) {
    in_sign_on = false;
    return NavigationVerdict::load;
  }
  // The interface saves exports through links to its own blobs; the webview turns them into downloads.
  if (starts_with(url, "blob:" + places.app_origin + "/")) return NavigationVerdict::load;
  if (is_sign_on_start(url, places.service_origin)) {
    in_sign_on = true;
    return NavigationVerdict::load;
  }
  const auto parsed = deep_link::parse_url(url);
  // Only http and https go on from here; any other scheme is dropped, even during a sign-on.
  if (!parsed || !is_web_scheme(parsed->scheme)) return NavigationVerdict::drop;
  if (in_sign_on) return NavigationVerdict::load;
  return is_openable_address(url) ? NavigationVerdict::open_in_system : NavigationVerdict::drop;
}

bool is_openable_address(std::string_view url) {
  if (has_control_or_blank(url)) return false;
  const auto parsed = deep_link::parse_url(url);
  if (!parsed) return false;
  if (is_web_scheme(parsed->scheme)) return parsed->host && !parsed->host->empty();
  if (parsed->scheme == "tel") return true;
  if (parsed->scheme != "mailto") return false;
  if (!parsed->query) return true;
  static constexpr std::array<std::string_view, 4> allowed{"to", "cc", "subject", "body"};
  for (const auto& [name, value] : deep_link::form_decode(*parsed->query)) {
    std::string lower;
    // Header names are compared after form decoding and ASCII lower-casing, so "SUBJECT" passes as
    // subject, while "mailto:a@b?attach=x" is refused.
    for (char c : name) lower += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    bool ok = false;
    for (auto key : allowed) ok = ok || lower == key;
    if (!ok) return false;
  }
  return true;
}

}  // namespace tovrel::host
