#include "host/deep_link/links.h"

#include <algorithm>

#include "host/deep_link/url.h"

namespace tovrel::host::deep_link {
namespace {

constexpr std::size_t ticket_length = 40;
constexpr std::string_view handoff_flag = "--handoff=";

bool is_ticket(std::string_view text) {
  return text.size() == ticket_length && std::all_of(text.begin(), text.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
         });
}

bool is_business_link(const Url& url) { return url.scheme == scheme && url.host == "business"; }

}  // namespace

std::optional<std::string> parse_sso_result_query(std::string_view text) {
  const auto url = parse_url(text);
  if (!url || url->scheme != scheme || url->host != "sso" || url->path != "/result") return std::nullopt;
  // A result link without "?" yields nothing; one ending in a bare "?" yields an empty string.
  return url->query;
}

std::optional<std::string> parse_handoff_ticket(std::string_view text) {
  if (const auto url = parse_url(text); url && url->query) {
    // Values are form-decoded first, so "%41" counts as 'A'; the first "ticket" pair whose value
    // is valid wins.
    for (auto& [name, value] : form_decode(*url->query))
      if (name == "ticket" && is_ticket(value)) return std::move(value);
  }
  // Text shorter than 10 characters can match neither the flag form (50 characters) nor a bare
  // ticket (40).
  if (text.size() < 10) return std::nullopt;
  if (text.size() == handoff_flag.size() + ticket_length && text.starts_with(handoff_flag) &&
      is_ticket(text.substr(handoff_flag.size())))
    return std::string(text.substr(handoff_flag.size()));
  if (is_ticket(text)) return std::string(text);
  return std::nullopt;
}

std::optional<ClassifiedLink> classify_link(std::string_view text) {
  // The business check runs first, so a business link carrying a ticket pair yields nothing.
  if (const auto url = parse_url(text); url && is_business_link(*url)) return std::nullopt;
  // Sign-on results are tried before tickets, so a result link carrying a "ticket" pair is
  // classified as a sign-on result.
  if (auto query = parse_sso_result_query(text)) return ClassifiedLink{LinkKind::sso_result, std::move(*query)};
  if (auto ticket = parse_handoff_ticket(text)) return ClassifiedLink{LinkKind::handoff_ticket, std::move(*ticket)};
  return std::nullopt;
}

bool is_own_scheme_url(std::string_view text) {
  const auto url = parse_url(text);
  return url && url->scheme == scheme;
}

}  // namespace tovrel::host::deep_link
