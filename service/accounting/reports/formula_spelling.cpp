/*
 * Rewrites full-width operators and brackets, as a Chinese keyboard types them, into the spellings
 * the template engine reads. Also trims engine messages down to the reason after their last colon.
 */
#include "accounting/reports/formula_spelling.h"

#include <utility>

namespace tovrel::accounting {

namespace {

// Tried in order; the first spelling whose bytes start at the position wins.
const std::pair<std::string_view, std::string_view> kWideOperators[] = {
    {"（", "("}, {"）", ")"}, {"＋", "+"}, {"－", "-"}, {"×", "×"}, {"÷", "÷"}, {"−", "−"}, {"＊", "*"}, {"／", "/"}};

}  // namespace

WideOperator wide_operator_at(std::string_view text, std::size_t at) {
  for (const auto& [wide, ascii] : kWideOperators)
    if (text.substr(at, wide.size()) == wide) return {wide.size(), ascii};
  // Length 0 tells the caller nothing matched.
  return {};
}

std::string formula_error_reason(const std::string& message) {
  std::size_t cut = std::string::npos, skip = 0;
  // Whichever comes later wins, the full-width colon or ": ". "Report item A1: Formula position 3:
  // missing" becomes "missing".
  if (auto wide = message.rfind("："); wide != std::string::npos) cut = wide, skip = std::string_view("：").size();
  if (auto ascii = message.rfind(": "); ascii != std::string::npos && (cut == std::string::npos || ascii > cut)) cut = ascii, skip = 2;
  return cut == std::string::npos ? message : message.substr(cut + skip);
}

}  // namespace tovrel::accounting
