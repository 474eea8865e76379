#pragma once
// 结转损益: every income and expense subject's balance at the period end moved to 本年利润 in one
// voucher pending review, so the subjects start the next period at zero and 本年利润 moves by the
// period's profit. Generating again replaces the unposted one.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "accounting/closing/month_end_vouchers.h"
#include "code/code_engine.h"
#include "common/result.h"
#include "db/db.h"
#include "http/router.h"

namespace tovrel::accounting {

inline constexpr std::string_view kProfitAndLossKind = "profit_and_loss";

struct ProfitAndLossTransfer {
  Money profit;  // credited to 本年利润 (a loss is negative)
  std::optional<MonthEndVoucher> voucher;  // none when every such subject is already at zero
  EarlierMonthEnd earlier;
};

// Refused while an unposted voucher of the period books on an income or expense subject: its lines
// would be left behind in the subject.
Result<ProfitAndLossTransfer> generate_profit_and_loss_transfer(db::Db& db, std::int64_t org_id, std::int64_t user_id,
                                                                const code::Actor& actor, std::int64_t period_id);

// What the vouchers carrying profit and loss to 本年利润 (posted ones with a line on 4103 and one on an
// income or expense subject) book in a period and in its year up to it, by subject code, each
// parent holding its subtree. The statements leave them out of a period's movements, so the
// income statement shows the period's profit whether or not it has been carried over yet.
struct CarriedSides {
  Money debit, credit, year_debit, year_credit;
};
Result<std::map<std::string, CarriedSides, std::less<>>> carried_over(db::Sql& sql, std::int64_t org_id,
                                                                       std::string_view period_code);

void register_profit_and_loss_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::accounting
