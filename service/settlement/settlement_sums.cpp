#include "settlement/settlement_sums.h"

#include <map>
#include <set>
#include <tuple>

#include "date.h"
#include "settlement/line_facts.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

namespace {

struct DaySku {
  BucketSums sums;
  std::set<std::string> orders;
  std::int64_t units = 0;
};

// sign +1 adds the settlement's lines to the sums, -1 takes them out again: both ways classify and
// group the lines alike, so an undone import leaves the sums as they were before it.
Result<void> apply_settlement(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref, std::int64_t sign) {
  auto head = sql.query_one(
      "SELECT seller_account, currency_code, deposit_at, start_at, shop_id, marketplace_code FROM amazon_settlements"
      " WHERE org_id = ? AND id = ?",
      org_id, settlement_ref);
  if (!head) return head.error();
  if (!*head) return {};
  const std::string seller = (*head)->text(0), currency = (*head)->text(1);
  const std::optional<std::int64_t> fallback_at =
      !(*head)->is_null(2) ? std::optional<std::int64_t>((*head)->integer(2)) : (*head)->optional_integer(3);

  std::map<std::string, DaySku> by_key;  // day \x1f msku
  std::string country;
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        const Bucket bucket = classify({r.text(0), r.text(1), r.text(2)});
        const std::optional<std::int64_t> at = r.is_null(4) ? fallback_at : r.optional_integer(4);
        const std::string day = at ? utc_date_of(*at).to_string() : std::string("0000-00-00");
        auto& slot = by_key[day + "\x1f" + r.text(5)];
        if (auto ok = slot.sums.add(bucket, r.integer(3)); !ok) return ok;
        if (bucket == Bucket::principal && !r.text(7).empty() && r.text(0) == "Order") {
          slot.orders.insert(r.text(7));
          if (!r.is_null(6)) slot.units += r.integer(6);
        }
        if (country.empty() && !r.text(8).empty()) country = std::string(marketplace_country(r.text(8)));
        return {};
      },
      "SELECT transaction_type, amount_type, amount_description, amount_cents, posted_at, sku, quantity_purchased, order_id,"
      " marketplace_name FROM amazon_settlement_lines WHERE org_id = ? AND settlement_ref = ?",
      org_id, settlement_ref);
  if (!read) return read;

  // The store is the one named like the seller account; its marketplace is the one the order lines
  // name, else the one paying out in the settlement's currency.
  std::int64_t shop_id = 0;
  std::string marketplace;
  if (sign < 0) {
    // Taken out where they were added, even if the store was renamed since.
    shop_id = (*head)->integer(4);
    marketplace = (*head)->text(5);
  } else {
    auto shop = sql.query_one("SELECT id FROM shops WHERE org_id = ? AND shop_name = ? AND platform_type = 'amazon'", org_id, seller);
    if (!shop) return shop.error();
    if (*shop) {
      shop_id = (*shop)->integer(0);
      auto market = sql.query_one(
          "SELECT marketplace_code FROM shop_marketplaces WHERE org_id = ? AND shop_id = ? AND (country_code = ? OR (? = '' AND"
          " currency_code = ?)) ORDER BY CASE WHEN country_code = ? THEN 0 ELSE 1 END, id",
          org_id, shop_id, country, country, currency, country);
      if (!market) return market.error();
      if (*market) marketplace = (*market)->text(0);
    }
    auto placed = sql.execute("UPDATE amazon_settlements SET shop_id = ?, marketplace_code = ? WHERE org_id = ? AND id = ?", shop_id,
                              marketplace, org_id, settlement_ref);
    if (!placed) return placed.error();
  }

  // Taken in this transaction, so on PostgreSQL two imports of one company never read the same
  // serial and a reader's version always changes with the sums it summed.
  auto bumped = sql.execute(
      "INSERT INTO settlement_inputs_serial (org_id, serial) VALUES (?, 1)"
      " ON CONFLICT (org_id) DO UPDATE SET serial = settlement_inputs_serial.serial + 1",
      org_id);
  if (!bumped) return bumped.error();

  std::map<std::string, BucketSums> by_day;
  for (const auto& [key, v] : by_key) {
    const auto cut = key.find('\x1f');
    if (auto ok = by_day[key.substr(0, cut)].add(v.sums); !ok) return ok;
    const auto& s = v.sums;
    auto added = sql.execute(
        "INSERT INTO settlement_day_sums (org_id, day, currency_code, shop_id, marketplace_code, msku, orders, units,"
        " principal_cents, commission_cents, fba_cents, advertising_cents, refund_cents, other_cents, transfer_cents)"
        " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (org_id, day, currency_code, shop_id, marketplace_code, msku) DO UPDATE SET"
        " orders = settlement_day_sums.orders + excluded.orders, units = settlement_day_sums.units + excluded.units,"
        " principal_cents = settlement_day_sums.principal_cents + excluded.principal_cents,"
        " commission_cents = settlement_day_sums.commission_cents + excluded.commission_cents,"
        " fba_cents = settlement_day_sums.fba_cents + excluded.fba_cents,"
        " advertising_cents = settlement_day_sums.advertising_cents + excluded.advertising_cents,"
        " refund_cents = settlement_day_sums.refund_cents + excluded.refund_cents,"
        " other_cents = settlement_day_sums.other_cents + excluded.other_cents,"
        " transfer_cents = settlement_day_sums.transfer_cents + excluded.transfer_cents",
        org_id, key.substr(0, cut), currency, shop_id, marketplace, key.substr(cut + 1),
        sign * static_cast<std::int64_t>(v.orders.size()), sign * v.units, sign * s[Bucket::principal], sign * s[Bucket::commission],
        sign * s[Bucket::fba], sign * s[Bucket::advertising], sign * s[Bucket::refund], sign * s[Bucket::other],
        sign * s[Bucket::transfer]);
    if (!added) return added.error();
  }
  for (const auto& [day, s] : by_day) {
    auto added = sql.execute(
        "INSERT INTO settlement_currency_day_sums (org_id, day, currency_code, principal_cents, commission_cents, fba_cents,"
        " advertising_cents, refund_cents, other_cents, transfer_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (org_id, day, currency_code) DO UPDATE SET"
        " principal_cents = settlement_currency_day_sums.principal_cents + excluded.principal_cents,"
        " commission_cents = settlement_currency_day_sums.commission_cents + excluded.commission_cents,"
        " fba_cents = settlement_currency_day_sums.fba_cents + excluded.fba_cents,"
        " advertising_cents = settlement_currency_day_sums.advertising_cents + excluded.advertising_cents,"
        " refund_cents = settlement_currency_day_sums.refund_cents + excluded.refund_cents,"
        " other_cents = settlement_currency_day_sums.other_cents + excluded.other_cents,"
        " transfer_cents = settlement_currency_day_sums.transfer_cents + excluded.transfer_cents",
        org_id, day, currency, sign * s[Bucket::principal], sign * s[Bucket::commission], sign * s[Bucket::fba],
        sign * s[Bucket::advertising], sign * s[Bucket::refund], sign * s[Bucket::other], sign * s[Bucket::transfer]);
    if (!added) return added.error();
    // Its converted figures, in every currency they are kept in, are worked out again on their next read.
    auto marked = sql.execute(
        "INSERT INTO settlement_figure_dirty (org_id, target_currency, day) SELECT org_id, target_currency, CAST(? AS TEXT)"
        " FROM settlement_figure_versions WHERE org_id = ? ON CONFLICT (org_id, target_currency, day) DO NOTHING",
        day, org_id);
    if (!marked) return marked.error();
    if (sign > 0) continue;
    // A row this settlement alone made would otherwise stay behind as a row of zeros.
    auto emptied = sql.execute(
        "DELETE FROM settlement_day_sums WHERE org_id = ? AND day = ? AND currency_code = ? AND shop_id = ? AND marketplace_code = ?"
        " AND orders = 0 AND units = 0 AND principal_cents = 0 AND commission_cents = 0 AND fba_cents = 0"
        " AND advertising_cents = 0 AND refund_cents = 0 AND other_cents = 0 AND transfer_cents = 0",
        org_id, day, currency, shop_id, marketplace);
    if (!emptied) return emptied.error();
    auto emptied_day = sql.execute(
        "DELETE FROM settlement_currency_day_sums WHERE org_id = ? AND day = ? AND currency_code = ? AND principal_cents = 0"
        " AND commission_cents = 0 AND fba_cents = 0 AND advertising_cents = 0 AND refund_cents = 0 AND other_cents = 0"
        " AND transfer_cents = 0",
        org_id, day, currency);
    if (!emptied_day) return emptied_day.error();
  }
  return {};
}

}  // namespace

Result<void> record_settlement(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref) {
  if (auto ok = apply_settlement(sql, org_id, settlement_ref, 1); !ok) return ok;
  return record_line_facts(sql, org_id, settlement_ref);
}

Result<void> forget_settlement(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref) {
  return apply_settlement(sql, org_id, settlement_ref, -1);
}

}  // namespace tovrel::settlement
