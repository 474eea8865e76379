#include "settlement/settlement_sums.h"

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "date.h"
#include "db/concurrency.h"
#include "settlement/line_facts.h"
#include "settlement/line_kinds.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

namespace {

// "INSERT … ON CONFLICT DO UPDATE" adding the bucket columns of a new row (each bucket's net, then
// the part its positive lines make up) to those of the row already there; `key` is the table's own
// columns before them, `extra` more columns to add up.
std::string add_sums_statement(const std::string& table, const std::vector<std::string>& key, const std::vector<std::string>& extra) {
  std::vector<std::string> summed = extra;
  for (const char* part : {"_cents", "_in_cents"})
    for (std::size_t i = 0; i < kBucketCount; ++i) summed.push_back(std::string(bucket_name(static_cast<Bucket>(i))) + part);
  std::string columns, marks, updates, conflict;
  for (const auto& c : key) {
    columns += (columns.empty() ? "" : ", ") + c;
    marks += marks.empty() ? "?" : ", ?";
    conflict += (conflict.empty() ? "" : ", ") + c;
  }
  for (const auto& c : summed) {
    columns += ", " + c;
    marks += ", ?";
    updates += (updates.empty() ? "" : ", ") + c + " = " + table + "." + c + " + excluded." + c;
  }
  return "INSERT INTO " + table + " (" + columns + ") VALUES (" + marks + ") ON CONFLICT (" + conflict + ") DO UPDATE SET " + updates;
}

// The bucket columns of a row, signed: the nets, then the positive parts.
void push_sums(std::vector<db::Value>& params, const BucketSums& s, std::int64_t sign) {
  for (auto cents : s.cents) params.emplace_back(sign * cents);
  for (auto cents : s.gains) params.emplace_back(sign * cents);
}

constexpr const char* kNoSums =
    " AND principal_cents = 0 AND commission_cents = 0 AND fba_cents = 0 AND advertising_cents = 0 AND refund_cents = 0"
    " AND other_cents = 0 AND transfer_cents = 0 AND principal_in_cents = 0 AND commission_in_cents = 0 AND fba_in_cents = 0"
    " AND advertising_in_cents = 0 AND refund_in_cents = 0 AND other_in_cents = 0 AND transfer_in_cents = 0";

struct DaySku {
  BucketSums sums;
  std::set<std::string> orders;
  std::int64_t units = 0;
};

// add puts the settlement's lines into the sums, take_out takes them out again: both ways read the
// lines' kept kinds and group them alike, so an undone import leaves the sums as they were before it. add_gains
// adds only the positive parts of its buckets, for a settlement summed before they were kept.
enum class Apply { add, take_out, add_gains };

Result<void> apply_settlement(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref, Apply how) {
  const std::int64_t sign = how == Apply::take_out ? -1 : 1;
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
        const Bucket bucket = kept_bucket(r.text(0));
        const std::optional<std::int64_t> at = r.is_null(3) ? fallback_at : r.optional_integer(3);
        const std::string day = at ? utc_date_of(*at).to_string() : std::string("0000-00-00");
        auto& slot = by_key[day + "\x1f" + r.text(4)];
        if (auto ok = slot.sums.add(bucket, r.integer(2)); !ok) return ok;
        if (r.integer(1) != 0 && !r.text(6).empty()) {
          slot.orders.insert(r.text(6));
          if (!r.is_null(5)) slot.units += r.integer(5);
        }
        if (country.empty() && !r.text(7).empty()) country = std::string(marketplace_country(r.text(7)));
        return {};
      },
      std::string("SELECT k.bucket, k.sale, l.amount_cents, l.posted_at, l.sku, l.quantity_purchased, l.order_id,"
                  " l.marketplace_name FROM amazon_settlement_lines l") +
          kKindJoin + " WHERE l.org_id = ? AND l.settlement_ref = ?",
      org_id, settlement_ref);
  if (!read) return read;
  if (how == Apply::add_gains)
    for (auto& [key, v] : by_key) {
      v.sums.cents = {};
      v.orders.clear();
      v.units = 0;
    }

  // The store is the one named like the seller account; its marketplace is the one the order lines
  // name, else the one paying out in the settlement's currency.
  std::int64_t shop_id = 0;
  std::string marketplace;
  if (how != Apply::add) {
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

  static const std::string add_day_sums = add_sums_statement(
      "settlement_day_sums", {"org_id", "day", "currency_code", "shop_id", "marketplace_code", "msku"}, {"orders", "units"});
  static const std::string add_currency_day_sums =
      add_sums_statement("settlement_currency_day_sums", {"org_id", "day", "currency_code"}, {});
  std::map<std::string, BucketSums> by_day;
  for (const auto& [key, v] : by_key) {
    const auto cut = key.find('\x1f');
    if (auto ok = by_day[key.substr(0, cut)].add(v.sums); !ok) return ok;
    std::vector<db::Value> params{db::to_value(org_id),  db::to_value(key.substr(0, cut)),  db::to_value(currency),
                                  db::to_value(shop_id), db::to_value(marketplace),         db::to_value(key.substr(cut + 1)),
                                  db::to_value(sign * static_cast<std::int64_t>(v.orders.size())), db::to_value(sign * v.units)};
    push_sums(params, v.sums, sign);
    if (auto added = sql.execute_values(add_day_sums, std::move(params)); !added) return added.error();
  }
  for (const auto& [day, s] : by_day) {
    std::vector<db::Value> params{db::to_value(org_id), db::to_value(day), db::to_value(currency)};
    push_sums(params, s, sign);
    if (auto added = sql.execute_values(add_currency_day_sums, std::move(params)); !added) return added.error();
    // Its converted figures, in every currency they are kept in, are worked out again on their next read.
    auto marked = sql.execute(
        "INSERT INTO settlement_figure_dirty (org_id, target_currency, day) SELECT org_id, target_currency, CAST(? AS TEXT)"
        " FROM settlement_figure_versions WHERE org_id = ? ON CONFLICT (org_id, target_currency, day) DO NOTHING",
        day, org_id);
    if (!marked) return marked.error();
    if (sign > 0) continue;
    // A row this settlement alone made would otherwise stay behind as a row of zeros.
    auto emptied = sql.execute(
        std::string("DELETE FROM settlement_day_sums WHERE org_id = ? AND day = ? AND currency_code = ? AND shop_id = ?"
                    " AND marketplace_code = ? AND orders = 0 AND units = 0") + kNoSums,
        org_id, day, currency, shop_id, marketplace);
    if (!emptied) return emptied.error();
    auto emptied_day = sql.execute(
        std::string("DELETE FROM settlement_currency_day_sums WHERE org_id = ? AND day = ? AND currency_code = ?") + kNoSums, org_id,
        day, currency);
    if (!emptied_day) return emptied_day.error();
  }
  return {};
}

}  // namespace

