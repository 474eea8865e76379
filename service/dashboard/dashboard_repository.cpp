/*
 * Runs the dashboard's read queries over one organisation's rows and turns each result into plain
 * structs or maps. A read stops and returns the database error as soon as its query fails.
 * Settlement lines and deposits are filtered on millisecond timestamps over a half-open range that
 * ends one day after to. The fund journal is filtered on its day text, with both ends included.
 * Fee groups come from the per-kind sums kept at import, or from a grouped query over the lines
 * when SKUs must stay apart.
 */
#include "dashboard/dashboard_repository.h"

#include "settlement/line_facts.h"

namespace tovrel::dashboard {

namespace {

// Milliseconds in a day. Adding it to the start of to makes the upper bound exclusive while still
// covering every moment of that day, and dividing posted times by it gives the UTC day number.
constexpr std::int64_t kDayMs = 86'400'000;

// A day text that does not parse becomes 1970-01-01 instead of failing the read.
Date day_of(const std::string& text) { return Date::parse(text).value_or(Date{1970, 1, 1}); }

}  // namespace

Result<std::map<std::int64_t, ShopInfo>> DashboardRepository::shops(std::int64_t org_id) {
  auto rows = sql_.query("SELECT id, platform_type, shop_name FROM shops WHERE org_id = ?", org_id);
  if (!rows) return rows.error();
  std::map<std::int64_t, ShopInfo> out;
  // Keyed by store id, with the platform type and the store name in ShopInfo's field order.
  for (const auto& r : *rows) out[r.integer(0)] = {r.text(1), r.text(2)};
  return out;
}

Result<std::map<std::string, std::string>> DashboardRepository::marketplace_names(std::int64_t org_id) {
  auto rows = sql_.query("SELECT marketplace_code, marketplace_name FROM shop_marketplaces WHERE org_id = ? ORDER BY shop_id, id", org_id);
  if (!rows) return rows.error();
  std::map<std::string, std::string> out;
  // try_emplace keeps the first name seen for a code, and the ORDER BY makes that the name from
  // the store with the lowest id.
  for (const auto& r : *rows) out.try_emplace(r.text(0), r.text(1));
  return out;
}

Result<std::set<std::string>> DashboardRepository::owner_names(std::int64_t org_id, const std::set<std::string>& owner_ids) {
  auto rows = sql_.query("SELECT id, owner_name FROM listing_owners WHERE org_id = ?", org_id);
  if (!rows) return rows.error();
  std::set<std::string> out;
  for (const auto& r : *rows)
    if (owner_ids.contains(std::to_string(r.integer(0)))) out.insert(r.text(1));
  return out;
}

Result<std::vector<FeeGroup>> DashboardRepository::fee_groups(std::int64_t org_id, const Date& from, const Date& to, bool by_sku) {
  std::vector<FeeGroup> kinds;
  // Without a seller SKU to tell apart, the kinds kept at import answer in a few hundred rows.
  if (!by_sku) {
    auto read = settlement::each_kind_sum(sql_, org_id, from, to, [&](const settlement::KindSum& k) -> Result<void> {
      // The kept kinds carry no SKU, so the SKU stays empty.
      kinds.push_back({k.day, k.currency, k.shop_id, k.marketplace, "", k.transaction_type, k.amount_type, k.amount_description, k.cents,
                       k.lines});
      return {};
    });
    if (!read) return read.error();
    return kinds;
  }
  // Grouped in the database so a range of a million lines comes back as a few thousand rows; the
  // day is the UTC day of the posted time, as the day sums count it.
  // PostgreSQL refuses a text constant among the grouping keys, so the empty SKU is selected only.
  const std::string keys = std::string("l.posted_at / 86400000, s.currency_code, s.shop_id, s.marketplace_code, ") +
                           (by_sku ? "l.sku, " : "") + "l.transaction_type, l.amount_type, l.amount_description";
  const std::string columns = std::string("l.posted_at / 86400000, s.currency_code, s.shop_id, s.marketplace_code, ") +
                              (by_sku ? "l.sku, " : "'', ") + "l.transaction_type, l.amount_type, l.amount_description";
  std::vector<FeeGroup> out;
  auto read = sql_.each_row(
      [&](const db::Row& r) -> Result<void> {
        // Column 0 is the UTC day number and column 4 the SKU or the selected empty text. Column 8
        // holds the summed cents and column 9 the line count.
        out.push_back({date_at_days(r.integer(0)), r.text(1), r.integer(2), r.text(3), r.text(4), r.text(5), r.text(6), r.text(7),
                       r.integer(8), r.integer(9)});
        return {};
      },
      "SELECT " + columns +
          ", SUM(l.amount_cents), COUNT(*) FROM amazon_settlement_lines l"
          " JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id"
          " WHERE l.org_id = ? AND l.posted_at >= ? AND l.posted_at < ? GROUP BY " +
          keys,
      org_id, utc_ms_of(from), utc_ms_of(to) + kDayMs);
  if (!read) return read.error();
  return out;
}

Result<std::vector<JournalDay>> DashboardRepository::journal_days(std::int64_t org_id, const Date& from, const Date& to) {
  // Only accounts with status 1 count. Days are matched against the to_string text of the bounds,
  // both ends included, and the in and out sums of all such accounts are added per day and
  // currency.
  auto rows = sql_.query(
      "SELECT d.day, a.currency_code, SUM(d.in_cents), SUM(d.out_cents) FROM fund_journal_days d"
      " JOIN fund_accounts a ON a.id = d.account_id AND a.org_id = d.org_id"
      " WHERE d.org_id = ? AND a.status = 1 AND d.day >= ? AND d.day <= ? GROUP BY d.day, a.currency_code",
      org_id, from.to_string(), to.to_string());
  if (!rows) return rows.error();
  std::vector<JournalDay> out;
  for (const auto& r : *rows) out.push_back({day_of(r.text(0)), r.text(1), Money{r.integer(2)}, Money{r.integer(3)}});
  return out;
}

Result<std::map<std::string, Money>> DashboardRepository::balances(std::int64_t org_id) {
  // Summed per currency over the status 1 accounts, with no date range.
  auto rows = sql_.query("SELECT currency_code, SUM(balance_cents) FROM fund_accounts WHERE org_id = ? AND status = 1 GROUP BY currency_code",
                         org_id);
  if (!rows) return rows.error();
  std::map<std::string, Money> out;
  for (const auto& r : *rows) out[r.text(0)] = Money{r.integer(1)};
  return out;
}

Result<std::vector<Deposit>> DashboardRepository::deposits(std::int64_t org_id, const Date& from, const Date& to) {
  auto rows = sql_.query(
      "SELECT id, shop_id, marketplace_code, currency_code, deposit_at, total_cents FROM amazon_settlements"
      " WHERE org_id = ? AND deposit_at >= ? AND deposit_at < ?",
      org_id, utc_ms_of(from), utc_ms_of(to) + kDayMs);
  if (!rows) return rows.error();
  std::vector<Deposit> out;
  for (const auto& r : *rows)
    out.push_back({r.integer(0), r.integer(1), r.text(2), r.text(3), utc_date_of(r.integer(4)), Money{r.integer(5)}});
  return out;
}

}  // namespace tovrel::dashboard
