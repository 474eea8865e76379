#pragma once
// What a seller SKU of a store's marketplace is (its listing and the local SKU's unit cost) and the
// cost of the goods sold under it. The settlement summary and the business dashboard both count
// cost of goods through here, so their profits agree for the same days.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "date.h"
#include "db/db.h"
#include "money.h"
#include "settlement/day_converter.h"
#include "stock/cost_book.h"

namespace tovrel::settlement {

struct Listed {
  std::string local_sku, asin, parent_asin, category, owner;
  std::optional<std::int64_t> unit_cost;  // cents of cost_currency; none when the product has no cost
  std::string cost_currency;
  std::string brand;  // the listing's own, else the local SKU's product's; "" when neither names one
  std::shared_ptr<const stock::CostBook> costs;  // the company's, shared by all its listings
};

struct CostOnDay {
  std::int64_t cents = 0;
  std::string currency;  // "" is yuan
};
// What one unit sold on `day` cost: the stock costing's when the local SKU has stock records or cost
// adjustments in force by then, else the product's own unit cost; none when neither has one.
std::optional<CostOnDay> unit_cost_on(const Listed& listing, const std::string& day);

using Listings = std::unordered_map<std::string, Listed>;  // by listing_key

// Whether a unit sold on `day` counts a cost in the cost of goods: false without a listing.
bool has_cost_on(const Listed* listing, const std::string& day);

struct DayFigure;

// The listings sold without a cost over a range, as the profit report marks them and the dashboard
// counts them: those whose units sold on days without a cost add up to more than zero. Days whose
// money was left out for want of a rate add nothing, as they add no money to the same pages.
class SoldWithoutCost {
 public:
  explicit SoldWithoutCost(const Listings& listings) : listings_(listings) {}
  // One day figure as read in `target`'s figures; a store's own lines (no seller SKU) never count.
  void add(const DayFigure& figure, const std::string& target);
  bool marks(std::int64_t shop_id, const std::string& marketplace, const std::string& msku) const;
  std::size_t count() const;

 private:
  const Listings& listings_;
  std::unordered_map<std::string, std::int64_t> units_;  // by listing_key: units sold on days without a cost
};

// A day figure holds no money when its own currency or the shown one lacks the day's rate; a
// missing rate for the product's cost only leaves out the cost.
bool money_left_out(const DayFigure& figure, const std::string& target);

// The company's stock cost book as the listings carry it, kept while nothing it is built from changes.
Result<std::shared_ptr<const stock::CostBook>> company_cost_book(db::Sql& sql, std::int64_t org_id);

std::string listing_key(std::int64_t shop_id, const std::string& marketplace, const std::string& msku);
Result<Listings> load_listings(db::Sql& sql, std::int64_t org_id);
// The listing of a store's marketplace seller SKU, nullptr when there is none.
const Listed* find_listing(const Listings& listings, std::int64_t shop_id, const std::string& marketplace, const std::string& msku);

// units × the unit cost converted into the converter's currency at the day's rate (a cost without
// a currency is in yuan); 0 when the SKU has no listing or no unit cost. Refused beyond Money's range.
Result<Money> cost_of_goods(DayConverter& converter, const Listed* listing, std::int64_t units, const Date& day);

}  // namespace tovrel::settlement
