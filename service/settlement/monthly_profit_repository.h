#pragma once
// The monthly profit report's figures, month by month in one currency: the settlements' buckets by
// the day their lines were posted or the day they were paid out, the payouts, the advertising
// Amazon invoiced, and what the company paid from its own accounts (the fund journal's expenses,
// which never pass through a marketplace). Scoped to one organisation.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "db/db.h"
#include "money.h"
#include "settlement/day_converter.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

enum class DateBasis { posted, deposit };

struct MonthlyProfitQuery {
  std::string currency;  // "CNY", "USD", or "market": each marketplace's own, which must then be one
  DateBasis basis = DateBasis::posted;
  std::string from_month, to_month;  // "YYYY-MM", from <= to
};

struct ProfitMonth {
  BucketSums sums;    // the settlements' lines per bucket
  Money received;     // payouts deposited in the month
  Money ad_invoiced;  // invoiced advertising over the month's days of each billing period
};

struct MonthlyProfit {
  std::string currency;                         // what every amount is in
  bool has_settlements = false;                 // any line, payout or invoice in the months asked
  std::vector<std::string> months;              // the months asked, oldest first
  std::map<std::string, ProfitMonth> figures;   // those months and the twelve before them
  std::vector<std::string> local_names;         // biggest total first
  std::map<std::string, std::map<std::string, Money>> local_fees;  // name → month → amount
  Unconverted unconverted;                      // money left out for want of a rate
};

Result<MonthlyProfit> read_monthly_profit(db::Sql& sql, std::int64_t org_id, const MonthlyProfitQuery& query);

}  // namespace tovrel::settlement
