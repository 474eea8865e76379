/*
 * Keeps each organisation's per-order settlement figures converted into a target currency, and
 * reads them back summed. ensure_order_figures rebuilds everything when the product-cost listings'
 * version changes, and otherwise only the days that mark_order_figures_stale queued in the dirty
 * table. Each day goes through convert_day, then write_day replaces that day's rows in
 * settlement_order_figures while MonthDeltas carries the change into
 * settlement_order_figure_months. The version row is locked for the whole run, so one organisation
 * and currency is worked on by one reader at a time. each_order_figure_sum reads whole months from
 * the month table and any leftover days from the day rows.
 */
#include "settlement/order_figures.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "db/concurrency.h"
#include "errors.h"
#include "i18n.h"
#include "rates/rate_rules.h"
#include "settlement/day_converter.h"
#include "settlement/day_figures.h"
#include "settlement/line_facts.h"
#include "settlement/listing_costs.h"

namespace tovrel::settlement {

namespace {

// One stored row of settlement_order_figures: day is the UTC day of the facts and local_day the
// marketplace day, and the fields follow kColumns, which write_day binds in the same order.
struct OrderFigure {
  std::string day;
  std::int64_t settlement_ref = 0;
  std::string local_day, order_id, msku;
  std::int64_t shop_id = 0;
  std::string marketplace;
  BucketSums sums;
  std::int64_t sales_cents = 0, cost_cents = 0, units = 0;
  // A group left out for a missing rate keeps its sums and sales at zero and moves all its lines
  // into missing_lines; cost lines count as catalog when the listing has a unit cost, else as
  // unresolved.
  std::int64_t lines = 0, undated_lines = 0, catalog_cost_lines = 0, unresolved_cost_lines = 0, missing_lines = 0;
  std::string missing_currency;
};

// The column order write_day binds, 25 values per row; the seven bucket columns stand where the
// sums' cents array is bound, so they must keep its order and count.
constexpr const char* kColumns =
    "day, settlement_ref, local_day, order_id, msku, shop_id, marketplace_code, principal_cents, commission_cents, fba_cents,"
    " advertising_cents, refund_cents, other_cents, transfer_cents, sales_cents, cost_cents, units, lines, undated_lines,"
    " catalog_cost_lines, unresolved_cost_lines, missing_lines, missing_currency";
// Fifteen sums in the order MonthDeltas keeps them (its kWidth); take_off and sum_of both read
// them by position from column index 5, so this list, kColumns and the month table's columns must
// change together.
constexpr const char* kSums =
    "SUM(principal_cents), SUM(commission_cents), SUM(fba_cents), SUM(advertising_cents), SUM(refund_cents), SUM(other_cents),"
    " SUM(transfer_cents), SUM(sales_cents), SUM(cost_cents), SUM(units), SUM(lines), SUM(undated_lines), SUM(catalog_cost_lines),"
    " SUM(unresolved_cost_lines), SUM(missing_lines)";

// Names the product costs the figures are built with, whatever order the listings come in.
std::string listings_version(const Listings& listings) {
  // Each listing is hashed on its own and the hashes are added with unsigned wrap-around, so the
  // total is the same whichever order the map yields them in.
  std::uint64_t sum = 0;
  for (const auto& [key, listed] : listings) {
    std::uint64_t h = 1469598103934665603ull;
    auto add = [&](std::string_view s) {
      for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
      // Every field ends with a separator byte, so "ab" followed by "c" hashes differently from
      // "a" followed by "bc".
      h = (h ^ 0x1f) * 1099511628211ull;
    };
    add(key);
    // A listing without a unit cost hashes a fixed marker in place of the number, so it differs
    // from a listing priced at zero.
    add(listed.unit_cost ? std::to_string(*listed.unit_cost) : std::string("\x1e"));
    add(listed.cost_currency);
    sum += h;
  }
  // The count in front separates sets whose hash totals match but whose sizes differ; the text
  // always contains a dot, so it never equals the empty placeholder that ensure_order_figures
  // writes.
  return std::to_string(listings.size()) + "." + std::to_string(sum);
}

// The two rates of one currency's conversion on one day, or the currency that has none: the
// amount's own when it lacks one, else the target's, as every page names a missing rate.
struct DayPair {
  bool same = false;  // the target's own currency: amounts stay as they are
  rates::Rate from = rates::Rate::one(), to = rates::Rate::one();
  // Empty when both rates exist; otherwise from and to stay at one, and convert_day checks this
  // before any conversion is made.
  std::string missing;
};

// Each currency's pair looked up once per day, not once per amount: a day of the big books holds
// thousands of groups in two or three currencies.
class DayPairs {
 public:
  // Holds the DayRates by reference, so it must not outlive it; start has to be called for each
  // day before of.
  DayPairs(DayRates& rates, std::string target) : rates_(rates), target_(std::move(target)) {}
  void start(const Date& day) {
    day_ = day;
    // The cached pairs were built from the previous day's rates, so they are dropped.
    pairs_.clear();
  }
  // Returns a pointer into the cache that stays valid until the next start, because std::map nodes
  // do not move on insert; convert_day holds such pointers across later lookups of the same day.
  Result<const DayPair*> of(const std::string& currency_text) {
    if (auto it = pairs_.find(currency_text); it != pairs_.end()) return &it->second;
    // Empty currency text stands for the book currency; the cache is still keyed by the raw text,
    // so "" and the book code are each looked up once.
    auto code = rates::currency_code(currency_text.empty() ? std::string(rates::kBookCurrency) : currency_text);
    // A currency text that names no code is an error that ends the build, unlike a missing rate,
    // which only leaves groups out.
    if (!code) return code.error();
    DayPair pair;
    pair.same = *code == target_;
    if (!pair.same) {
      // Each lookup fails on a database error and otherwise yields an optional rate, empty when
      // the day has none.
      auto from = rates_.on(*code, day_);
      if (!from) return from.error();
      auto to = rates_.on(target_, day_);
      if (!to) return to.error();
      // The amount's own currency is named first when both rates are missing.
      if (!*from) pair.missing = *code;
      else if (!*to) pair.missing = target_;
      else pair = DayPair{false, rates::Rate{**from}, rates::Rate{**to}, ""};
    }
    return &pairs_.emplace(currency_text, std::move(pair)).first->second;
  }

