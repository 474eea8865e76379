/*
 * Builds each company's listings, keyed by store, marketplace and seller SKU, and answers what one
 * unit sold on a given day cost. company_cost_book keeps one stock cost book per company behind a
 * mutex, tagged with the figures' inputs version, and load_listings gives every listing that same
 * book. unit_cost_on takes the book's cost first and the product's cost second. SoldWithoutCost
 * adds up, per listing, the units sold on days with neither cost. cost_of_goods converts the unit
 * cost and multiplies it by the units, with an overflow check.
 */
#include "settlement/listing_costs.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <utility>

#include "errors.h"
#include "i18n.h"
#include "settlement/day_figures.h"

namespace tovrel::settlement {

// Joins the three parts with one separator byte into a map key. load_listings, find_listing and
// SoldWithoutCost all build their keys here, so the keys match.
std::string listing_key(std::int64_t shop_id, const std::string& marketplace, const std::string& msku) {
  return std::to_string(shop_id) + "\x1f" + marketplace + "\x1f" + msku;
}

// Building the cost book reads every stock movement and the settlements' sales: seconds on a large
// book, and pages load listings on every call. So each company's book is kept for as long as nothing
// it is built from changes, which the figures' own inputs version names.
Result<std::shared_ptr<const stock::CostBook>> company_cost_book(db::Sql& sql, std::int64_t org_id) {
  // The version is read on every call, outside the lock, so any change in the inputs leads to a
  // rebuild.
  auto version = figures_inputs_version(sql, org_id);
  if (!version) return version.error();
  static std::mutex guard;
  static std::unordered_map<std::int64_t, std::pair<std::string, std::shared_ptr<const stock::CostBook>>> kept;
  {
    std::lock_guard lock(guard);
    // A hit needs the kept version to equal the current one. The lock is released during the slow
    // build, so two callers may both build, and the book stored last is the one kept.
    if (auto it = kept.find(org_id); it != kept.end() && it->second.first == *version) return it->second.second;
  }
  auto book = stock::load_cost_book(sql, org_id);
  if (!book) return book.error();
  auto shared = std::make_shared<const stock::CostBook>(std::move(*book));
  std::lock_guard lock(guard);
  // Replaces any older book of the company. Callers that still hold the old shared_ptr keep that
  // book alive.
  kept[org_id] = {*version, shared};
  return shared;
}

Result<Listings> load_listings(db::Sql& sql, std::int64_t org_id) {
  auto costs = company_cost_book(sql, org_id);
  if (!costs) return costs.error();
  Listings listings;
  auto listed = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        // The listing's own category and brand win, and the product's are used when those are
        // empty. The LEFT JOIN and COALESCE turn a missing product into "" and a null unit cost. A
        // later row with the same key overwrites an earlier one.
        listings[listing_key(r.integer(0), r.text(1), r.text(2))] =
            Listed{r.text(3), r.text(4), r.text(5), r.text(6).empty() ? r.text(9) : r.text(6), r.text(7), r.optional_integer(8), r.text(10),
                   r.text(11).empty() ? r.text(12) : r.text(11), *costs};
        return {};
      },
      "SELECT l.shop_id, l.marketplace_code, l.platform_sku, l.local_sku, l.asin, l.parent_asin, l.category, l.owner_name,"
      " p.unit_cost_cents, COALESCE(p.category, ''), COALESCE(p.currency_code, ''), l.brand,"
      " COALESCE(p.brand, '') FROM listings l"
      " LEFT JOIN products p ON p.org_id = l.org_id AND p.sku = l.local_sku WHERE l.org_id = ?",
      org_id);
  if (!listed) return listed.error();
  return listings;
}

const Listed* find_listing(const Listings& listings, std::int64_t shop_id, const std::string& marketplace, const std::string& msku) {
  auto it = listings.find(listing_key(shop_id, marketplace, msku));
  return it == listings.end() ? nullptr : &it->second;
}

std::optional<CostOnDay> unit_cost_on(const Listed& listing, const std::string& day) {
  if (listing.costs)
    if (auto cost = listing.costs->unit_cost(listing.local_sku, day)) return CostOnDay{*cost, "CNY"};
  if (!listing.unit_cost) return std::nullopt;
  return CostOnDay{*listing.unit_cost, listing.cost_currency};
}

bool has_cost_on(const Listed* listing, const std::string& day) { return listing && unit_cost_on(*listing, day); }

namespace {
std::string upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return text;
}
}  // namespace

bool money_left_out(const DayFigure& figure, const std::string& target) {
  if (figure.missing_currency.empty()) return false;
  const std::string own = upper(figure.currency);
  // Only the figure's own currency is uppercased. For example, currency "usd", target "CNY" and
  // missing "USD" gives true, while missing "EUR" gives false. When own equals target, the answer
  // is always false.
  return own != target && (figure.missing_currency == own || figure.missing_currency == target);
}

void SoldWithoutCost::add(const DayFigure& figure, const std::string& target) {
  // Skips lines with no seller SKU, days with no units, and days whose money was left out.
  if (figure.msku.empty() || figure.figures.units == 0 || money_left_out(figure, target)) return;
  if (has_cost_on(find_listing(listings_, figure.shop_id, figure.marketplace, figure.msku), figure.day)) return;
  // marks and count only take totals above zero, so units that add up to zero or less across days
  // leave a listing unmarked.
  units_[listing_key(figure.shop_id, figure.marketplace, figure.msku)] += figure.figures.units;
}

bool SoldWithoutCost::marks(std::int64_t shop_id, const std::string& marketplace, const std::string& msku) const {
  auto it = units_.find(listing_key(shop_id, marketplace, msku));
  return it != units_.end() && it->second > 0;
}

std::size_t SoldWithoutCost::count() const {
  return static_cast<std::size_t>(std::count_if(units_.begin(), units_.end(), [](const auto& u) { return u.second > 0; }));
}

Result<Money> cost_of_goods(DayConverter& converter, const Listed* listing, std::int64_t units, const Date& day) {
  // No listing, zero units or no unit cost gives zero, not an error.
  if (!listing || units == 0) return Money{};
  auto cost = unit_cost_on(*listing, day.to_string());
  if (!cost) return Money{};
  auto unit = converter.convert(Money{cost->cents}, cost->currency.empty() ? "CNY" : cost->currency, day);
  if (!unit) return unit.error();
  std::int64_t cents = 0;
  // Example: 1,250 cents per unit times 3 units is 3,750. A product that overflows int64 or goes
  // past kMaxCents in either sign is refused instead of wrapping.
  if (__builtin_mul_overflow(unit->cents, units, &cents) || cents > Money::kMaxCents || cents < -Money::kMaxCents)
    return invalid(tr("成本合计超出金额范围", "The cost of goods goes beyond the amount limit"));
  return Money{cents};
}

}  // namespace tovrel::settlement
