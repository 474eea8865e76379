/*
 * Orders fee sources costliest first, then by name, and picks the leading ones that cost money;
 * top_fee_sources relies on its input already being in sort_fee_sources' order.
 */
#include "profit/fee_source_rules.h"

#include <algorithm>

namespace tovrel::profit {

void sort_fee_sources(std::vector<FeeSource>& sources) {
  std::sort(sources.begin(), sources.end(), [](const FeeSource& a, const FeeSource& b) {
    if (a.total != b.total) return a.total < b.total;
    return a.name < b.name;
  });
}

std::vector<FeeSource> top_fee_sources(const std::vector<FeeSource>& sorted, std::size_t limit) {
  std::vector<FeeSource> out;
  for (const auto& s : sorted) {
    // Once a total of zero or more is reached, every later total is at least as large, so the loop
    // can stop there.
    if (out.size() == limit || s.total.cents >= 0) break;
    out.push_back(s);
  }
  return out;
}

}  // namespace tovrel::profit
