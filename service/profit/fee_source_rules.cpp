#include "profit/fee_source_rules.h"

#include <algorithm>

namespace tovrel::profit {

namespace {

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

}  // namespace

std::string fee_source_name(const settlement::LineKind& kind) {
  std::string out;
  for (auto part : {kind.transaction_type, kind.amount_type, kind.amount_description}) {
    const std::string text = trimmed(part);
    if (text.empty()) continue;
    if (!out.empty()) out += " / ";
    out += text;
  }
  return out;
}

void sort_fee_sources(std::vector<FeeSource>& sources) {
  std::sort(sources.begin(), sources.end(), [](const FeeSource& a, const FeeSource& b) {
    if (a.total != b.total) return a.total < b.total;
    return a.name < b.name;
  });
}

std::vector<FeeSource> top_fee_sources(const std::vector<FeeSource>& sorted, std::size_t limit) {
  std::vector<FeeSource> out;
  for (const auto& s : sorted) {
    if (out.size() == limit || s.total.cents >= 0) break;
    out.push_back(s);
  }
  return out;
}

}  // namespace tovrel::profit
