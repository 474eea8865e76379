/*
 * Builds the SQL for settlement lines joined to their settlement within one organisation and runs
 * it three ways: sums per currency, a count of lines with no day, and one page of lines.
 * filter_query turns the filter into AND conditions. posted_query adds the windows on top as a
 * single OR condition. The markets listed by period_markets tell the count which marketplaces have
 * days.
 */
#include "settlement/period_lines.h"

#include "settlement/zone_days.h"

namespace tovrel::settlement {

namespace {

// The join matches org_id as well as the id, so a line only pairs with a settlement of its own
// organisation.
constexpr const char* kFrom =
    "FROM amazon_settlement_lines l JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id";

// Each filter field that is set adds one AND condition. The ASIN is matched through a listing of
// the same store, marketplace and seller SKU, so a line with an empty SKU never matches it.
db::ListQuery filter_query(std::int64_t org_id, const PeriodLineFilter& f) {
  db::ListQuery q("l.org_id", org_id);
  if (f.nothing) q.where("1 = 0");
  if (f.shop_id) q.where("s.shop_id = ?", {*f.shop_id});
  if (f.marketplace) q.where("s.marketplace_code = ?", {*f.marketplace});
  if (f.sku) q.where("l.sku = ?", {*f.sku});
  if (f.asin)
    q.where("l.sku <> '' AND EXISTS (SELECT 1 FROM listings li WHERE li.org_id = l.org_id AND li.shop_id = s.shop_id"
            " AND li.marketplace_code = s.marketplace_code AND li.platform_sku = l.sku AND li.asin = ?)",
            {*f.asin});
  if (f.currency) q.where("s.currency_code = ?", {*f.currency});
  return q;
}

// The windows become one OR condition with parameters in window order. For example, marketplace
// window A followed by an all-marketplace window B binds A's code, A.start, A.end, B.start, B.end.
// An empty list matches nothing rather than everything.
db::ListQuery posted_query(std::int64_t org_id, const PeriodLineFilter& f, const std::vector<PostedWindow>& windows) {
  auto q = filter_query(org_id, f);
  if (windows.empty()) {
    q.where("1 = 0");
    return q;
  }
  std::string condition;
  std::vector<db::Value> params;
  for (const auto& w : windows) {
    condition += condition.empty() ? "" : " OR ";
    if (w.marketplace.empty()) {
      condition += "(l.posted_at >= ? AND l.posted_at < ?)";
    } else {
      condition += "(s.marketplace_code = ? AND l.posted_at >= ? AND l.posted_at < ?)";
      params.emplace_back(w.marketplace);
    }
    params.emplace_back(w.start);
    params.emplace_back(w.end);
  }
  q.where(condition, std::move(params));
  return q;
}

}  // namespace

// An absent or empty marketplace lists them all, ordered by code. When stores of one marketplace
// disagree on country, MIN picks a single one, so each code appears once with one zone.
Result<std::vector<PeriodMarket>> period_markets(db::Sql& sql, std::int64_t org_id, const std::optional<std::string>& marketplace) {
  auto rows = sql.query(
      "SELECT marketplace_code, MIN(country_code) FROM shop_marketplaces WHERE org_id = ?"
      " AND (? = '' OR marketplace_code = ?) GROUP BY marketplace_code ORDER BY marketplace_code",
      org_id, marketplace.value_or(""), marketplace.value_or(""));
  if (!rows) return rows.error();
  std::vector<PeriodMarket> out;
  for (const auto& r : *rows) out.push_back({r.text(0), std::string(marketplace_zone(r.text(1)))});
  return out;
}

Result<std::vector<CurrencyLineSums>> posted_line_sums(db::Sql& sql, std::int64_t org_id, const PeriodLineFilter& filter,
                                                       const std::vector<PostedWindow>& windows) {
  const auto q = posted_query(org_id, filter, windows);
  // Credits add the positive amounts and debits the negated negative ones, so net = credits −
  // debits. For example, lines +500 and −200 give net 300, credits 500 and debits 200.
  auto rows = sql.query_values(
      std::string("SELECT s.currency_code, SUM(l.amount_cents), SUM(CASE WHEN l.amount_cents > 0 THEN l.amount_cents ELSE 0 END),"
                  " SUM(CASE WHEN l.amount_cents < 0 THEN -l.amount_cents ELSE 0 END), COUNT(*) ") +
          kFrom + " " + q.sql() + " GROUP BY s.currency_code ORDER BY s.currency_code",
      q.params());
  if (!rows) return rows.error();
  std::vector<CurrencyLineSums> out;
  for (const auto& r : *rows) out.push_back({r.text(0), r.integer(1), r.integer(2), r.integer(3), r.integer(4)});
  return out;
}

// Without the site basis only undated lines are unplaced. With it, lines of marketplaces that lack
// a zone count too, and when no marketplace has a zone, every line of the filter is counted.
Result<std::int64_t> count_unplaced_lines(db::Sql& sql, std::int64_t org_id, const PeriodLineFilter& filter, bool by_site,
                                          const std::vector<PeriodMarket>& markets) {
  auto q = filter_query(org_id, filter);
  if (!by_site) {
    q.where("l.posted_at IS NULL");
  } else {
    std::string zoned;
    std::vector<db::Value> params;
    for (const auto& m : markets)
      if (!m.zone.empty()) {
        zoned += zoned.empty() ? "?" : ", ?";
        params.emplace_back(m.code);
      }
    q.where(zoned.empty() ? "1 = 1" : "l.posted_at IS NULL OR s.marketplace_code NOT IN (" + zoned + ")", std::move(params));
  }
  return q.count(sql, kFrom);
}

Result<std::vector<PeriodLine>> posted_lines(db::Sql& sql, std::int64_t org_id, const PeriodLineFilter& filter,
                                             const std::vector<PostedWindow>& windows, const db::Paging& paging) {
  // Ordering by posted_at and then id gives equal instants a fixed order across pages. The ASIN is
  // the smallest matching listing's, or '' when none matches or the SKU is empty.
  auto rows = posted_query(org_id, filter, windows)
                  .page(sql,
                        std::string("SELECT l.id, l.posted_at, s.shop_id, s.marketplace_code, l.sku,"
                                    " COALESCE((SELECT MIN(li.asin) FROM listings li WHERE li.org_id = l.org_id"
                                    " AND li.shop_id = s.shop_id AND li.marketplace_code = s.marketplace_code"
                                    " AND li.platform_sku = l.sku AND l.sku <> ''), ''),"
                                    " l.order_id, l.transaction_type, l.amount_description, s.currency_code, l.amount_cents ") +
                            kFrom,
                        "l.posted_at, l.id", paging);
  if (!rows) return rows.error();
  std::vector<PeriodLine> out;
  for (const auto& r : *rows) {
    PeriodLine line;
    line.id = r.integer(0);
    line.posted_at = r.integer(1);
    line.shop_id = r.integer(2);
    line.marketplace = r.text(3);
    line.sku = r.text(4);
    line.asin = r.text(5);
    line.order_id = r.text(6);
    line.transaction_type = r.text(7);
    line.amount_description = r.text(8);
    line.currency = r.text(9);
    line.cents = r.integer(10);
    out.push_back(std::move(line));
  }
  return out;
}

}  // namespace tovrel::settlement
