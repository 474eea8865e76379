#pragma once
// The payment request's life as plain functions: no database, no HTTP.
//
//   0 pending review ─approve→ 1 reviewed ─pay→ 2 paid
//          └──reject──→ 3 ←──void──┘
//
// 2 and 3 are final. The payment method, the account and the remark change only while a request is
// still 0 or 1: after that the request is a record of what was done.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "date.h"

namespace tovrel::funds {

enum class PayStatus : int { pending_review = 0, reviewed = 1, paid = 2, rejected = 3 };

enum class PayAction { approve, reject, pay, void_request, change_method, edit_remark };

std::string action_label(PayAction a);           // in the service's language, for refusals
std::string status_label(std::int64_t status);   // "待审核" …; the raw number when unknown

// The status the action leaves the request in, or why it may not run on one in `status`.
Result<PayStatus> next_status(PayAction action, std::int64_t status);

// The one call that sends a request back rejects one pending review and voids one reviewed.
PayAction send_back_action(std::int64_t status);

inline constexpr std::size_t kMaxRemarkChars = 50;
// A review remark: at most 50 characters (not bytes), valid UTF-8.
Result<void> check_remark(std::string_view remark);

// The first millisecond of a local calendar day (or of the day `days_later` after it), so day
// filters compare with stored instants.
std::int64_t local_day_start_ms(const Date& day, int days_later = 0);

}  // namespace tovrel::funds
