#pragma once
// The fee source report's rules over plain rows: what a fee source is called and the order the
// report names them in. No database, no HTTP.
//
// A fee source is a kind of settlement line (transaction type, amount type, amount description)
// that the board sums as a cost: every kind but the sales (principal) and the payout. Amounts keep
// the settlement report's signs, so a fee is negative and a fee given back positive.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "money.h"
#include "settlement/settlement_rules.h"

namespace tovrel::profit {

struct FeeSource {
  std::string name;
  std::int64_t lines = 0;
  Money total;
};

// Costliest first (the most negative total), then by name, so equal totals keep one order from one
// call to the next and a page never repeats or skips a row.
void sort_fee_sources(std::vector<FeeSource>& sources);

// The first `limit` sources of a sorted list that cost money; a source that gave more back than it
// took is no fee source at all.
std::vector<FeeSource> top_fee_sources(const std::vector<FeeSource>& sorted, std::size_t limit);

}  // namespace tovrel::profit
