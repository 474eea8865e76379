// Brand analysis calls: the brands by page and their totals, over every settlement of the
// organisation, in US dollars.
#include <algorithm>

#include <nlohmann/json.hpp>

#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "profit/brand_analysis_repository.h"
#include "profit/brand_analysis_rules.h"
#include "profit/profit_routes.h"

namespace tovrel::profit {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Lists one page of brands in the order brand_rows gives, with money as text from to_string; the
// total counts every brand, not just those on the page.
void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  // The page size comes from limit, is 20 when absent and is capped at 200.
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  // Every call reloads all the brand figures and then slices them in memory.
  auto brands = load_brand_figures(db, caller.org_id);
  if (!brands) return http::reply_error(res, brands.error());
  const auto rows = brand_rows(brands->brands);
  json records = json::array();
  // Both ends are clamped to the row count, so a page past the end returns no records instead of
  // reading out of range. With 45 brands and size 20, offset 40 gives rows 40 to 44 and offset 100
  // gives none, while the total stays 45.
  const auto first = static_cast<std::size_t>(std::min<std::int64_t>(paging->offset(), static_cast<std::int64_t>(rows.size())));
  const auto last = std::min(rows.size(), first + static_cast<std::size_t>(paging->size));
  for (std::size_t i = first; i < last; ++i) {
    const auto& b = rows[i];
    records.push_back({{"brand", b.brand},
                       {"skuCount", b.sku_count},
                       {"orderCount", b.order_count},
                       {"income", b.income.to_string()},
                       {"expense", b.expense.to_string()},
                       {"profit", b.profit.to_string()}});
  }
  json answer = http::page_json(std::move(records), static_cast<std::int64_t>(rows.size()), "records");
  // Adds the money that could not be converted to dollars next to the page.
  brands->unconverted.put_into(answer);
  http::reply_json(res, 200, answer);
}

void handle_summary(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // The body is parsed even though it is unused, so a malformed body is still refused.
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto brands = load_brand_figures(db, caller.org_id);
  if (!brands) return http::reply_error(res, brands.error());
  settlement::SettlementFigures total;
  // Sums every brand, including the empty-name one; a failed add stops with its error instead of
  // answering a partial total.
  for (const auto& [brand, b] : brands->brands)
    if (auto ok = total.add(b.figures); !ok) return http::reply_error(res, ok.error());
  json answer = {{"income", total.sales().to_string()},
                 {"expense", total.expense().to_string()},
                 {"profit", total.net_profit().to_string()},
                 {"brandCount", static_cast<std::int64_t>(brands->brands.size())},
                 {"currency", "USD"}};
  brands->unconverted.put_into(answer);
  http::reply_json(res, 200, answer);
}

}  // namespace

void register_brand_analysis_routes(http::Router& router, db::Db& db) {
  router.post("finance/erp/brand-analysis/list",
              [&db](const Request& req, Response& res, const Caller& caller) { handle_list(req, res, caller, db); });
  router.post("finance/erp/brand-analysis/summary",
              [&db](const Request& req, Response& res, const Caller& caller) { handle_summary(req, res, caller, db); });
}

}  // namespace tovrel::profit
