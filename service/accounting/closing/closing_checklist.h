#pragma once
// What an accountant checks before closing a month, read in one call: the period's unposted
// vouchers, its settlements not yet in the books, the rates its foreign money needs, and the
// month-end vouchers (结转损益, revaluation, cost of goods) missing or unposted. Fund accounts
// against their subjects are the fund side's own check, which sits above the books. Closing
// itself still refuses only unposted vouchers; the rest is the accountant's to weigh.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/setup/period_rules.h"
#include "accounting/vouchers/voucher_rules.h"
#include "common/result.h"
#include "date.h"
#include "db/db.h"
#include "http/router.h"

namespace tovrel::accounting {

// Where a month-end voucher stands: posted, or booked but unposted, or needed and not generated
// (or generated before the books moved again), or with nothing to book.
enum class MonthEndState { posted, unposted, missing, not_needed, no_rate };
std::string_view month_end_state_name(MonthEndState state);

// needed: the books still hold something this kind would book (a balance to carry over or
// revalue, a cost not yet booked). existing: the status of the kind's voucher of the period.
MonthEndState month_end_state(bool needed, std::optional<VoucherStatus> existing);
bool is_failing(MonthEndState state);

struct ChecklistVoucher {
  std::int64_t voucher_id = 0;
  std::string label;
  VoucherStatus status = VoucherStatus::draft;
};

struct MonthEndCheck {
  std::string kind;  // kProfitAndLossKind, kRevaluationKind, kCostOfGoodsKind
  MonthEndState state = MonthEndState::missing;
  std::optional<ChecklistVoucher> voucher;
};

struct MissingRates {
  std::string currency;
  std::vector<Date> days;
};

struct ClosingChecklist {
  Period period;
  std::int64_t unposted_count = 0;
  std::vector<ChecklistVoucher> unposted;  // the first few, in number order
  std::string deposit_month;               // "2026-11": the settlement centre's month filter
  std::int64_t settlements_not_posted = 0;
  std::vector<MissingRates> missing_rates;
  std::vector<MonthEndCheck> month_end;
  // Items that fail. The funds comparison is the fund side's own call, not counted here.
  int failing() const;
};

Result<ClosingChecklist> read_closing_checklist(db::Db& db, std::int64_t org_id, std::int64_t period_id);

// "finance/accounting/closing/checklist?periodId=…"
void register_closing_checklist_routes(http::Router& router, db::Db& db);

}  // namespace tovrel::accounting
