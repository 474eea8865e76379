/*
 * Records once per company how each distinct kind of settlement line (transaction type, amount
 * type, description) is classified, and reclassifies kept kinds when the rules version changes.
 * keep_line_kinds reads the kinds in one settlement that have no row yet and inserts each one with
 * the facts from classify_kind, stamped with kLineKindRules. refresh_line_kinds works in one
 * transaction. It first forgets every settlement that holds a kind whose bucket or sale flag
 * moved, while the old kinds still stand. It then updates all stale kinds, drops those
 * settlements' order facts, and records them again under the new kinds.
 */
#include "settlement/line_kinds.h"

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "settlement/settlement_sums.h"

namespace tovrel::settlement {

namespace {

// The SET list of the refresh update. Its columns are in the same order as the values from
// facts_params, so a change to one needs the same change to the other.
constexpr const char* kFacts = "bucket = ?, sale = ?, refunded_unit = ?, store_part = ?, sku_part = ?, posted_as = ?, fee_source = ?";

// Binds a kind's facts as values: the bucket by its name, and sale and refunded_unit widened to
// 64-bit integers.
std::vector<db::Value> facts_params(const KindFacts& f) {
  return {db::to_value(std::string(bucket_name(f.bucket))), db::to_value(std::int64_t{f.sale}),
          db::to_value(std::int64_t{f.refunded_unit}),      db::to_value(f.store_part),
          db::to_value(f.sku_part),                         db::to_value(f.posted_as),
          db::to_value(f.fee_source)};
}

}  // namespace

// Runs on the caller's transaction. The first failing read or insert is returned, and the kinds
// after it are not inserted.
Result<void> keep_line_kinds(db::Sql& sql, std::int64_t org_id, std::int64_t settlement_ref) {
  using Kind = std::tuple<std::string, std::string, std::string>;
  std::vector<Kind> fresh;
  // NOT EXISTS leaves out kinds the company already has, and DISTINCT gives each new kind once
  // however many lines share it. A settlement whose kinds are all known inserts nothing.
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        fresh.emplace_back(r.text(0), r.text(1), r.text(2));
        return {};
      },
      "SELECT DISTINCT l.transaction_type, l.amount_type, l.amount_description FROM amazon_settlement_lines l"
      " WHERE l.org_id = ? AND l.settlement_ref = ? AND NOT EXISTS (SELECT 1 FROM settlement_line_kinds k WHERE k.org_id = l.org_id"
      " AND k.transaction_type = l.transaction_type AND k.amount_type = l.amount_type AND k.amount_description = l.amount_description)",
      org_id, settlement_ref);
  if (!read) return read;
  for (const auto& [type, amount_type, description] : fresh) {
    std::vector<db::Value> params{db::to_value(org_id), db::to_value(type), db::to_value(amount_type), db::to_value(description)};
    // The values follow the column list: the company and the three names, then the seven facts in
    // facts_params order, then the rules version.
    for (auto& v : facts_params(classify_kind({type, amount_type, description}))) params.push_back(std::move(v));
    params.push_back(db::to_value(kLineKindRules));
    // Another import of the company may keep the same kind at the same moment: the rules give both
    // the same facts, so the second simply finds it there.
    auto added = sql.execute_values(
        "INSERT INTO settlement_line_kinds (org_id, transaction_type, amount_type, amount_description, bucket, sale, refunded_unit,"
        " store_part, sku_part, posted_as, fee_source, rules_version) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (org_id, transaction_type, amount_type, amount_description) DO NOTHING",
        std::move(params));
    if (!added) return added.error();
  }
  return {};
}

