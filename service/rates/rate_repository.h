#pragma once
// Exchange rates in the database, scoped to one organisation, and the one conversion every area
// uses. Other areas include only this header and link tovrel_rates.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "date.h"
#include "db/db.h"
#include "money.h"
#include "rates/rate_rules.h"

namespace tovrel::rates {

// One currency's rates on one day.
struct DayRate {
  std::int64_t id = 0;
  std::string currency;
  Date day;
  std::optional<Rate> official, own;
  std::optional<std::int64_t> official_at, own_at;
  // The rate that counts: the company's own where it set one, else the official one.
  Rate effective() const { return own ? *own : *official; }
};

// The rate a conversion used: the currency's, from which day, and whether it was the company's own.
struct RateUsed {
  std::string currency;
  Rate rate;
  Date day;
  bool own = false;
};

struct Conversion {
  Money amount;            // in the target currency
  RateUsed from, to;       // CNY's own "rate" is 1 on the day asked
};

class RateRepository {
 public:
  explicit RateRepository(db::Sql& sql) : sql_(sql) {}

  // Every currency's rates on exactly that day, by currency code.
  Result<std::vector<DayRate>> of_day(std::int64_t org_id, const Date& day);
  // A currency's rates over a span of days, oldest first (the history).
  Result<std::vector<DayRate>> history(std::int64_t org_id, std::string_view currency, const Date& from, const Date& to);
  // The rate of the day, else of the latest earlier day at most kMaxRateAgeDays before; nullopt
  // when there is none. CNY is always 1.
  Result<std::optional<RateUsed>> rate_on(std::int64_t org_id, std::string_view currency, const Date& day);
  // Sets the company's own rate for a currency and day, or removes it (nullopt). A day left with
  // neither rate loses its row.
  Result<void> set_own(std::int64_t org_id, std::string_view currency, const Date& day, std::optional<Rate> own,
                       std::int64_t user_id, std::int64_t now_ms);

 private:
  db::Sql& sql_;
};

// Inserts or replaces the official rate of a currency on a day (day "YYYY-MM-DD") inside the
// caller's transaction, leaving the company's own rate of that day as it was. Returns the row id.
// CNY, a malformed currency or day is refused.
Result<std::int64_t> upsert_official_rate(db::Sql& sql, std::int64_t org_id, std::string_view currency, std::string_view day,
                                          const Rate& rate);

// amount in `from` as `to` on `day`, at each currency's rate of that day (else the latest earlier
// day within kMaxRateAgeDays), the company's own rate winning over the official one; rounded once
// to the cent, halves away from zero. A currency without a rate is refused (code "conflict") with
// the currency and the day named; it is never taken as 1:1.
Result<Money> convert(db::Sql& sql, std::int64_t org_id, Money amount, std::string_view from, std::string_view to,
                      const Date& day);
// The same, with the rates it used, for callers that record them beside the result.
Result<Conversion> convert_detailed(db::Sql& sql, std::int64_t org_id, Money amount, std::string_view from,
                                    std::string_view to, const Date& day);

}  // namespace tovrel::rates
