#pragma once
// Amazon writes its coupon and promotion performance reports as JSON: one object per coupon or
// promotion with its products in a list, money as JSON numbers and times as UTC instants. The
// migration's data sets read the tab-separated layout a seller downloads from Seller Central: one
// row per product, the activity's figures repeated on each, days on the marketplace's calendar.
// This turns the first into the second, so both come in through the same data set.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "date.h"
#include "migration/tabular_file.h"

namespace tovrel::amazon {

// The day a UTC instant (milliseconds since 1970) falls on in a marketplace's own time.
using MarketplaceDay = std::function<Date(const std::string& marketplace_id, std::int64_t utc_ms)>;

// Whether a downloaded document is JSON rather than delimited text.
bool is_json_document(std::string_view text);

// The rows of a coupon (migration::kCouponDataset) or promotion (kPromotionDataset) report, under
// the data set's own column names. Refused (code "invalid", naming the place) for a document that
// is not JSON, not in the documented shape, or longer than max_rows rows.
Result<migration::Table> performance_report_table(std::string_view dataset, const std::string& text, const MarketplaceDay& day_of,
                                                  std::size_t max_rows);

}  // namespace tovrel::amazon
