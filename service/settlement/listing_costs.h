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
