#pragma once
// What the fee source report reads from the books: every settlement line of the organisation,
// grouped by kind, each group's amount converted into US dollars at its own day's rate, and brought
// to the settlement figures every other page shows.
#include <cstdint>
#include <vector>

#include "common/result.h"
#include "db/db.h"
#include "profit/fee_source_rules.h"
#include "settlement/day_converter.h"

namespace tovrel::profit {

struct FeeSourceReport {
  std::vector<FeeSource> sources;  // sorted by sort_fee_sources
  Money fees, income;              // the sources' total; the sales (principal) lines' total
  std::int64_t fee_lines = 0;      // the sources' lines
  settlement::Unconverted unconverted;  // money without a rate into dollars, left out
};

Result<FeeSourceReport> load_fee_sources(db::Db& db, std::int64_t org_id);

}  // namespace tovrel::profit
