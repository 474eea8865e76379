#include "settlement/listing_costs.h"

#include "errors.h"
#include "i18n.h"

namespace tovrel::settlement {

std::string listing_key(std::int64_t shop_id, const std::string& marketplace, const std::string& msku) {
  return std::to_string(shop_id) + "\x1f" + marketplace + "\x1f" + msku;
}

Result<Listings> load_listings(db::Sql& sql, std::int64_t org_id) {
  auto book = stock::load_cost_book(sql, org_id);
  if (!book) return book.error();
  auto costs = std::make_shared<const stock::CostBook>(std::move(*book));
  Listings listings;
  auto listed = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        listings[listing_key(r.integer(0), r.text(1), r.text(2))] =
            Listed{r.text(3), r.text(4), r.text(5), r.text(6).empty() ? r.text(9) : r.text(6), r.text(7), r.optional_integer(8), r.text(10),
                   r.text(11).empty() ? r.text(12) : r.text(11), costs};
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

Result<Money> cost_of_goods(DayConverter& converter, const Listed* listing, std::int64_t units, const Date& day) {
  if (!listing || units == 0) return Money{};
  auto cost = unit_cost_on(*listing, day.to_string());
  if (!cost) return Money{};
  auto unit = converter.convert(Money{cost->cents}, cost->currency.empty() ? "CNY" : cost->currency, day);
  if (!unit) return unit.error();
  std::int64_t cents = 0;
  if (__builtin_mul_overflow(unit->cents, units, &cents) || cents > Money::kMaxCents || cents < -Money::kMaxCents)
    return invalid(tr("成本合计超出金额范围", "The cost of goods goes beyond the amount limit"));
  return Money{cents};
}

}  // namespace tovrel::settlement
