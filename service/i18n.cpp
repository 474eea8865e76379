/*
 * Chooses Chinese or English from an Accept-Language header and keeps the choice per thread for
 * tr. language_from_accept splits the header at commas and reads each range's q weight in
 * thousandths. It keeps the best weight seen for the "en" and "zh" primary tags.
 * set_request_language must run on a thread before tr there.
 */
#include "i18n.h"

#include <cctype>
#include <charconv>

namespace tovrel {

namespace {
// Being per thread, concurrent requests on other threads never see this request's language.
thread_local Language current = Language::zh;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool has_primary_tag(std::string_view range, std::string_view tag) {
  if (range.size() < tag.size()) return false;
  for (std::size_t i = 0; i < tag.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(range[i])) != tag[i]) return false;
  // Matches "en" and "en-US" but not "eng"; the range is lowercased while tag is expected to be
  // lowercase already.
  return range.size() == tag.size() || range[tag.size()] == '-';
}

// "q=0.8" → 800; a missing or malformed weight counts as 1 (what a plain "en" means).
int weight_of(std::string_view params) {
  const auto at = params.find("q=");
  if (at == std::string_view::npos) return 1000;
  std::string_view q = trimmed(params.substr(at + 2));
  double value = 1.0;
  auto [end, ec] = std::from_chars(q.data(), q.data() + q.size(), value);
  if (ec != std::errc() || value < 0 || value > 1) return 1000;
  // "q=0.8" gives 800; "q=0" gives 0, and that range is skipped.
  return static_cast<int>(value * 1000);
}
}  // namespace

Language language_from_accept(std::string_view header) noexcept {
  int best_en = -1, best_zh = -1;
  while (!header.empty()) {
    const auto comma = header.find(',');
    std::string_view item = trimmed(header.substr(0, comma));
    header = comma == std::string_view::npos ? std::string_view{} : header.substr(comma + 1);
    const auto semicolon = item.find(';');
    const std::string_view range = trimmed(item.substr(0, semicolon));
    const int weight = semicolon == std::string_view::npos ? 1000 : weight_of(item.substr(semicolon + 1));
    if (weight <= 0) continue;
    if (has_primary_tag(range, "en")) best_en = std::max(best_en, weight);
    if (has_primary_tag(range, "zh")) best_zh = std::max(best_zh, weight);
  }
  // Ties go to Chinese: "en, zh" gives 1000 each, so zh; a header with neither tag leaves both at
  // -1.
  return best_en > best_zh ? Language::en : Language::zh;
}

Language request_language() noexcept { return current; }
void set_request_language(Language language) noexcept { current = language; }

}  // namespace tovrel
