#pragma once
// The vouchers month end generates (revaluation, cost of goods): one per kind and period, handed
// in for review. Generating again replaces the earlier one while it is unposted, so a month never
// holds two revaluations; one already posted stays, and the new one books only what is left.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "accounting/setup/period_rules.h"
#include "accounting/vouchers/voucher_rules.h"
#include "code/code_engine.h"
#include "common/result.h"
#include "db/db.h"

namespace tovrel::accounting {

struct MonthEndVoucher {
  std::int64_t voucher_id = 0;
  std::string label;  // "记-012"
};

// What generating again found of the kind's earlier voucher: the label of one that stays because
// it is posted, and the label of an unposted one it removed to make way for the new one.
struct EarlierMonthEnd {
  std::optional<std::string> posted, replaced;
};

struct MonthEndRequest {
  std::string kind;  // "revaluation", "cost_of_goods"
  std::string word = "记";
  std::string original_doc_no, remark;
};

// The period a month-end voucher is generated into, locked exclusively (the voucher is numbered from
// the period's highest number, and closing waits); refused when it is missing or closed.
Result<Period> lock_open_period(db::Sql& tx, std::int64_t org_id, std::int64_t period_id);

// Removes the kind's unposted voucher of the period (a reviewed one is refused: un-review it
// first). Run inside the caller's transaction with the period locked exclusively.
Result<EarlierMonthEnd> drop_unposted_month_end_voucher(db::Sql& tx, std::int64_t org_id, const Period& period,
                                                                   std::string_view kind);

// Writes lines as the kind's voucher of the period, dated its last day and pending review, after
// the same checks a voucher handed in by hand passes. No lines: nothing is written (nullopt).
Result<std::optional<MonthEndVoucher>> write_month_end_voucher(db::Sql& tx, std::int64_t org_id, std::int64_t user_id,
                                                               const code::Actor& actor, const Period& period,
                                                               const MonthEndRequest& request,
                                                               const std::vector<EntryLine>& lines);

// The voucher fields every generator answers with: "voucherId" and "voucherLabel" (null when nothing
// was booked) and "replacedLabel", the unposted voucher generating again removed (null when none).
void put_month_end_voucher(nlohmann::json& out, const std::optional<MonthEndVoucher>& voucher, const EarlierMonthEnd& earlier);

// The subject exchange differences go to: 660302 财务费用—汇兑损益, else the enabled leaf named
// 汇兑损益; refused when the chart has neither.
Result<std::int64_t> exchange_gain_loss_subject(db::Sql& sql, std::int64_t org_id);

}  // namespace tovrel::accounting
