#pragma once
// What the brand analysis reads from the books: the settlement figures in US dollars of every
// seller SKU, each under the brand its listing (else its local SKU's product) names, with the cost
// of the goods sold and its share of its store's own lines.
#include <cstdint>
#include <map>
#include <string>

#include "common/result.h"
#include "db/db.h"
#include "profit/brand_analysis_rules.h"
#include "settlement/day_converter.h"

namespace tovrel::profit {

struct BrandAnalysis {
  std::map<std::string, BrandFigures> brands;
  settlement::Unconverted unconverted;  // money without a rate into dollars, left out
};
// By brand, the settlement figures brought up to date first.
Result<BrandAnalysis> load_brand_figures(db::Db& db, std::int64_t org_id);

}  // namespace tovrel::profit
