// The coupon and promotion lists: the filter and page from the body, the activities of the caller's
// organisation, each with its products and what its promotion id cost in the imported settlements.
#include "date.h"
#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "money.h"
#include "promotions/promotion_repository.h"
#include "promotions/promotion_routes.h"

namespace tovrel::promotions {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Strips spaces, tabs, CR and LF from both ends. An all-blank text comes back empty.
std::string trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Blank filters filter nothing, as the page leaves them out.
Result<std::optional<std::string>> filter_text(const json& body, std::string_view key) {
  // An absent key and a present but blank one both mean no filter.
  auto text = http::optional_text(body, key, 200);
  if (!text) return text.error();
  if (!*text) return std::optional<std::string>();
  std::string t = trimmed(**text);
  return t.empty() ? std::optional<std::string>() : std::optional<std::string>(t);
}

// These helpers leave a key out when its value is absent or empty, so the page is never sent 0 or
// an empty string for data the import did not carry.
void put_money(json& out, const char* key, const std::optional<std::int64_t>& cents) {
  if (cents) out[key] = Money{*cents}.to_string();
}
void put_count(json& out, const char* key, const std::optional<std::int64_t>& n) {
  if (n) out[key] = *n;
}
void put_text(json& out, const char* key, const std::string& text) {
  if (!text.empty()) out[key] = text;
}

// Builds one list record under the page's own key names. Coupon and promotion records share the
// store, product and date keys and differ only in their figures and ids.
json record_json(const ActivityRow& row) {
  const Activity& a = row.activity;
  json out = json::object();
  // A shop id of 0 leaves groupid out; any other id is sent as a string.
  if (row.shop_id != 0) out["groupid"] = std::to_string(row.shop_id);
  put_text(out, "groupname", row.shop_name);
  put_text(out, "marketplaceid", row.marketplace_code);
  put_text(out, "marketname", row.marketplace_name.empty() ? row.marketplace_code : row.marketplace_name);
  put_text(out, "sellerAccount", a.seller_account);
  put_text(out, "discount_type", a.discount_type);
  put_text(out, "name", a.name);
  // Stock at Amazon comes from the FBA inventory, which this service does not keep: absent, never 0.
  json products = json::array();
  for (const auto& p : a.products) {
    json item = json::object();
    put_text(item, "asin", p.asin);
    put_text(item, "sku", p.sku);
    products.push_back(std::move(item));
  }
  out["asindetail"] = std::move(products);
  put_text(out, "start_date_time", a.start_date);
  put_text(out, "end_date_time", a.end_date);
  put_text(out, "currency", a.currency);
  if (a.kind == ActivityKind::coupon) {
    put_text(out, "couponid", a.activity_id);
    put_money(out, "budget", a.budget);
    put_money(out, "budget_spend", a.spend);
    put_money(out, "budget_remaining", a.remaining);
    // The stored value is divided by 100, so 6203 is written as 62.03.
    if (a.percent_used_bp) out["budget_percentage_used"] = static_cast<double>(*a.percent_used_bp) / 100.0;
    put_money(out, "discount_amount", a.discount_amount);
    put_money(out, "total_discount", a.total_discount);
    put_count(out, "clips", a.clips);
    put_count(out, "redemptions", a.redemptions);
    put_money(out, "sales", a.sales);
  } else {
    put_text(out, "promotionid", a.activity_id);
    put_text(out, "type", a.promotion_type);
    put_text(out, "status", a.status);
    put_count(out, "glance_views", a.glance_views);
    put_count(out, "units_sold", a.units_sold);
    put_money(out, "revenue", a.revenue);
  }
  // refreshtime is always present, written as local time text.
  out["refreshtime"] = local_time_text(row.refreshed_at);
  json settlement = json::array();
  for (const auto& s : row.settlement)
    settlement.push_back({{"currency", s.currency}, {"amount", Money{s.cents}.to_string()}, {"lines", s.lines}});
  out["settlementDiscounts"] = std::move(settlement);
  return out;
}

// Reads the body, paging and filters in turn, then counts and fetches the page with the same org
// and filter, so total covers every matching record. The first failing step replies with its error
// and stops the handler.
void handle_list(ActivityKind kind, const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto paging = http::read_paging(*body, {.page_key = "currentpage", .size_key = "pagesize", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  ActivityFilter filter{.kind = kind};
  // Each pair names a body key and the filter member that its trimmed text goes into.
  for (auto [key, into] : {std::pair{"groupid", &filter.group_id}, std::pair{"marketplaceid", &filter.marketplace_id},
                           std::pair{"search", &filter.search}}) {
    auto text = filter_text(*body, key);
    if (!text) return http::reply_error(res, text.error());
    *into = std::move(*text);
  }
  PromotionRepository repo(db);
  auto total = repo.count(caller.org_id, filter);
  if (!total) return http::reply_error(res, total.error());
  auto page = repo.page(caller.org_id, filter, *paging);
  if (!page) return http::reply_error(res, page.error());
  json records = json::array();
  for (const auto& row : *page) records.push_back(record_json(row));
  http::reply_json(res, 200, {{"records", std::move(records)}, {"total", *total}});
}

}  // namespace

// Both routes run handle_list and differ only in the activity kind. db is captured by reference,
// so it must outlive the router's handlers.
void register_promotion_routes(http::Router& router, db::Db& db) {
  router.post("finance/erp/rpt/performance/coupon/list", [&db](const Request& req, Response& res, const Caller& caller) {
    handle_list(ActivityKind::coupon, req, res, caller, db);
  });
  router.post("finance/erp/rpt/performance/promotions/list", [&db](const Request& req, Response& res, const Caller& caller) {
    handle_list(ActivityKind::promotion, req, res, caller, db);
  });
}

}  // namespace tovrel::promotions