 private:
  DayRates& rates_;
  std::string target_;
  Date day_{};
  std::map<std::string, DayPair> pairs_;
};

// Zero and same-currency amounts skip the rate arithmetic; the caller must already have made sure
// the pair names no missing currency.
Result<std::int64_t> convert_cents(std::int64_t cents, const DayPair& pair) {
  if (cents == 0 || pair.same) return cents;
  auto converted = rates::convert_amount(Money{cents}, pair.from, pair.to);
  if (!converted) return converted.error();
  return converted->cents;
}

// The groups of one UTC day, converted and brought to the day's figures. Groups are converted in
// the order of settlement, order, seller SKU and marketplace day, so a rebuild of the day gives the
// same cents whichever other days are built with it. A group is left out, as its day figure is,
// when its currency has no rate that day, or its product cost's currency when it has a cost to count.
Result<std::vector<OrderFigure>> convert_day(db::Sql& tx, std::int64_t org_id, const std::string& target, const Date& day,
                                             const Listings& listings, DayPairs& pairs) {
  pairs.start(day);
  std::vector<OrderFact> facts;
  // Collects the single day's groups first, since they must be sorted and indexed before any of
  // them is converted.
  auto read = each_order_fact(tx, org_id, day, day, [&](const OrderFact& f) -> Result<void> {
    facts.push_back(f);
    return {};
  });
  if (!read) return read.error();
  // Sorting makes the order, and so which group takes the rounding difference below, independent
  // of the order the facts are read in.
  std::sort(facts.begin(), facts.end(), [](const OrderFact& a, const OrderFact& b) {
    return std::tie(a.settlement_ref, a.order_id, a.msku, a.local_day) < std::tie(b.settlement_ref, b.order_id, b.msku, b.local_day);
  });

  using CellKey = std::tuple<std::string, std::int64_t, std::string, std::string>;  // currency, store, marketplace, seller SKU
  std::map<CellKey, BucketSums> cells;
  // The day figures for [day, day + 1), already converted into the target; the order groups of
  // each cell are made to add up exactly to them.
  auto figures = each_day_figure(tx, org_id, target, day.to_string(), add_days(day, 1).to_string(), [&](const DayFigure& f) -> Result<void> {
    cells[{f.currency, f.shop_id, f.marketplace, f.msku}] = f.figures.sums;
    return {};
  });
  if (!figures) return figures.error();

  std::vector<OrderFigure> out;
  out.reserve(facts.size());
  // Every fact pushes exactly one entry into out, whether it is left out or not, so an index into
  // out is also an index into facts.
  std::map<CellKey, std::vector<std::size_t>> by_cell;  // indexes into facts and out alike
  for (const auto& g : facts) {
    OrderFigure f{g.day, g.settlement_ref, g.local_day, g.order_id, g.msku, g.shop_id, g.marketplace, {}};
    f.lines = g.lines;
    f.undated_lines = g.undated_lines;
    // Groups without a seller SKU never match a listing, so their cost lines count as unresolved.
    const Listed* listed = g.msku.empty() ? nullptr : find_listing(listings, g.shop_id, g.marketplace, g.msku);
    const bool priced = listed && listed->unit_cost;
    auto money = pairs.of(g.currency);
    if (!money) return money.error();
    const DayPair* cost = nullptr;
    // Only a nonzero cost with nonzero units needs the cost currency's rate; a zero cost adds
    // nothing and cannot leave the group out.
    if (priced && *listed->unit_cost != 0 && g.cost_units != 0) {
      // The unit cost is in its own currency; a missing rate for it leaves the group out like any other.
      auto pair = pairs.of(listed->cost_currency.empty() ? std::string(rates::kBookCurrency) : listed->cost_currency);
      if (!pair) return pair.error();
      cost = *pair;
    }
    // The amount's missing currency wins over the cost's; a group left out here never enters
    // by_cell, so the reconciliation below never moves money into it.
    const std::string& missing = !(*money)->missing.empty() ? (*money)->missing : cost ? cost->missing : (*money)->missing;
    if (!missing.empty()) {
      f.missing_lines = f.lines;
      f.missing_currency = missing;
      out.push_back(std::move(f));
      continue;
    }
    // Each bucket is converted and rounded on its own, so the buckets of a cell can drift a cent
    // from the day figure; the loop after this one takes up the drift.
    for (std::size_t b = 0; b < kBucketCount; ++b) {
      auto cents = convert_cents(g.sums.cents[b], **money);
      if (!cents) return cents.error();
      f.sums.cents[b] = *cents;
    }
    auto sales = convert_cents(g.sales_cents, **money);
    if (!sales) return sales.error();
    f.sales_cents = *sales;
    if (cost) {
      auto unit = convert_cents(*listed->unit_cost, *cost);
      if (!unit) return unit.error();
      // Multiplies the converted unit cost by the units, so 1250 cents × 3 units gives 3750; an
      // int64 overflow or a total beyond the money limit in either sign ends the build with an
      // error instead of being stored.
      if (__builtin_mul_overflow(*unit, g.cost_units, &f.cost_cents) || f.cost_cents > Money::kMaxCents || f.cost_cents < -Money::kMaxCents)
        return invalid(tr("成本合计超出金额范围", "The cost of goods goes beyond the amount limit"));
    }
    f.units = g.units;
    (priced ? f.catalog_cost_lines : f.unresolved_cost_lines) = g.cost_lines;
    by_cell[{g.currency, g.shop_id, g.marketplace, g.msku}].push_back(out.size());
    out.push_back(std::move(f));
  }

  // For each cell and bucket, the stored day figure minus the sum of its converted groups goes to
  // the group with the largest unconverted amount, or the first in sort order on a tie. Groups
  // converted to 333, 333 and 333 against a day figure of 1000 leave the first with 334. Cells
  // without a day figure keep their own conversions.
  for (const auto& [cell, members] : by_cell) {
    auto stored = cells.find(cell);
    if (stored == cells.end()) continue;
    for (std::size_t b = 0; b < kBucketCount; ++b) {
      std::int64_t sum = 0;
      std::size_t largest = members.front();
      for (auto i : members) {
        sum += out[i].sums.cents[b];
        if (std::llabs(facts[i].sums.cents[b]) > std::llabs(facts[largest].sums.cents[b])) largest = i;
      }
      out[largest].sums.cents[b] += stored->second.cents[b] - sum;
    }
  }
  return out;
}

// Replaces the stored rows of one UTC day in multi-row inserts of at most 200 rows; with no
// figures only the delete runs, which empties a day that has lost its facts.
Result<void> write_day(db::Sql& tx, std::int64_t org_id, const std::string& target, const Date& day,
                       const std::vector<OrderFigure>& figures) {
  // The rows are kept by marketplace day, which is at most a day off the UTC day.
  auto cleared = tx.execute(
      "DELETE FROM settlement_order_figures WHERE org_id = ? AND target_currency = ? AND local_day >= ? AND local_day <= ? AND day = ?",
      org_id, target, add_days(day, -1).to_string(), add_days(day, 1).to_string(), day.to_string());
  if (!cleared) return cleared.error();
  constexpr std::size_t kChunk = 200;
  for (std::size_t from = 0; from < figures.size(); from += kChunk) {
    const std::size_t n = std::min(kChunk, figures.size() - from);
    std::string sql = std::string("INSERT INTO settlement_order_figures (org_id, target_currency, ") + kColumns + ") VALUES ";
    std::vector<db::Value> params;
    // 25 parameters per row, one for each placeholder: org and target, seven keys, the seven
    // buckets, eight counts and the missing currency.
    params.reserve(n * 25);
    for (std::size_t i = from; i < from + n; ++i) {
      const OrderFigure& f = figures[i];
      sql += std::string(i == from ? "" : ", ") + "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
      for (db::Value v : {db::to_value(org_id), db::to_value(target), db::to_value(f.day), db::to_value(f.settlement_ref),
                          db::to_value(f.local_day), db::to_value(f.order_id), db::to_value(f.msku), db::to_value(f.shop_id),
                          db::to_value(f.marketplace)})
        params.push_back(std::move(v));
      for (auto cents : f.sums.cents) params.emplace_back(cents);
      for (auto figure : {f.sales_cents, f.cost_cents, f.units, f.lines, f.undated_lines, f.catalog_cost_lines, f.unresolved_cost_lines,
                          f.missing_lines})
        params.emplace_back(figure);
      params.emplace_back(f.missing_currency);
    }
    auto added = tx.execute_values(sql, std::move(params));
    if (!added) return added.error();
  }
  return {};
}

// What the rewritten days move in the month sums: each day's old rows taken off, its new rows added,
// written once at the end of the transaction.
class MonthDeltas {
 public:
  static constexpr std::size_t kWidth = kBucketCount + 8;  // the buckets, then sales .. missing lines

