/*
 * Derives three tables from a settlement's lines so later pages need not read the lines again:
 * kind sums per day, distinct sale orders per month, and order facts per day, local day, order and
 * seller SKU. record_line_facts runs inside the import and writes the first two itself, then calls
 * keep_order_facts, which claims the settlement before writing its facts so they are written once.
 * keep_older_order_facts fills in the facts for settlements that have no claim yet, and marks
 * their days for the order figures. The each_ functions read the stored rows back in fixed column
 * positions and hand them to a visitor.
 */
#include "settlement/line_facts.h"

#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "errors.h"
#include "i18n.h"
#include "settlement/line_kinds.h"
#include "settlement/settlement_rules.h"
#include "settlement/zone_days.h"

namespace tovrel::settlement {

namespace {

constexpr const char* kFactSums =
    "principal_cents, commission_cents, fba_cents, advertising_cents, refund_cents, other_cents, transfer_cents, sales_cents, units,"
    " lines, cost_units, cost_lines, undated_lines";

// Sums the settlement's lines per order and seller SKU on each day pair. Claims the settlement in
// settlement_order_facts_kept first, so two readers filling in an older book never both write it.
Result<void> keep_order_facts(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref) {
  // Column 2 is the country of the lowest-id shop_marketplaces row for the settlement's store and
  // marketplace. It stays null when the store has no such row.
  auto head = sql.query_one(
      "SELECT s.deposit_at, s.start_at, (SELECT m.country_code FROM shop_marketplaces m WHERE m.org_id = s.org_id"
      " AND m.shop_id = s.shop_id AND m.marketplace_code = s.marketplace_code ORDER BY m.id LIMIT 1)"
      " FROM amazon_settlements s WHERE s.org_id = ? AND s.id = ?",
      org_id, settlement_ref);
  if (!head) return head.error();
  // An unknown settlement is not an error: there is nothing to keep.
  if (!*head) return {};
  auto claimed = sql.execute(
      "INSERT INTO settlement_order_facts_kept (settlement_ref, org_id) VALUES (?, ?) ON CONFLICT (settlement_ref) DO NOTHING",
      settlement_ref, org_id);
  if (!claimed) return claimed.error();
  // Zero rows inserted means another pass already claimed this settlement, so its facts are left
  // as they stand.
  if (*claimed == 0) return {};
  // A line with no posted time falls back to the deposit time, else the start time. Both may be
  // null.
  const std::optional<std::int64_t> fallback_at = (*head)->is_null(0) ? (*head)->optional_integer(1) : (*head)->optional_integer(0);
  std::string country = (*head)->is_null(2) ? std::string() : (*head)->text(2);

  struct Line {
    Bucket bucket;
    bool sale;
    std::int64_t cents;
    std::optional<std::int64_t> at, quantity;
    bool undated;
    std::string order_id, msku;
  };
  // Lines are buffered instead of summed as they arrive, because the country, and with it the zone
  // for local days, can still change while the rows are read.
  std::vector<Line> lines;
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        // A line with no posted time is counted in undated_lines even when the fallback time gives
        // it a day.
        const bool undated = r.is_null(3);
        lines.push_back({kept_bucket(r.text(0)), r.integer(1) != 0, r.integer(2), undated ? fallback_at : r.optional_integer(3),
                         r.optional_integer(6), undated, r.text(4), r.text(5)});
        // The marketplace the order lines name, as the day sums place the settlement.
        if (!r.text(7).empty()) {
          // A name marketplace_country maps to nothing leaves the previous country in place. Among
          // lines with mapped names, the last one read decides the country.
          std::string named(marketplace_country(r.text(7)));
          if (!named.empty()) country = named;
        }
        return {};
      },
      std::string("SELECT k.bucket, k.sale, l.amount_cents, l.posted_at, l.order_id, l.sku, l.quantity_purchased,"
                  " l.marketplace_name FROM amazon_settlement_lines l") +
          kKindJoin + " WHERE l.org_id = ? AND l.settlement_ref = ?",
      org_id, settlement_ref);
  if (!read) return read;