// All the work is one transaction, so a failure anywhere leaves the kinds and the sums as they
// were. done counts every kind updated, including kinds whose facts did not change.
Result<int> refresh_line_kinds(db::Db& db) {
  int done = 0;
  auto refreshed = db.transaction([&](db::Sql& tx) -> Result<void> {
    struct Stale {
      std::int64_t org_id;
      std::string type, amount_type, description;
      KindFacts facts;
    };
    std::vector<Stale> stale;
    std::vector<std::size_t> moved;  // of stale
    auto read = tx.each_row(
        [&](const db::Row& r) -> Result<void> {
          Stale k{r.integer(0), r.text(1), r.text(2), r.text(3), classify_kind({r.text(1), r.text(2), r.text(3)})};
          // A kind classified by older rules was summed by them too: where the rules now place it
          // elsewhere, the settlements holding it are summed again. A kind never classified (kept
          // before this table) was summed by these very rules.
          if (!r.is_null(6) && (r.text(4) != bucket_name(k.facts.bucket) || (r.integer(5) != 0) != k.facts.sale))
            moved.push_back(stale.size());
          // moved took stale.size() before this push, so the index it holds is this kind's
          // position.
          stale.push_back(std::move(k));
          return {};
        },
        "SELECT org_id, transaction_type, amount_type, amount_description, bucket, sale, rules_version FROM settlement_line_kinds"
        " WHERE rules_version IS NULL OR rules_version <> ?",
        kLineKindRules);
    if (!read) return read;
    // A set, so a settlement that holds several moved kinds is forgotten and recorded only once.
    std::set<std::pair<std::int64_t, std::int64_t>> resum;  // company, settlement
    for (std::size_t i : moved) {
      const Stale& k = stale[i];
      // Finds every settlement of the company with a line of this kind, whatever its dates.
      auto refs = tx.query(
          "SELECT DISTINCT settlement_ref FROM amazon_settlement_lines WHERE org_id = ? AND transaction_type = ? AND amount_type = ?"
          " AND amount_description = ?",
          k.org_id, k.type, k.amount_type, k.description);
      if (!refs) return refs.error();
      for (const auto& r : *refs) resum.emplace(k.org_id, r.integer(0));
    }
    // Taken out by the kinds they were summed with, put back by the kinds as they are now.
    for (const auto& [org_id, ref] : resum)
      if (auto ok = forget_settlement(tx, org_id, ref); !ok) return ok;
    // Every stale kind gets the current facts and version, including kinds whose bucket and sale
    // stayed the same, so the next start-up does not select them again.
    for (const auto& k : stale) {
      std::vector<db::Value> params = facts_params(k.facts);
      for (auto v : {db::to_value(kLineKindRules), db::to_value(k.org_id), db::to_value(k.type), db::to_value(k.amount_type),
                     db::to_value(k.description)})
        params.push_back(std::move(v));
      // Values: the seven facts for kFacts, then rules_version, then the four key columns of the
      // WHERE.
      auto updated = tx.execute_values(std::string("UPDATE settlement_line_kinds SET ") + kFacts +
                                           ", rules_version = ? WHERE org_id = ? AND transaction_type = ? AND amount_type = ?"
                                           " AND amount_description = ?",
                                       std::move(params));
      if (!updated) return updated.error();
      ++done;
    }
    // Runs after the updates, so record_settlement sums these settlements by the kinds as they are
    // now.
    for (const auto& [org_id, ref] : resum) {
      // Both tables of stored order facts for the settlement are deleted before record_settlement
      // runs.
      for (const char* table : {"settlement_order_facts", "settlement_order_facts_kept"}) {
        auto dropped = tx.execute(std::string("DELETE FROM ") + table + " WHERE org_id = ? AND settlement_ref = ?", org_id, ref);
        if (!dropped) return dropped.error();
      }
      if (auto ok = record_settlement(tx, org_id, ref); !ok) return ok;
    }
    return {};
  });
  if (!refreshed) return refreshed.error();
  return done;
}

// A name that bucket_from does not know falls back to Bucket::other, so reads count such a line as
// other instead of failing.
Bucket kept_bucket(std::string_view name) { return bucket_from(name).value_or(Bucket::other); }

}  // namespace tovrel::settlement