  // Adds a new row's values under its marketplace month, store, marketplace, SKU and settlement,
  // in kSums order; one UTC day's rows can land in two months, since local_day may fall a day
  // either side.
  void add(const OrderFigure& f) {
    auto& d = deltas_[{f.local_day.substr(0, 7), f.shop_id, f.marketplace, f.msku, f.settlement_ref}];
    for (std::size_t b = 0; b < kBucketCount; ++b) d[b] += f.sums.cents[b];
    std::size_t i = kBucketCount;
    for (auto v : {f.sales_cents, f.cost_cents, f.units, f.lines, f.undated_lines, f.catalog_cost_lines, f.unresolved_cost_lines,
                   f.missing_lines})
      d[i++] += v;
  }

  // The day's rows as they stand, before write_day replaces them.
  Result<void> take_off(db::Sql& tx, std::int64_t org_id, const std::string& target, const Date& day) {
    // Must run before write_day deletes the day's rows, and only when the month table was not
    // cleared, or it would take off sums that were never added.
    return tx.each_row(
        [&](const db::Row& r) -> Result<void> {
          auto& d = deltas_[{r.text(0), r.integer(1), r.text(2), r.text(3), r.integer(4)}];
          // Reads the fifteen sums from column index 5, lined up with the order add uses.
          for (std::size_t i = 0; i < kWidth; ++i) d[i] -= r.integer(5 + i);
          return {};
        },
        std::string("SELECT SUBSTR(local_day, 1, 7), shop_id, marketplace_code, msku, settlement_ref, ") + kSums +
            " FROM settlement_order_figures WHERE org_id = ? AND target_currency = ? AND local_day >= ? AND local_day <= ? AND day = ?"
            " GROUP BY SUBSTR(local_day, 1, 7), shop_id, marketplace_code, msku, settlement_ref",
        org_id, target, add_days(day, -1).to_string(), add_days(day, 1).to_string(), day.to_string());
  }

