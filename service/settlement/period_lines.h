#pragma once
// The settlement lines of a span of instants, for the business period detail: their sums per
// currency, the lines that belong to no day, and one page of them. Plain records in and out; the
// request's scope and its days are worked out by the page's handler.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "db/db.h"
#include "db/list_query.h"

namespace tovrel::settlement {

// Which lines, whatever their day.
struct PeriodLineFilter {
  bool nothing = false;  // a store asked for that this company cannot have: no line at all
  std::optional<std::int64_t> shop_id;
  std::optional<std::string> marketplace, sku, asin, currency;
};

// Instants [start, end) in which a marketplace's lines (or every line, when marketplace is empty) count.
struct PostedWindow {
  std::string marketplace;
  std::int64_t start = 0, end = 0;
};

// A marketplace of the company and the zone of its country ("" when not known).
struct PeriodMarket {
  std::string code, zone;
};

// The company's marketplaces (the one named alone, when one is), each once.
Result<std::vector<PeriodMarket>> period_markets(db::Sql& sql, std::int64_t org_id, const std::optional<std::string>& marketplace);

struct CurrencyLineSums {
  std::string currency;
  std::int64_t net = 0, credits = 0, debits = 0, lines = 0;  // debits positive
};

// The filter's lines posted in any of the windows, summed per currency.
Result<std::vector<CurrencyLineSums>> posted_line_sums(db::Sql& sql, std::int64_t org_id, const PeriodLineFilter& filter,
                                                       const std::vector<PostedWindow>& windows);

// The filter's lines that belong to no day: undated ones and, when the days are the marketplaces'
// own (by_site), those of a marketplace of `markets` without a known zone.
Result<std::int64_t> count_unplaced_lines(db::Sql& sql, std::int64_t org_id, const PeriodLineFilter& filter, bool by_site,
                                          const std::vector<PeriodMarket>& markets);

struct PeriodLine {
  std::int64_t id = 0, posted_at = 0, shop_id = 0, cents = 0;
  std::string marketplace, sku, asin, order_id, transaction_type, amount_description, currency;
};

// One page of the filter's lines posted in the windows, by posted time.
Result<std::vector<PeriodLine>> posted_lines(db::Sql& sql, std::int64_t org_id, const PeriodLineFilter& filter,
                                             const std::vector<PostedWindow>& windows, const db::Paging& paging);

}  // namespace tovrel::settlement
