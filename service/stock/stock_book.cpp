/*
 * Keeps each organization's stock and cost books in a process-wide cache, keyed by org id and
 * tagged with the version string of the figures inputs, and rebuilds a book only when that version
 * has moved. A StockBook answers a day's levels from per-key running sums, each with its own
 * sorted day list. kept_books reads the version once and checks both books against it;
 * kept_cost_book does the same for the cost book alone.
 */
#include "stock/stock_book.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

#include "date.h"
#include "settlement/day_figures.h"

namespace tovrel::stock {

namespace {

// The running sum in force at the end of `day`: the last entry on or before it.
template <typename T>
const T* at_or_before(const std::vector<std::int32_t>& days, const std::vector<T>& sums, std::int32_t day) {
  // Days are in ascending order: with days {10, 20}, day 15 gives the sum at index 0 and day 5
  // gives null.
  auto it = std::upper_bound(days.begin(), days.end(), day);
  if (it == days.begin()) return nullptr;
  return &sums[static_cast<std::size_t>(it - days.begin()) - 1];
}

// The books built for one version; a slot stays null until that book is first asked for.
struct Kept {
  std::string version;
  std::shared_ptr<const StockBook> stock;
  std::shared_ptr<const CostBook> costs;
};

// The lock is held only around lookups and stores, never during a build, so two callers may build
// the same book at once and the later store replaces the earlier.
std::mutex kept_guard;
std::unordered_map<std::int64_t, Kept> kept;

// The version is read before building, so a write that lands meanwhile leaves the book newer than
// its version says, and the next call builds it again rather than keeping it stale.
template <typename Book, typename Build>
Result<std::shared_ptr<const Book>> kept_book(db::Sql& sql, std::int64_t org_id, const std::string& version, std::shared_ptr<const Book> Kept::*slot,
                                              Build build) {
  {
    std::lock_guard lock(kept_guard);
    auto it = kept.find(org_id);
    // A hit needs both the same version and a filled slot.
    if (it != kept.end() && it->second.version == version && it->second.*slot) return it->second.*slot;
  }
  auto built = build(sql, org_id);
  if (!built) return built.error();
  auto shared = std::make_shared<const Book>(std::move(*built));
  std::lock_guard lock(kept_guard);
  Kept& entry = kept[org_id];
  // A different version clears both slots, so a book of the old version is never handed out next
  // to one of the new.
  if (entry.version != version) entry = Kept{version, nullptr, nullptr};
  entry.*slot = shared;
  return shared;
}

}  // namespace

Levels StockBook::on(const std::string& day) const {
  const auto parsed = Date::parse(day);
  // A day that does not parse becomes day 0 of the epoch.
  const std::int32_t n = parsed ? static_cast<std::int32_t>(days_since_epoch(*parsed)) : 0;
  Levels out;
  for (const auto& [key, t] : tracks) {
    // Every track gets a level, left at its defaults when no sum lies on or before the day.
    Level& level = out[key];
    if (const auto* q = at_or_before(t.quantity_days, t.quantities, n)) level.quantity = *q;
    // Details keep their own day list, apart from the quantities, and are looked up separately.
    if (const auto* c = at_or_before(t.detail_days, t.details, n)) {
      level.inbound = c->inbound, level.in_transit = c->in_transit;
      level.other_cents = c->other_cents, level.other_units = c->other_units;
      level.freight_cents = c->freight_cents, level.freight_units = c->freight_units;
    }
  }
  return out;
}

Result<std::shared_ptr<const CostBook>> kept_cost_book(db::Sql& sql, std::int64_t org_id) {
  auto version = settlement::figures_inputs_version(sql, org_id);
  if (!version) return version.error();
  return kept_book<CostBook>(sql, org_id, *version, &Kept::costs, load_cost_book);
}

Result<KeptBooks> kept_books(db::Sql& sql, std::int64_t org_id) {
  // Read once, so the stock and cost books returned together match the same inputs.
  auto version = settlement::figures_inputs_version(sql, org_id);
  if (!version) return version.error();
  auto stock = kept_book<StockBook>(sql, org_id, *version, &Kept::stock, build_stock_book);
  if (!stock) return stock.error();
  auto costs = kept_book<CostBook>(sql, org_id, *version, &Kept::costs, load_cost_book);
  if (!costs) return costs.error();
  return KeptBooks{std::move(*stock), std::move(*costs)};
}

}  // namespace tovrel::stock