  // Adds each nonzero delta to its month row and inserts the row when it is absent; deltas that
  // cancel out, as when a day is rebuilt to the same figures, are not written.
  Result<void> write(db::Sql& tx, std::int64_t org_id, const std::string& target) const {
    constexpr std::size_t kChunk = 200;
    std::string update;
    for (std::string_view column : {"principal_cents", "commission_cents", "fba_cents", "advertising_cents", "refund_cents", "other_cents",
                                    "transfer_cents", "sales_cents", "cost_cents", "units", "lines", "undated_lines", "catalog_cost_lines",
                                    "unresolved_cost_lines", "missing_lines"})
      update += std::string(update.empty() ? "" : ", ") + std::string(column) + " = settlement_order_figure_months." + std::string(column) +
                " + excluded." + std::string(column);
    std::vector<const std::pair<const Key, Sums>*> rows;
    for (const auto& entry : deltas_)
      if (entry.second != Sums{}) rows.push_back(&entry);
    for (std::size_t from = 0; from < rows.size(); from += kChunk) {
      const std::size_t n = std::min(kChunk, rows.size() - from);
      std::string sql =
          "INSERT INTO settlement_order_figure_months (org_id, target_currency, month, shop_id, marketplace_code, msku, settlement_ref,"
          " principal_cents, commission_cents, fba_cents, advertising_cents, refund_cents, other_cents, transfer_cents, sales_cents,"
          " cost_cents, units, lines, undated_lines, catalog_cost_lines, unresolved_cost_lines, missing_lines) VALUES ";
      std::vector<db::Value> params;
      params.reserve(n * (7 + kWidth));
      for (std::size_t i = from; i < from + n; ++i) {
        const auto& [key, sums] = *rows[i];
        const auto& [month, shop_id, marketplace, msku, settlement_ref] = key;
        sql += std::string(i == from ? "" : ", ") + "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        for (db::Value v : {db::to_value(org_id), db::to_value(target), db::to_value(month), db::to_value(shop_id), db::to_value(marketplace),
                            db::to_value(msku), db::to_value(settlement_ref)})
          params.push_back(std::move(v));
        for (auto v : sums) params.emplace_back(v);
      }
      // On a conflict the delta is added to the stored sums through excluded, so a negative delta
      // shrinks the row.
      auto added = tx.execute_values(
          sql + " ON CONFLICT (org_id, target_currency, month, shop_id, marketplace_code, msku, settlement_ref) DO UPDATE SET " + update,
          std::move(params));
      if (!added) return added.error();
    }
    if (deltas_.empty()) return {};
    // A group whose every line went (a settlement taken back) leaves no row, as a build from scratch leaves none.
    auto emptied = tx.execute(
        "DELETE FROM settlement_order_figure_months WHERE org_id = ? AND target_currency = ? AND month >= ? AND month <= ? AND lines = 0",
        org_id, target, std::get<0>(deltas_.begin()->first), std::get<0>(deltas_.rbegin()->first));
    if (!emptied) return emptied.error();
    return {};
  }

