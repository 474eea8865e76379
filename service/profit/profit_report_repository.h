#pragma once
// What the profit report reads from the books: the settlement day sums and the lines they cannot
// tell apart (buyer shipping, promotions, the store's own fees, refunded units), the listings and
// products, each amount converted at its own day's rate; and the organisation's saved formula.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/result.h"
#include "db/db.h"
#include "profit/profit_report_rules.h"
#include "settlement/day_converter.h"

namespace tovrel::profit {

// The report currency that leaves every marketplace in its own.
inline constexpr std::string_view kMarketCurrency = "MARKET";

struct ReportQuery {
  std::string currency = "CNY";         // a currency code or kMarketCurrency
  std::string from_month, to_month;     // "YYYY-MM", posted days of both months included
  std::optional<SearchField> search_field;
  std::optional<std::string> search;
};

// Rows per store, marketplace and seller SKU over the months, with the store's own lines allocated
// to its SKUs and each row's gross profit; only the rows the search keeps. The money is the
// settlement figures every page reads (brought up to date first), split into the report's finer
// columns; what had no rate is left out and named.
struct ReportRows {
  std::vector<ReportRow> rows;
  settlement::Unconverted unconverted;
};
Result<ReportRows> load_report_rows(db::Db& db, std::int64_t org_id, const ReportQuery& query, const ProfitFormula* formula);

struct SavedFormula {
  std::string text;
  int price_type = 1;
};
Result<std::optional<SavedFormula>> load_formula(db::Sql& sql, std::int64_t org_id);
Result<void> save_formula(db::Sql& sql, std::int64_t org_id, std::int64_t user_id, const SavedFormula& formula, std::int64_t now_ms);

// The organisation's custom fee item names, which a formula may use like the system labels.
Result<std::vector<std::string>> custom_fee_item_names(db::Sql& sql, std::int64_t org_id);

// The saved formula compiled against today's fee items, nullopt when none is saved. A formula whose
// item was renamed or deleted since is refused, naming the word: a profit quietly computed without
// that cost would look right and be wrong.
Result<std::optional<ProfitFormula>> current_formula(db::Sql& sql, std::int64_t org_id);

}  // namespace tovrel::profit
