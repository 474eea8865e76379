// Links arrive from any program on the machine (a browser, a mail, the command line), so every
// reader of them must hold its promises on arbitrary bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "check.h"
#include "host/deep_link/launcher_link.h"
#include "host/deep_link/links.h"
#include "host/deep_link/url.h"

using namespace tovrel::host::deep_link;

namespace {

// Accepts either letter case, so a ticket may mix upper-case and lower-case hex digits.
bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A segment counts as a dot segment in any spelling, with each dot written plainly or
// percent-encoded as %2e in either case. For example, "%2E." lowers to "%2e." and matches.
bool is_dot_segment(std::string_view s) {
  auto lower = [](std::string_view t) {
    std::string out(t);
    for (auto& c : out) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
  };
  const auto l = lower(s);
  return l == "." || l == ".." || l == "%2e" || l == ".%2e" || l == "%2e." || l == "%2e%2e";
}

// Checks the promises of parse_url: a lower-case scheme that starts with a letter, no tab or line
// break in the scheme or path, a host without separators, and no dot segment left in a
// hierarchical path.
void check_url(const Url& url) {
  FUZZ_REQUIRE(!url.scheme.empty(), "a parsed URL has a scheme");
  FUZZ_REQUIRE(url.scheme[0] >= 'a' && url.scheme[0] <= 'z', "a scheme starts with a lower-case letter");
  for (char c : url.scheme)
    FUZZ_REQUIRE((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.',
                 "a scheme is lower case letters, digits, + - .");
  for (const std::string* part : {&url.scheme, &url.path})
    FUZZ_REQUIRE(part->find_first_of("\t\n\r") == std::string::npos, "tabs and line breaks are dropped");
  if (url.host) FUZZ_REQUIRE(url.host->find_first_of("/?#@ \t\n\r") == std::string::npos, "a host holds no separator");
  // Only a path beginning with "/" is walked. "/a/%2E/b" splits into "a", "%2E" and "b", and the
  // middle segment fails. The empty segment between the slashes of "//" is not a dot segment.
  if (!url.path.empty() && url.path.front() == '/') {
    std::string_view rest = std::string_view(url.path).substr(1);
    for (;;) {
      const auto slash = rest.find('/');
      // With no further slash, substr takes the rest whole, so the last segment is checked too.
      FUZZ_REQUIRE(!is_dot_segment(rest.substr(0, slash)), "dot segments of a hierarchical path are resolved");
      if (slash == std::string_view::npos) break;
      rest.remove_prefix(slash + 1);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto url = parse_url(text)) {
    check_url(*url);
    // form_decode may drop parts but never makes more pairs than there are "&"-separated parts.
    // "a=1&b" has one "&", so it gives at most two pairs.
    if (url->query) {
      const auto pairs = form_decode(*url->query);
      FUZZ_REQUIRE(pairs.size() <= std::size_t(std::count(url->query->begin(), url->query->end(), '&')) + 1,
                   "no more pairs than \"&\"-separated parts");
    }
  }
  // The result is discarded, so on raw text only a crash or a sanitizer finding counts.
  form_decode(text);

  if (const auto ticket = parse_handoff_ticket(text)) {
    FUZZ_REQUIRE(ticket->size() == 40 && std::all_of(ticket->begin(), ticket->end(), is_hex), "a ticket is 40 hex digits");
  }
  // Each kind's value must equal what the direct reader returns for the same text.
  if (const auto link = classify_link(text)) {
    if (link->kind == LinkKind::sso_result) {
      FUZZ_REQUIRE(parse_sso_result_query(text) == link->value, "a sign-on result carries its query unchanged");
      FUZZ_REQUIRE(is_own_scheme_url(text), "a sign-on result comes on the program's own scheme");
    } else {
      FUZZ_REQUIRE(parse_handoff_ticket(text) == link->value, "a hand-off carries its ticket");
    }
  }
  if (is_launcher_upgrade_address(text)) {
    FUZZ_REQUIRE(is_launcher_scheme(text), "an upgrade address is on the launcher's scheme");
    // The address goes to the launcher as it came, so the text itself must have the one allowed
    // form, not merely read as it: "tovrel-launcher://product/{id}?action=upgrade", the scheme's
    // letter case aside, with letters, digits, "-", "_" and "." in the id.
    constexpr std::string_view head = "://product/", tail = "?action=upgrade";
    // min keeps substr from throwing on text shorter than the scheme. The scheme prefix itself is
    // covered by the is_launcher_scheme check above.
    const auto rest = text.substr(std::min(text.size(), kLauncherScheme.size()));
    // The strict size comparison makes sure the id between head and tail is not empty.
    FUZZ_REQUIRE(rest.starts_with(head) && rest.ends_with(tail) && rest.size() > head.size() + tail.size(),
                 "an upgrade address is exactly scheme://product/{id}?action=upgrade");
    const auto id = rest.substr(head.size(), rest.size() - head.size() - tail.size());
    FUZZ_REQUIRE(std::all_of(id.begin(), id.end(),
                             [](char c) {
                               return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                                      c == '-' || c == '_' || c == '.';
                             }) &&
                     id != "." && id != "..",
                 "an upgrade address carries a plain product id");
  }
  return 0;
}