 private:
  using Key = std::tuple<std::string, std::int64_t, std::string, std::string, std::int64_t>;  // month, store, marketplace, SKU, settlement
  using Sums = std::array<std::int64_t, kWidth>;
  std::map<Key, Sums> deltas_;
};

}  // namespace

// Queues UTC days for the next ensure_order_figures in this currency; a day already queued stays a
// single row.
Result<void> mark_order_figures_stale(db::Sql& tx, std::int64_t org_id, const std::string& target, const std::vector<std::string>& days) {
  for (const auto& day : days) {
    auto marked = tx.execute(
        "INSERT INTO settlement_order_figure_dirty (org_id, target_currency, day) VALUES (?, ?, ?)"
        " ON CONFLICT (org_id, target_currency, day) DO NOTHING",
        org_id, target, day);
    if (!marked) return marked.error();
  }
  return {};
}

Result<void> ensure_order_figures(db::Db& db, std::int64_t org_id, const std::string& target_text) {
  // The target text must name a currency; its code is what every table here is keyed by.
  auto code = rates::currency_code(target_text);
  if (!code) return code.error();
  const std::string target = *code;
  // Facts kept late mark their days themselves.
  if (auto kept = keep_older_order_facts(db, org_id); !kept) return kept;
  auto listings = load_listings(db, org_id);
  if (!listings) return listings.error();
  // Any change to a listing's cost or cost currency gives a new version and so a whole rebuild,
  // since product costs enter every figure.
  const std::string version = listings_version(*listings);
  auto built = db.query_one("SELECT listings_version FROM settlement_order_figure_versions WHERE org_id = ? AND target_currency = ?",
                            org_id, target);
  if (!built) return built.error();
  const bool whole = !*built || (*built)->text(0) != version;
  // Outside any transaction, a matching version with no dirty day returns at once.
  if (!whole) {
    auto dirty = db.query_one("SELECT 1 FROM settlement_order_figure_dirty WHERE org_id = ? AND target_currency = ? LIMIT 1", org_id, target);
    if (!dirty) return dirty.error();
    if (!*dirty) return {};
  }

  // The body may run again on retry, so everything it builds lives inside it; only the listings
  // and version computed above are shared across attempts.
  return db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    // One reader at a time works out a company's order figures in a currency: the version row is made
    // if it is missing and locked, so a second reader waits for the first and then finds the work done.
    auto placeholder = tx.execute(
        "INSERT INTO settlement_order_figure_versions (org_id, target_currency, listings_version) VALUES (?, ?, '')"
        " ON CONFLICT (org_id, target_currency) DO NOTHING",
        org_id, target);
    if (!placeholder) return placeholder.error();
    auto locked = tx.query_one("SELECT v.listings_version FROM settlement_order_figure_versions v WHERE v.org_id = ? AND v.target_currency = ?" +
                                   db::lock_clause(tx, db::RowLock::exclusive, "v"),
                               org_id, target);
    if (!locked) return locked.error();
    // Checked again under the lock, so a reader that waited finds the version already stamped and
    // handles only days marked since.
    const bool rebuild = !*locked || (*locked)->text(0) != version;
    // Days marked meanwhile stay marked for the next read.
    auto marked = tx.query("DELETE FROM settlement_order_figure_dirty WHERE org_id = ? AND target_currency = ? RETURNING day", org_id, target);
    if (!marked) return marked.error();
    std::vector<std::string> days;
    if (rebuild) {
      // A rebuild starts from empty tables, so take_off is skipped below and the month sums come
      // from add alone.
      for (const char* table : {"settlement_order_figures", "settlement_order_figure_months"}) {
        auto cleared = tx.execute(std::string("DELETE FROM ") + table + " WHERE org_id = ? AND target_currency = ?", org_id, target);
        if (!cleared) return cleared.error();
      }
      auto all = tx.query("SELECT DISTINCT day FROM settlement_order_facts WHERE org_id = ?", org_id);
      if (!all) return all.error();
      for (const auto& r : *all) days.push_back(r.text(0));
      // The version is stamped in the same transaction, so a rebuild that fails leaves the old
      // version and is tried again on the next read.
      auto stamped = tx.execute("UPDATE settlement_order_figure_versions SET listings_version = ? WHERE org_id = ? AND target_currency = ?",
                                version, org_id, target);
      if (!stamped) return stamped.error();
    } else {
      for (const auto& r : *marked) days.push_back(r.text(0));
    }
    // Ascending days, so every run converts and writes them in the same sequence.
    std::sort(days.begin(), days.end());
    DayRates day_rates(tx, org_id);
    DayPairs pairs(day_rates, target);
    MonthDeltas months;
    for (const auto& day : days) {
      // Groups without any day belong to no period: nothing is kept of them.
      auto date = Date::parse(day);
      if (!date) continue;
      auto converted = convert_day(tx, org_id, target, *date, *listings, pairs);
      if (!converted) return converted.error();
      if (!rebuild)
        if (auto taken = months.take_off(tx, org_id, target, *date); !taken) return taken;
      for (const auto& f : *converted) months.add(f);
      if (auto written = write_day(tx, org_id, target, *date, *converted); !written) return written;
    }
    // All month changes are written after the last day, once per key however many days touched it.
    return months.write(tx, org_id, target);
  });
}

