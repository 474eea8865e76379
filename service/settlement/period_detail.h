#pragma once
// The settlement lines actually posted in a span of days (or the last 24 hours), summed per
// transaction currency and listed page by page, for checking how a period's profit is made up.
#include "db/db.h"
#include "http/router.h"

namespace tovrel::settlement {

// "finance/erp/settlementSummarySkuMonth/period".
void register_period_detail_route(http::Router& router, db::Db& db);

}  // namespace tovrel::settlement
