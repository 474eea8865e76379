// The currencies a profit page may show its money in: the book currency, and every currency the
// company holds a rate for. Offering one without rates would answer every amount as left out.
#include <nlohmann/json.hpp>

#include "http/reply.h"
#include "profit/profit_routes.h"
#include "rates/rate_rules.h"

namespace tovrel::profit {

void register_convertible_currencies_routes(http::Router& router, db::Db& db) {
  router.get("finance/erp/profit/currencies", [&db](const http::Request&, http::Response& res, const http::Caller& caller) {
    auto rows = db.query(
        "SELECT DISTINCT currency_code FROM exchange_rates WHERE org_id = ?"
        " AND (official_micros IS NOT NULL OR own_micros IS NOT NULL) ORDER BY currency_code",
        caller.org_id);
    if (!rows) return http::reply_error(res, rows.error());
    nlohmann::json currencies = nlohmann::json::array({std::string(rates::kBookCurrency)});
    for (const auto& r : *rows)
      if (r.text(0) != rates::kBookCurrency) currencies.push_back(r.text(0));
    http::reply_json(res, 200, {{"currencies", currencies}});
  });
}

}  // namespace tovrel::profit