namespace {

// The whole marketplace-local months of from..to ("YYYY-MM", first and last), nullopt when none is.
std::optional<std::pair<std::string, std::string>> whole_months(const Date& from, const Date& to) {
  // First is from when it is a month's first day, else the first of the next month; last is to
  // when it ends its month, else the end of the previous month. 2024-03-15 to 2024-06-30 gives
  // 2024-04..2024-06; 2024-03-10 to 2024-03-20 puts last before first, giving nullopt.
  const Date first = from.day == 1 ? from : add_days(last_day_of_month(from.year, from.month), 1);
  const Date last = to == last_day_of_month(to.year, to.month) ? to : add_days(first_day_of_month(to.year, to.month), -1);
  if (last < first) return std::nullopt;
  return std::pair{first.to_string().substr(0, 7), last.to_string().substr(0, 7)};
}

// Reads the layout both queries of each_order_figure_sum select: store, marketplace, SKU,
// settlement, order, then the kSums columns; the fixed index of sales assumes the seven buckets
// end at column 11.
OrderFigureSum sum_of(const db::Row& r) {
  OrderFigureSum s{r.integer(0), r.text(1), r.text(2), r.integer(3), r.text(4), {}};
  for (std::size_t i = 0; i < kBucketCount; ++i) s.sums.cents[i] = r.integer(5 + i);
  s.sales_cents = r.integer(12);
  s.cost_cents = r.integer(13);
  s.units = r.integer(14);
  s.lines = r.integer(15);
  s.undated_lines = r.integer(16);
  s.catalog_cost_lines = r.integer(17);
  s.unresolved_cost_lines = r.integer(18);
  s.missing_lines = r.integer(19);
  return s;
}

}  // namespace