  // The zone is fixed only after every row is read, so all lines share one local-day rule.
  const auto local_of = day_in_zone(marketplace_zone(country));
  using Key = std::tuple<std::string, std::string, std::string, std::string>;  // day, local day, order, msku
  std::map<Key, OrderFact> facts;
  for (const auto& l : lines) {
    // A line with no time at all, even after the fallback, is filed under "0000-00-00", and its
    // local day is the same text.
    const std::string day = l.at ? utc_date_of(*l.at).to_string() : std::string("0000-00-00");
    const std::string local = l.at ? local_of(*l.at).to_string() : day;
    // The map gives one fact per day, local day, order and SKU. operator[] starts a new key from a
    // zeroed OrderFact.
    auto& f = facts[{day, local, l.order_id, l.msku}];
    // Any failure of the bucket sum aborts the whole write with that error.
    if (auto ok = f.sums.add(l.bucket, l.cents); !ok) return ok;
    ++f.lines;
    if (l.undated) ++f.undated_lines;
    if (l.sale) {
      f.sales_cents += l.cents;  // within the principal bucket's checked range
      // A missing quantity counts as 0 units.
      const std::int64_t units = l.quantity.value_or(0);
      f.units += units;
      if (!l.msku.empty() && units > 0) f.cost_units += units, ++f.cost_lines;
    }
  }
  for (const auto& [key, f] : facts) {
    const auto& [day, local, order, msku] = key;
    const auto& c = f.sums;
    auto added = sql.execute(
        std::string("INSERT INTO settlement_order_facts (org_id, settlement_ref, day, local_day, order_id, msku, ") + kFactSums +
            ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        org_id, settlement_ref, day, local, order, msku, c[Bucket::principal], c[Bucket::commission], c[Bucket::fba],
        c[Bucket::advertising], c[Bucket::refund], c[Bucket::other], c[Bucket::transfer], f.sales_cents, f.units, f.lines,
        f.cost_units, f.cost_lines, f.undated_lines);
    if (!added) return added.error();
  }
  return {};
}

}  // namespace

// Reads the settlement's store, marketplace and currency once, then groups every line by day and
// kind, and gathers each month's sale orders in the same pass.
Result<void> record_line_facts(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref) {
  auto head = sql.query_one(
      "SELECT deposit_at, start_at, shop_id, marketplace_code, currency_code FROM amazon_settlements WHERE org_id = ? AND id = ?", org_id,
      settlement_ref);
  if (!head) return head.error();
  if (!*head) return {};
  const std::optional<std::int64_t> fallback_at = (*head)->is_null(0) ? (*head)->optional_integer(1) : (*head)->optional_integer(0);
  const std::int64_t shop_id = (*head)->integer(2);
  const std::string marketplace = (*head)->text(3), currency = (*head)->text(4);
  // A set counts an order once per month, however many lines or SKUs it has.
  std::map<std::string, std::set<std::string>> orders;  // month → order ids
  using Kind = std::tuple<std::string, std::string, std::string, std::string>;  // day, type, amount type, description
  std::map<Kind, std::pair<std::int64_t, std::int64_t>> kinds;              // cents, lines
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        // The same fallback as in keep_order_facts, so both tables place an undated line on one
        // day.
        const std::optional<std::int64_t> at = r.is_null(3) ? fallback_at : r.optional_integer(3);
        const std::string day = at ? utc_date_of(*at).to_string() : std::string("0000-00-00");
        auto& kind = kinds[{day, r.text(0), r.text(1), r.text(2)}];
        // A kind's total that would overflow 64 bits fails the import with an invalid error
        // instead of wrapping.
        if (__builtin_add_overflow(kind.first, r.integer(6), &kind.first)) return invalid(tr("结算金额合计超出范围", "The settlement amounts add up beyond the limit"));
        ++kind.second;
        // Only sale lines that name an order count. The month is the day's first seven characters,
        // so "2026-03-05" gives "2026-03" and an undated line gives "0000-00".
        if (!r.text(4).empty() && r.integer(7) != 0) orders[day.substr(0, 7)].insert(r.text(4));
        return {};
      },
      std::string("SELECT l.transaction_type, l.amount_type, l.amount_description, l.posted_at, l.order_id, l.sku, l.amount_cents,"
                  " k.sale FROM amazon_settlement_lines l") +
          kKindJoin + " WHERE l.org_id = ? AND l.settlement_ref = ?",
      org_id, settlement_ref);
  if (!read) return read;
  // On a rerun, each month's count replaces the stored one.
  for (const auto& [month, ids] : orders) {
    auto added = sql.execute(
        "INSERT INTO settlement_month_orders (org_id, settlement_ref, month, shop_id, marketplace_code, orders)"
        " VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT (org_id, settlement_ref, month) DO UPDATE SET orders = excluded.orders",
        org_id, settlement_ref, month, shop_id, marketplace, static_cast<std::int64_t>(ids.size()));
    if (!added) return added.error();
  }
  // Kind sums already stored for a day and kind are kept as they are: DO NOTHING skips the new
  // row.
  for (const auto& [kind, sum] : kinds) {
    const auto& [day, type, amount_type, description] = kind;
    auto added = sql.execute(
        "INSERT INTO settlement_kind_sums (org_id, settlement_ref, day, currency_code, shop_id, marketplace_code, transaction_type,"
        " amount_type, amount_description, amount_cents, line_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (org_id, settlement_ref, day, transaction_type, amount_type, amount_description) DO NOTHING",
        org_id, settlement_ref, day, currency, shop_id, marketplace, type, amount_type, description, sum.first, sum.second);
    if (!added) return added.error();
  }
  // Order facts come last, after both other tables are written.
  return keep_order_facts(sql, org_id, settlement_ref);
}

