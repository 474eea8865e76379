#pragma once
// The profit report's calls: its export and the gross-profit formula. The list itself answers on
// the settlement summary's call, which the settlement centre reads too (reply_profit_report).
#include <nlohmann/json.hpp>

#include "db/db.h"
#include "http/router.h"

namespace tovrel::profit {

void register_profit_report_routes(http::Router& router, db::Db& db);

// The settlement summary's call asked for by the profit report: it always names a currency, which
// the settlement centre never sends.
bool is_profit_report_query(const nlohmann::json& body);
void reply_profit_report(const nlohmann::json& body, http::Response& res, const http::Caller& caller, db::Db& db);

}  // namespace tovrel::profit