Result<void> each_order_figure_sum(db::Sql& sql, std::int64_t org_id, const std::string& target, const Date& from, const Date& to,
                                   OrderFigureGrouping by, const std::function<Result<void>(const OrderFigureSum&)>& visit) {
  // A currency text that names no code is an error before anything is read.
  auto code = rates::currency_code(target);
  if (!code) return code.error();
  // Every grouping selects the same two key columns, filling an unused one with a constant, so
  // sum_of reads each row at the same positions.
  const std::string key = by == OrderFigureGrouping::settlement ? "settlement_ref, CAST('' AS TEXT)"
                          : by == OrderFigureGrouping::order    ? "CAST(0 AS BIGINT), order_id"
                                                                : "CAST(0 AS BIGINT), CAST('' AS TEXT)";
  const std::string group = by == OrderFigureGrouping::settlement ? ", settlement_ref" : by == OrderFigureGrouping::order ? ", order_id" : "";
  auto days = [&](const Date& first, const Date& last) {
    return sql.each_row([&](const db::Row& r) { return visit(sum_of(r)); },
                        "SELECT shop_id, marketplace_code, msku, " + key + ", " + kSums +
                            " FROM settlement_order_figures WHERE org_id = ? AND target_currency = ? AND local_day >= ? AND local_day <= ?"
                            " GROUP BY shop_id, marketplace_code, msku" + group,
                        org_id, *code, first.to_string(), last.to_string());
  };
  // Orders are only in the rows themselves; everything else reads whole months from their sums.
  const auto months = by == OrderFigureGrouping::order ? std::nullopt : whole_months(from, to);
  if (!months) return days(from, to);
  auto read = sql.each_row([&](const db::Row& r) { return visit(sum_of(r)); },
                           "SELECT shop_id, marketplace_code, msku, " + key + ", " + kSums +
                               " FROM settlement_order_figure_months WHERE org_id = ? AND target_currency = ? AND month >= ? AND month <= ?"
                               " GROUP BY shop_id, marketplace_code, msku" + group,
                           org_id, *code, months->first, months->second);
  if (!read) return read;
  const auto first_month = Date::parse(months->first + "-01");
  const auto last_month = Date::parse(months->second + "-01");
  if (!first_month || !last_month) return make_error("internal", "a month without a first day");
  if (from < *first_month)
    if (auto ok = days(from, add_days(*first_month, -1)); !ok) return ok;
  // after is the day following the last whole month; only a to that reaches it leaves a tail of
  // days to read.
  const Date after = add_days(last_day_of_month(last_month->year, last_month->month), 1);
  if (!(to < after)) return days(after, to);
  return {};
}

