#pragma once
// Converts amounts into one currency at a day's rate, asking the rate function once per currency
// and day, so a report over thousands of rows does not read the rates thousands of times. Every
// result is what rates::convert would give for the same amount and day.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "date.h"
#include "db/db.h"
#include "money.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

class DayConverter {
 public:
  DayConverter(db::Sql& sql, std::int64_t org_id, std::string target) : sql_(sql), org_id_(org_id), target_(std::move(target)) {}
  Result<Money> convert(Money amount, const std::string& currency, const Date& day);
  // Each bucket converted on its own, so a converted bucket is the same figure wherever it is shown.
  Result<BucketSums> convert(const BucketSums& sums, const std::string& currency, const Date& day);
  const std::string& target() const { return target_; }

 private:
  db::Sql& sql_;
  std::int64_t org_id_;
  std::string target_;
  std::map<std::pair<std::string, std::string>, std::pair<std::int64_t, std::int64_t>> rates_;  // from, to micros
};

}  // namespace tovrel::settlement
