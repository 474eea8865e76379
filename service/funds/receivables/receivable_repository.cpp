/*
 * Reads an organization's Amazon settlements and the money paid against them for the receivable
 * report. `count`, `page` and `all` share one select, `FROM` clause and order. `payouts` gathers
 * confirmed receipts and matched platform records per settlement. `paid_per_settlement` converts
 * each payout into its settlement's currency at the payout's day and sums them per settlement;
 * payouts that cannot be converted are noted in `left_out` instead of being added.
 */
#include "funds/receivables/receivable_repository.h"

#include "errors.h"
#include "i18n.h"

namespace tovrel::funds {

namespace {

// A settlement's marketplace as its lines name it, else its marketplace code.
constexpr const char* kMarketplaceOf =
    "COALESCE((SELECT ml.marketplace_name FROM amazon_settlement_lines ml WHERE ml.settlement_ref = s.id AND ml.org_id = s.org_id"
    " AND ml.marketplace_name <> '' ORDER BY ml.line_no LIMIT 1), s.marketplace_code)";

// A left join keeps settlements that have no shop; the shop name is used only for searching.
constexpr const char* kFrom = "FROM amazon_settlements s LEFT JOIN shops sh ON sh.id = s.shop_id AND sh.org_id = s.org_id";

// The column order must match the positions `settlement_of` reads, 0 through 7.
std::string select_columns() {
  return std::string("SELECT s.id, s.settlement_id, ") + kMarketplaceOf +
         ", s.currency_code, s.start_at, s.end_at, s.deposit_at, s.total_cents " + kFrom;
}

// Newest first, by end day, else deposit day, else start day, else 0. `s.id DESC` breaks ties so
// pages do not overlap.
constexpr const char* kOrder = "COALESCE(s.end_at, s.deposit_at, s.start_at, 0) DESC, s.id DESC";

// Start, end and deposit times are read as optional integers; the total is read as cents.
ReceivableSettlement settlement_of(const db::Row& r) {
  return {r.integer(0), r.text(1), r.text(2), r.text(3), r.optional_integer(4), r.optional_integer(5), r.optional_integer(6),
          Money{r.integer(7)}};
}

// Every query is limited to the organization. A search matches any of the settlement number,
// marketplace code, shop name or the derived marketplace name.
db::ListQuery query_of(std::int64_t org_id, const std::optional<std::string>& search) {
  db::ListQuery q("s.org_id", org_id);
  if (search) q.where_any_contains({"s.settlement_id", "s.marketplace_code", "sh.shop_name", kMarketplaceOf}, *search);
  return q;
}

}  // namespace

// Counts over `kFrom`, so the shop join the search refers to is present.
Result<std::int64_t> ReceivableRepository::count(std::int64_t org_id, const std::optional<std::string>& search) {
  return query_of(org_id, search).count(sql_, kFrom);
}

Result<std::vector<ReceivableSettlement>> ReceivableRepository::page(std::int64_t org_id, const std::optional<std::string>& search,
                                                                     const db::Paging& paging) {
  auto rows = query_of(org_id, search).page(sql_, select_columns(), kOrder, paging);
  if (!rows) return rows.error();
  std::vector<ReceivableSettlement> out;
  for (const auto& r : *rows) out.push_back(settlement_of(r));
  return out;
}

// Every settlement of the organization, with no search and no paging, in the same order as `page`.
Result<std::vector<ReceivableSettlement>> ReceivableRepository::all(std::int64_t org_id) {
  std::vector<ReceivableSettlement> out;
  auto read = sql_.each_row(
      [&](const db::Row& r) -> Result<void> {
        out.push_back(settlement_of(r));
        return {};
      },
      select_columns() + " WHERE s.org_id = ? ORDER BY " + kOrder, org_id);
  if (!read) return read.error();
  return out;
}

Result<std::vector<SettlementPayment>> ReceivableRepository::payouts(std::int64_t org_id,
                                                         const std::optional<std::vector<std::int64_t>>& refs) {
  std::vector<SettlementPayment> out;
  // An empty `refs` returns no payouts without querying; `std::nullopt` means every settlement of
  // the organization.
  if (refs && refs->empty()) return out;
  // Receipts and platform records name the settlement by its number; the day a receipt counts
  // from is its receipt date, else the day its rate was fixed on confirmation.
  std::string sql =
      "SELECT s.id, r.amount_cents, r.currency_code, COALESCE(r.receipt_date, r.rate_day, '') FROM fund_receipts r"
      " JOIN amazon_settlements s ON s.org_id = r.org_id AND s.settlement_id = r.settlement_id"
      " WHERE r.org_id = ? AND r.status = 'confirmed' AND r.settlement_id <> ''{refs}"
      " UNION ALL "
      "SELECT s.id, p.amount_cents, p.currency_code, p.posted_day FROM payment_platform_records p"
      " JOIN amazon_settlements s ON s.org_id = p.org_id AND s.settlement_id = p.settlement_id"
      " WHERE p.org_id = ? AND p.reconcile_status = 'matched'{refs}";
  // The id filter is built once and placed into both halves of the UNION. Parameters follow the
  // same order, e.g. refs {5, 9} gives " AND s.id IN (?,?)" and [org, 5, 9, org, 5, 9].
  std::vector<db::Value> params;
  std::string in;
  if (refs) {
    in = " AND s.id IN (";
    for (std::size_t i = 0; i < refs->size(); ++i) in += i ? ",?" : "?";
    in += ")";
  }
  for (int part = 0; part < 2; ++part) {
    // Each pass replaces the first remaining "{refs}", six characters long.
    sql.replace(sql.find("{refs}"), 6, in);
    params.push_back(org_id);
    if (refs)
      for (auto id : *refs) params.push_back(id);
  }
  auto read = sql_.each_row_values(sql, params, [&](const db::Row& r) -> Result<void> {
    // A receipt with neither date yields '' from the COALESCE. That row fails to parse and fails
    // the whole read with a conflict.
    auto day = Date::parse(r.text(3));
    if (!day) return conflict(tr("回款记录缺少有效日期，无法换算", "A payout has no valid day; cannot convert it"));
    out.push_back({r.integer(0), Money{r.integer(1)}, r.text(2), *day});
    return {};
  });
  if (!read) return read.error();
  return out;
}

// The first of end, deposit and start present, as a UTC date; a settlement with none falls back to
// today's local date.
Date period_end_of(const ReceivableSettlement& s) {
  for (const auto& ms : {s.end_at, s.deposit_at, s.start_at})
    if (ms) return utc_date_of(*ms);
  return today_local();
}

Result<std::map<std::int64_t, Money>> paid_per_settlement(db::Sql& sql, std::int64_t org_id,
                                                          const std::vector<ReceivableSettlement>& settlements,
                                                          const std::vector<SettlementPayment>& payouts,
                                                          settlement::Unconverted& left_out) {
  // Holds pointers into `settlements`, which must stay unchanged while the map is used.
  std::map<std::int64_t, const ReceivableSettlement*> by_ref;
  for (const auto& s : settlements) by_ref[s.id] = &s;
  // One converter per settlement currency, created on first use and reused for later payouts.
  std::map<std::string, settlement::DayConverter> into;  // by settlement currency
  std::map<std::int64_t, Money> paid;
  for (const auto& p : payouts) {
    auto s = by_ref.find(p.settlement_ref);
    // Payouts of settlements not in `settlements`, such as those off the current page, are
    // skipped.
    if (s == by_ref.end()) continue;
    const std::string& currency = s->second->currency;
    auto to = into.try_emplace(currency, sql, org_id, currency).first;
    auto amount = to->second.convert_or_note(p.amount, p.currency, p.day, left_out);
    if (!amount) return amount.error();
    // A payout with no rate was noted in `left_out` by the converter and is not added.
    if (!*amount) continue;
    // An overflowing sum fails the whole call rather than wrapping.
    auto sum = checked_add(paid[p.settlement_ref], **amount);
    if (!sum) return sum.error();
    paid[p.settlement_ref] = *sum;
  }
  // Settlements with no converted payout have no entry in the map.
  return paid;
}

}  // namespace tovrel::funds
