#include "settlement/line_facts.h"

#include <map>
#include <set>
#include <tuple>

#include "errors.h"
#include "i18n.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

Result<void> record_line_facts(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref) {
  auto head = sql.query_one(
      "SELECT deposit_at, start_at, shop_id, marketplace_code, currency_code FROM amazon_settlements WHERE org_id = ? AND id = ?", org_id,
      settlement_ref);
  if (!head) return head.error();
  if (!*head) return {};
  const std::optional<std::int64_t> fallback_at = (*head)->is_null(0) ? (*head)->optional_integer(1) : (*head)->optional_integer(0);
  const std::int64_t shop_id = (*head)->integer(2);
  const std::string marketplace = (*head)->text(3), currency = (*head)->text(4);
  std::map<std::string, std::set<std::string>> orders;  // month → order ids
  using Kind = std::tuple<std::string, std::string, std::string, std::string>;  // day, type, amount type, description
  std::map<Kind, std::pair<std::int64_t, std::int64_t>> kinds;              // cents, lines
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        const std::optional<std::int64_t> at = r.is_null(3) ? fallback_at : r.optional_integer(3);
        const std::string day = at ? utc_date_of(*at).to_string() : std::string("0000-00-00");
        auto& kind = kinds[{day, r.text(0), r.text(1), r.text(2)}];
        if (__builtin_add_overflow(kind.first, r.integer(6), &kind.first)) return invalid(tr("结算金额合计超出范围", "The settlement amounts add up beyond the limit"));
        ++kind.second;
        if (!r.text(4).empty() && is_sale_line({r.text(0), r.text(1), r.text(2)})) orders[day.substr(0, 7)].insert(r.text(4));
        return {};
      },
      "SELECT transaction_type, amount_type, amount_description, posted_at, order_id, sku, amount_cents FROM amazon_settlement_lines"
      " WHERE org_id = ? AND settlement_ref = ?",
      org_id, settlement_ref);
  if (!read) return read;
  for (const auto& [month, ids] : orders) {
    auto added = sql.execute(
        "INSERT INTO settlement_month_orders (org_id, settlement_ref, month, shop_id, marketplace_code, orders)"
        " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (org_id, settlement_ref, month) DO UPDATE SET orders = excluded.orders",
        org_id, settlement_ref, month, shop_id, marketplace, static_cast<std::int64_t>(ids.size()));
    if (!added) return added.error();
  }
  for (const auto& [kind, sum] : kinds) {
    const auto& [day, type, amount_type, description] = kind;
    auto added = sql.execute(
        "INSERT INTO settlement_kind_sums (org_id, settlement_ref, day, currency_code, shop_id, marketplace_code, transaction_type,"
        " amount_type, amount_description, amount_cents, line_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (org_id, settlement_ref, day, transaction_type, amount_type, amount_description) DO NOTHING",
        org_id, settlement_ref, day, currency, shop_id, marketplace, type, amount_type, description, sum.first, sum.second);
    if (!added) return added.error();
  }
  return {};
}

Result<void> each_month_orders(db::Sql& sql, std::int64_t org_id, const std::string& from_month, const std::string& to_month,
                               const std::function<Result<void>(const MonthOrders&)>& visit) {
  return sql.each_row([&](const db::Row& r) -> Result<void> { return visit({r.text(0), r.integer(1), r.text(2), r.integer(3)}); },
                      "SELECT month, shop_id, marketplace_code, SUM(orders) FROM settlement_month_orders WHERE org_id = ? AND month >= ?"
                      " AND month <= ? GROUP BY month, shop_id, marketplace_code",
                      org_id, from_month, to_month);
}

Result<void> each_kind_sum(db::Sql& sql, std::int64_t org_id, const Date& from, const Date& to,
                           const std::function<Result<void>(const KindSum&)>& visit) {
  return sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        auto day = Date::parse(r.text(0));
        if (!day) return {};
        return visit({*day, r.text(1), r.integer(2), r.text(3), r.text(4), r.text(5), r.text(6), r.integer(7), r.integer(8)});
      },
      "SELECT day, currency_code, shop_id, marketplace_code, transaction_type, amount_type, amount_description, SUM(amount_cents),"
      " SUM(line_count) FROM settlement_kind_sums WHERE org_id = ? AND day >= ? AND day <= ?"
      " GROUP BY day, currency_code, shop_id, marketplace_code, transaction_type, amount_type, amount_description",
      org_id, from.to_string(), to.to_string());
}

}  // namespace tovrel::settlement
