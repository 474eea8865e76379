#pragma once
// What the brand analysis reads from the books: the settlement day sums of every seller SKU, each
// under the brand its listing (else its local SKU's product) names, converted into US dollars at
// each day's rate, with the cost of the goods sold.
#include <cstdint>
#include <map>
#include <string>

#include "common/result.h"
#include "db/db.h"
#include "profit/brand_analysis_rules.h"

namespace tovrel::profit {

// By brand. A store's own lines (storage, subscriptions, advertising without a SKU) belong to no
// brand and are left out.
Result<std::map<std::string, BrandFigures>> load_brand_figures(db::Sql& sql, std::int64_t org_id);

}  // namespace tovrel::profit
