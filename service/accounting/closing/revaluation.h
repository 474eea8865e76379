#pragma once
// Period-end revaluation (期末调汇) of an organisation's foreign-currency subjects: their posted
// balances up to the period end, valued at the period-end rate, the differences booked against
// exchange gains and losses in one voucher pending review.
#include <cstdint>
#include <optional>
#include <vector>

#include "accounting/closing/month_end_vouchers.h"
#include "accounting/closing/revaluation_rules.h"
#include "code/code_engine.h"
#include "common/result.h"
#include "db/db.h"
#include "http/router.h"

namespace tovrel::accounting {

inline constexpr std::string_view kRevaluationKind = "revaluation";

struct RevaluationResult {
  std::vector<Revaluation> subjects;
  std::optional<MonthEndVoucher> voucher;  // none when no balance changed value
  EarlierMonthEnd earlier;
};

// Every foreign-currency subject's posted balance up to the day, in its currency and as booked.
Result<std::vector<ForeignBalance>> foreign_balances(db::Sql& sql, std::int64_t org_id, Date end);

// Refused while an unposted voucher of the period (or earlier) still books on such a subject: its
// lines would be missing from the balance revalued.
Result<RevaluationResult> generate_revaluation(db::Db& db, std::int64_t org_id, std::int64_t user_id,
                                               const code::Actor& actor, std::int64_t period_id);

void register_revaluation_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::accounting
