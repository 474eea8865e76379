#pragma once
// What the settlements of a posting period leave over, and how much of it product cost takes, for a
// business scope in one currency. The period is of marketplace-local days. It sums the order figures
// kept converted (each settlement's lines per order and seller SKU on each UTC and marketplace day,
// converted at the UTC day's rate and brought to that day's settlement figures), so the rows of every
// dimension and the summary are sums of the same stored cents and agree to the cent, and over whole
// UTC days with the board. A group whose currency has no rate that day is left out of the figures and
// counted as such, never taken 1:1.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dashboard/business_scope.h"
#include "date.h"
#include "db/db.h"
#include "profit/profit_analysis_rules.h"
#include "settlement/day_converter.h"

namespace tovrel::profit {

struct AnalysisQuery {
  dashboard::BusinessScope scope;
  Date from, to;
};

struct Analysis {
  std::string currency;
  std::vector<AnalysisRow> rows;  // of the dimension asked for, in the page's order
  AnalysisFigures total;
  std::int64_t order_count = 0;
  std::int64_t sku_count = 0;
  std::int64_t source_lines = 0;        // lines of the scope posted in the period
  std::int64_t catalog_cost_lines = 0;  // order principal lines costed from the product catalogue
  std::int64_t missing_rate_lines = 0;  // lines left out for want of a rate into the currency
  std::int64_t undated_lines = 0;       // lines without a posted day, counted on their settlement's deposit day
  settlement::Unconverted unconverted;  // the currencies and days left out
};

// Brings the settlement figures and the order figures of the currency up to date first: the analysis
// adds up to them. Orders are counted whatever the rows are by; the summary asks for one overall row.
Result<Analysis> analyse(db::Db& db, std::int64_t org_id, const AnalysisQuery& query, AnalysisDimension rows_by);

nlohmann::json analysis_row_json(const AnalysisRow& row, AnalysisDimension dimension);
nlohmann::json analysis_summary_json(const Analysis& analysis);

}  // namespace tovrel::profit
