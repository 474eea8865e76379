#pragma once
// What the program recognises in a link or a launch argument: a single sign-on result or a launcher
// hand-off ticket. Pure text in, text out, so the rules are tested without a window.
#include <optional>
#include <string>
#include <string_view>

namespace tovrel::host::deep_link {

inline constexpr std::string_view scheme = "tovrel-finance";

/** The raw query of "tovrel-finance://sso/result?…" (possibly empty), not decoded; nothing otherwise. */
std::optional<std::string> parse_sso_result_query(std::string_view text);

/** A 40-hex-digit ticket from a URL's "ticket" pair, "--handoff=<ticket>" or a bare ticket; case kept. */
std::optional<std::string> parse_handoff_ticket(std::string_view text);

enum class LinkKind { sso_result, handoff_ticket };

struct ClassifiedLink {
  LinkKind kind;
  std::string value;
  friend bool operator==(const ClassifiedLink&, const ClassifiedLink&) = default;
};

/**
 * Single sign-on first, then hand-off; nothing when neither matches. Business links of the program's
 * scheme are left to the interface even if they carry a "ticket" pair.
 */
std::optional<ClassifiedLink> classify_link(std::string_view text);

/** True for a URL of the program's own scheme, the form the system uses to deliver links. */
bool is_own_scheme_url(std::string_view text);

}  // namespace tovrel::host::deep_link
