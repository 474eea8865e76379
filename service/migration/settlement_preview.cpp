/*
 * Collects normalised settlement rows one at a time and turns them into a summary to review before
 * import. add files each row under its settlement-id and keeps first-seen order in order_, so the
 * output follows the file. A row with an amount counts as a line, and a row with only total-amount
 * fills the settlement's header fields. Along the way it gathers distinct SKUs and (currency, day)
 * pairs, each capped at kMaxAsked. finish, called once all rows are added, builds one JSON line
 * per settlement, then checks the store, each SKU's product and cost, and each day's rate,
 * returning the first database error it meets.
 */
#include "migration/settlement_preview.h"
#include "money_text.h"

#include "date.h"
#include "i18n.h"
#include "rates/rate_repository.h"

namespace tovrel::migration {

namespace {

// Enough to review; the rest are counted.
constexpr std::size_t kNamed = 10;
// Distinct SKUs and days asked about; a report has a few hundred of each.
constexpr std::size_t kMaxAsked = 2000;

// Gives an empty string for a missing key and for any value that is not a string, so a numeric
// field counts as absent.
std::string text(const nlohmann::json& d, const char* key) {
  auto it = d.find(key);
  return it == d.end() || !it->is_string() ? std::string() : it->get<std::string>();
}

// Joins at most kNamed items, so with 12 items the result is the first ten, then the separator and
// an ellipsis.
std::string named(const std::vector<std::string>& items, const char* separator) {
  std::string out;
  for (std::size_t i = 0; i < items.size() && i < kNamed; ++i) out += (i ? separator : "") + items[i];
  if (items.size() > kNamed) out += separator + std::string("…");
  return out;
}

}  // namespace

void SettlementPreview::add(const nlohmann::json& d) {
  const std::string id = text(d, "settlement-id");
  if (id.empty()) return;
  // try_emplace creates the entry only the first time an id is seen, so order_ holds each id once,
  // in arrival order.
  auto [it, fresh] = settlements_.try_emplace(id);
  if (fresh) order_.push_back(id);
  auto& s = it->second;
  // A row with neither amount nor total-amount still creates the settlement but sets nothing else.
  // Each header row overwrites start, end and currency, while total changes only when its text
  // parses.
  if (!d.contains("amount")) {
    if (!d.contains("total-amount")) return;
    s.start = text(d, "settlement-start-date");
    s.end = text(d, "settlement-end-date");
    s.currency = text(d, "currency");
    if (auto total = Money::parse(text(d, "total-amount"))) s.total = *total;
    return;
  }
  ++s.lines;
  // After an overflow, later amounts are skipped and the lines total is reported as unknown. lines
  // still counts every line row, including rows whose amount does not parse.
  if (auto amount = Money::parse(text(d, "amount")); amount && !s.overflow) {
    auto sum = checked_add(s.lines_total, *amount);
    if (sum) s.lines_total = *sum;
    else s.overflow = true;
  }
  // Once kMaxAsked distinct SKUs are held, new ones are not added and so are never checked in
  // finish.
  if (auto sku = text(d, "sku"); !sku.empty() && skus_.size() < kMaxAsked) skus_.insert(sku);
  std::string at = text(d, "posted-date-time");
  // Falls back to the day-only column when the timestamped one is empty.
  if (at.empty()) at = text(d, "posted-date");
  const std::string currency = text(d, "currency");
  // Times were normalised to UTC ("2026-01-06T08:00:00Z"): the day is their first ten characters.
  if (at.size() >= 10 && !currency.empty() && days_.size() < kMaxAsked) days_.emplace(currency, at.substr(0, 10));
}

Result<nlohmann::json> SettlementPreview::finish(db::Sql& sql, std::int64_t org_id, const std::string& store) const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& id : order_) {
    const auto& s = settlements_.at(id);
    nlohmann::json line = {{"settlementId", id},     {"start", s.start},
                           {"end", s.end},           {"currency", s.currency},
                           {"lines", s.lines},       {"linesTotal", s.overflow ? nlohmann::json() : nlohmann::json(s.lines_total.to_string())},
                           {"total", s.total ? nlohmann::json(s.total->to_string()) : nlohmann::json()}};
    // addsUp is false when the header total is missing or the lines overflowed, not only when the
    // two figures differ.
    line["addsUp"] = s.total && !s.overflow && *s.total == s.lines_total;
    list.push_back(std::move(line));
  }

  nlohmann::json warnings = nlohmann::json::array();
  // The store is matched by name among the organisation's Amazon shops. When none matches, the
  // preview carries on and the SKU lookups below search every shop.
  auto shop = sql.query_one("SELECT id FROM shops WHERE org_id = ? AND shop_name = ? AND platform_type = 'amazon'", org_id, store);
  if (!shop) return shop.error();
  if (!*shop)
    warnings.push_back(tr("本企业没有名为「" + store + "」的 Amazon 店铺：导入的结算将不属于任何店铺",
                          "The organisation has no Amazon store named \"" + store + "\": the settlements would belong to no store"));

  std::vector<std::string> no_product, no_cost;
  for (const auto& sku : skus_) {
    // The ORDER BY prefers a listing whose product has a unit cost, then the lowest listing id. As
    // a result, no_cost is reported only when the chosen row has a product but no cost.
    auto found = sql.query_one(
        "SELECT p.id, p.unit_cost_cents FROM listings l LEFT JOIN products p ON p.org_id = l.org_id AND p.sku = l.local_sku"
        " WHERE l.org_id = ? AND l.platform_sku = ? AND (? = 0 OR l.shop_id = ?) ORDER BY p.unit_cost_cents IS NULL, l.id LIMIT 1",
        org_id, sku, *shop ? (*shop)->integer(0) : 0, *shop ? (*shop)->integer(0) : 0);
    if (!found) return found.error();
    // no_product covers both a SKU with no listing and a listing whose local SKU matches no
    // product.
    if (!*found || (*found)->is_null(0)) no_product.push_back(sku);
    else if ((*found)->is_null(1)) no_cost.push_back(sku);
  }
  if (!no_product.empty())
    warnings.push_back(tr(grouped_count(no_product.size()) + " 个 SKU 没有对应的商品（利润将不计成本）：" + named(no_product, "、"),
                          grouped_count(no_product.size()) + " SKUs have no product (profit would count no cost): " +
                              named(no_product, ", ")));
  if (!no_cost.empty())
    warnings.push_back(tr(grouped_count(no_cost.size()) + " 个 SKU 的商品没有单位成本：" + named(no_cost, "、"),
                          grouped_count(no_cost.size()) + " SKUs' products have no unit cost: " + named(no_cost, ", ")));

  // std::map emits one warning per currency, in currency order. Because days_ is sorted, each
  // currency's days come out in day order.
  std::map<std::string, std::vector<std::string>> missing;  // currency → days
  rates::RateRepository rates(sql);
  for (const auto& [currency, day_text] : days_) {
    auto day = Date::parse(day_text);
    // An unparseable day is skipped and produces no warning.
    if (!day) continue;
    auto rate = rates.rate_on(org_id, currency, *day);
    if (!rate) return rate.error();
    // An empty result means there is no rate for that day. Only a Result error aborts the preview.
    if (!*rate) missing[currency].push_back(day_text);
  }
  for (const auto& [currency, days] : missing)
    warnings.push_back(tr(currency + " 在 " + grouped_count(days.size()) + " 天没有汇率：" + named(days, "、"),
                          currency + " has no rate on " + grouped_count(days.size()) + " days: " + named(days, ", ")));
  return nlohmann::json{{"settlements", std::move(list)}, {"warnings", std::move(warnings)}};
}

}  // namespace tovrel::migration