// Counts distinct non-empty order ids that have a marketplace day in from..to.
Result<std::int64_t> count_order_figure_orders(db::Sql& sql, std::int64_t org_id, const std::string& target, const Date& from,
                                               const Date& to, const KeepPlace& keep) {
  auto code = rates::currency_code(target);
  if (!code) return code.error();
  if (!keep) {
    auto counted = sql.query_one(
        "SELECT COUNT(DISTINCT order_id) FROM settlement_order_figures WHERE org_id = ? AND target_currency = ? AND local_day >= ?"
        " AND local_day <= ? AND order_id <> ''",
        org_id, *code, from.to_string(), to.to_string());
    if (!counted) return counted.error();
    // No row gives zero.
    return *counted ? (*counted)->integer(0) : 0;
  }
  // With a filter, the set counts an order once even when its kept rows span several stores,
  // marketplaces or SKUs.
  std::set<std::string> orders;
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        if (keep(r.integer(0), r.text(1), r.text(2))) orders.insert(r.text(3));
        return {};
      },
      "SELECT DISTINCT shop_id, marketplace_code, msku, order_id FROM settlement_order_figures WHERE org_id = ? AND target_currency = ?"
      " AND local_day >= ? AND local_day <= ? AND order_id <> ''",
      org_id, *code, from.to_string(), to.to_string());
  if (!read) return read.error();
  return static_cast<std::int64_t>(orders.size());
}

// Lists each store, marketplace, SKU, missing currency and UTC day that has groups left out for
// want of a rate, within marketplace days from..to.
Result<void> each_order_figure_left_out(db::Sql& sql, std::int64_t org_id, const std::string& target, const Date& from, const Date& to,
                                        const std::function<Result<void>(const OrderFigureLeftOut&)>& visit) {
  auto code = rates::currency_code(target);
  if (!code) return code.error();
  return sql.each_row(
      [&](const db::Row& r) -> Result<void> { return visit({r.integer(0), r.text(1), r.text(2), r.text(3), r.text(4)}); },
      "SELECT DISTINCT shop_id, marketplace_code, msku, missing_currency, day FROM settlement_order_figures WHERE org_id = ?"
      " AND target_currency = ? AND local_day >= ? AND local_day <= ? AND missing_lines > 0",
      org_id, *code, from.to_string(), to.to_string());
}

}  // namespace tovrel::settlement