// Picks every settlement of the organisation that has no claim row, and runs each one in its own
// transaction. The first failure stops the loop with that error.
Result<void> keep_older_order_facts(db::Db& db, std::int64_t org_id) {
  auto older = db.query(
      "SELECT s.id FROM amazon_settlements s WHERE s.org_id = ? AND NOT EXISTS"
      " (SELECT 1 FROM settlement_order_facts_kept k WHERE k.settlement_ref = s.id)",
      org_id);
  if (!older) return older.error();
  for (const auto& r : *older) {
    const std::int64_t ref = r.integer(0);
    auto kept = db.transaction([&](db::Sql& tx) -> Result<void> {
      if (auto ok = keep_order_facts(tx, org_id, ref); !ok) return ok;
      // The day figures never marked these days for the order figures: nothing was kept of them then.
      auto marked = tx.execute(
          "INSERT INTO settlement_order_figure_dirty (org_id, target_currency, day) SELECT DISTINCT v.org_id, v.target_currency, f.day"
          " FROM settlement_figure_versions v JOIN settlement_order_facts f ON f.org_id = v.org_id AND f.settlement_ref = ?"
          " WHERE v.org_id = ? ON CONFLICT (org_id, target_currency, day) DO NOTHING",
          ref, org_id);
      if (!marked) return marked.error();
      return {};
    });
    if (!kept) return kept;
  }
  return {};
}

// The day bounds compare as "YYYY-MM-DD" text, which sorts in date order.
Result<void> each_order_fact(db::Sql& sql, std::int64_t org_id, const Date& from, const Date& to,
                             const std::function<Result<void>(const OrderFact&)>& visit) {
  return sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        OrderFact f{r.integer(0), r.text(1), r.integer(2), r.text(3), r.text(4), r.text(5), r.text(6), r.text(7), r.text(8), {}};
        // Columns 9 to 15 are the seven bucket sums in the order they were inserted, which leaves
        // sales_cents at column 16.
        for (std::size_t i = 0; i < kBucketCount; ++i) f.sums.cents[i] = r.integer(9 + i);
        f.sales_cents = r.integer(16);
        f.units = r.integer(17);
        f.lines = r.integer(18);
        f.cost_units = r.integer(19);
        f.cost_lines = r.integer(20);
        f.undated_lines = r.integer(21);
        return visit(f);
      },
      std::string("SELECT f.settlement_ref, s.settlement_id, s.shop_id, s.marketplace_code, s.currency_code, f.day, f.local_day,"
                  " f.order_id, f.msku, ") +
          "f.principal_cents, f.commission_cents, f.fba_cents, f.advertising_cents, f.refund_cents, f.other_cents, f.transfer_cents,"
          " f.sales_cents, f.units, f.lines, f.cost_units, f.cost_lines, f.undated_lines FROM settlement_order_facts f"
          " JOIN amazon_settlements s ON s.id = f.settlement_ref AND s.org_id = f.org_id WHERE f.org_id = ? AND f.day >= ? AND f.day <= ?",
      org_id, from.to_string(), to.to_string());
}

// Month bounds compare as "YYYY-MM" text. The counts of every settlement in a month, store and
// marketplace are summed into one row.
Result<void> each_month_orders(db::Sql& sql, std::int64_t org_id, const std::string& from_month, const std::string& to_month,
                               const std::function<Result<void>(const MonthOrders&)>& visit) {
  return sql.each_row([&](const db::Row& r) -> Result<void> { return visit({r.text(0), r.integer(1), r.text(2), r.integer(3)}); },
                      "SELECT month, shop_id, marketplace_code, SUM(orders) FROM settlement_month_orders WHERE org_id = ? AND month >= ?"
                      " AND month <= ? GROUP BY month, shop_id, marketplace_code",
                      org_id, from_month, to_month);
}

// Sums stored per settlement are added together across settlements for each day, currency, store,
// marketplace and kind.
Result<void> each_kind_sum(db::Sql& sql, std::int64_t org_id, const Date& from, const Date& to,
                           const std::function<Result<void>(const KindSum&)>& visit) {
  return sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        auto day = Date::parse(r.text(0));
        // A day text that Date::parse refuses is skipped rather than failing the walk.
        if (!day) return {};
        return visit({*day, r.text(1), r.integer(2), r.text(3), r.text(4), r.text(5), r.text(6), r.integer(7), r.integer(8)});
      },
      "SELECT day, currency_code, shop_id, marketplace_code, transaction_type, amount_type, amount_description, SUM(amount_cents),"
      " SUM(line_count) FROM settlement_kind_sums WHERE org_id = ? AND day >= ? AND day <= ?"
      " GROUP BY day, currency_code, shop_id, marketplace_code, transaction_type, amount_type, amount_description",
      org_id, from.to_string(), to.to_string());
}

}  // namespace tovrel::settlement
