#pragma once
// The monthly profit report: the settlement board's call when it names a currency.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "db/db.h"
#include "http/router.h"

namespace tovrel::settlement {

// `body` carries `currency` and `datetype`; the months were read from `fromDate` and `endDate`.
void reply_monthly_profit(const nlohmann::json& body, std::optional<std::string> from_month, std::optional<std::string> to_month,
                          http::Response& res, const http::Caller& caller, db::Db& db);

}  // namespace tovrel::settlement