Result<void> record_settlement(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref) {
  if (auto ok = keep_line_kinds(sql, org_id, settlement_ref); !ok) return ok;
  if (auto ok = apply_settlement(sql, org_id, settlement_ref, Apply::add); !ok) return ok;
  return record_line_facts(sql, org_id, settlement_ref);
}

Result<void> forget_settlement(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref) {
  return apply_settlement(sql, org_id, settlement_ref, Apply::take_out);
}

Result<int> add_pending_gains(db::Db& db) {
  auto pending = db.query("SELECT settlement_ref, org_id FROM settlement_gains_pending ORDER BY settlement_ref");
  if (!pending) return pending.error();
  int done = 0;
  for (const auto& r : *pending) {
    const std::int64_t ref = r.integer(0), org_id = r.integer(1);
    bool claimed_here = false;
    auto added = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
      // Claimed first, so a second instance starting on the same database never adds them twice.
      auto claimed = tx.execute("DELETE FROM settlement_gains_pending WHERE settlement_ref = ?", ref);
      if (!claimed) return claimed.error();
      claimed_here = *claimed > 0;
      return claimed_here ? apply_settlement(tx, org_id, ref, Apply::add_gains) : Result<void>{};
    });
    if (!added) return added.error();
    if (claimed_here) ++done;
  }
  return done;
}

}  // namespace tovrel::settlement
