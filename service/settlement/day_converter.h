#pragma once
// Converts amounts into one currency at a day's rate, asking the rate function once per currency
// and day, so a report over thousands of rows does not read the rates thousands of times. Every
// result is what rates::convert would give for the same amount and day.
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "date.h"
#include "db/db.h"
#include "money.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

// Money left out for want of a rate, by currency: its first and last day and how many days.
struct MissingRate {
  std::string first_day, last_day;
  std::int64_t days = 0;
};
class Unconverted {
 public:
  void note(const std::string& currency, const std::string& day);
  bool empty() const { return days_.empty(); }
  // {"unconvertedCurrencies": ["MXN"], "unconverted": [{"currency", "firstDay", "lastDay", "days"}]}, to merge
  // into an answer.
  void put_into(nlohmann::json& answer) const;
  std::map<std::string, MissingRate> by_currency() const;

 private:
  std::map<std::string, std::set<std::string>> days_;
};

// A currency's rates as rates::RateRepository::rate_on finds them, read a stretch of days at a time:
// a page converting ninety days in three currencies asks the database a handful of times, not once
// per currency and day.
class DayRates {
 public:
  DayRates(db::Sql& sql, std::int64_t org_id) : sql_(sql), org_id_(org_id) {}
  // The rate in micros that counts on `day` for `code` (an upper-case currency code), nullopt when
  // there is none within the age a rate may have.
  Result<std::optional<std::int64_t>> on(const std::string& code, const Date& day);

 private:
  struct Kept {
    std::vector<std::pair<std::int64_t, std::int64_t>> read;           // stretches of days read, first and last
    std::map<std::int64_t, std::optional<std::int64_t>> rates;         // by day; nullopt: a row without a rate
  };
  db::Sql& sql_;
  std::int64_t org_id_;
  std::map<std::string, Kept> kept_;
};

class DayConverter {
 public:
  DayConverter(db::Sql& sql, std::int64_t org_id, std::string target)
      : sql_(sql), org_id_(org_id), target_(std::move(target)), day_rates_(sql, org_id) {}
  Result<Money> convert(Money amount, const std::string& currency, const Date& day);
  // Each bucket converted on its own, so a converted bucket is the same figure wherever it is shown.
  Result<BucketSums> convert(const BucketSums& sums, const std::string& currency, const Date& day);
  // The amount converted, or nullopt with its currency and day noted when either currency has no
  // rate for the day: a page leaves that money out and says so instead of failing as a whole.
  Result<std::optional<Money>> convert_or_note(Money amount, const std::string& currency, const Date& day, Unconverted& left_out);
  Result<std::optional<BucketSums>> convert_or_note(const BucketSums& sums, const std::string& currency, const Date& day,
                                                    Unconverted& left_out);
  const std::string& target() const { return target_; }

 private:
  db::Sql& sql_;
  std::int64_t org_id_;
  std::string target_;
  DayRates day_rates_;
  std::map<std::pair<std::string, std::string>, std::pair<std::int64_t, std::int64_t>> rates_;  // from, to micros
  std::map<std::pair<std::string, std::string>, std::string> missing_;  // the currency without a rate
};

}  // namespace tovrel::settlement
