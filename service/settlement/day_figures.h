#pragma once
// The settlement day sums converted once into a currency a page asks for (settlement_day_figures):
// each day's sums of a store's marketplace seller SKU at that day's rate, with its cost of goods.
// Every page that shows settlement figures in a currency sums these stored cents, so the same
// figure over the same days and scope is the same number on every page.
//
// Money on a day without a rate is never converted 1:1 and never takes a page down: its row keeps
// 0 and names the currency, and a page lists what it left out (`unconverted`).
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "db/db.h"
#include "settlement/day_converter.h"
#include "settlement/figures.h"

namespace tovrel::settlement {

struct DayFigure {
  std::string day, currency;
  std::int64_t shop_id = 0;
  std::string marketplace, msku;
  SettlementFigures figures;     // converted; cost_of_goods positive
  std::string missing_currency;  // '' when every amount of the row converted
};

// Brings the target currency's day figures in line with today's settlements, rates, listings and
// products. A read with nothing changed since the last one costs one small query; after a change
// every row is worked out again in memory and only rows whose figures differ are written.
Result<void> ensure_day_figures(db::Db& db, std::int64_t org_id, const std::string& target);

// Names everything the figures are worked out from (settlements, rates, listings, products' costs,
// the stock costing): equal names, equal inputs.
Result<std::string> figures_inputs_version(db::Sql& sql, std::int64_t org_id);

// The rows of days from <= day < end (both "YYYY-MM-DD"; end "" for no end), as last ensured.
Result<void> each_day_figure(db::Sql& sql, std::int64_t org_id, const std::string& target, const std::string& from,
                             const std::string& end, const std::function<Result<void>(const DayFigure&)>& visit);

// Notes the currencies and days whose money the rows of from <= day < end left out.
Result<void> note_unconverted(db::Sql& sql, std::int64_t org_id, const std::string& target, const std::string& from,
                              const std::string& end, Unconverted& left_out);

// Invoiced advertising by day over from..to (included), in the currency `convert` gives: each invoice
// profit counts (one Amazon did not deduct in a settlement) converted once at its charge day's rate
// and spread evenly over its billing period. An invoice without a rate is left out and noted.
// `convert` answers nullopt for money it left out (and notes it itself).
using ConvertOrNote = std::function<Result<std::optional<Money>>(Money amount, const std::string& currency, const Date& day)>;
Result<std::map<std::string, Money>> invoiced_advertising(db::Sql& sql, std::int64_t org_id, const ConvertOrNote& convert,
                                                          const Date& from, const Date& to);

// What a day-figure row should hold, worked out from the day sums: the pure step both the build and
// a check of the stored rows use. `rate` answers a currency's rate in CNY micros on a day, nullopt
// when there is none.
struct DaySum {
  std::string day, currency;
  std::int64_t shop_id = 0;
  std::string marketplace, msku;
  std::int64_t orders = 0, units = 0;
  BucketSums sums;
};
struct UnitCost {
  std::int64_t cents = 0;
  std::string currency;  // "" is yuan
};
using RateOf = std::function<Result<std::optional<std::int64_t>>(const std::string& currency, const std::string& day)>;
Result<DayFigure> convert_day_sum(const DaySum& sum, const std::optional<UnitCost>& cost, const std::string& target,
                                  const RateOf& rate);

}  // namespace tovrel::settlement
