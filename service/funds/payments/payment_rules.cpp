/*
 * Gives each payment action and status its label in the service's language, decides the status an
 * action leaves a request in, checks review remarks and turns a local calendar day into a
 * millisecond instant. next_status is the single gate for every state change: it either returns
 * the next PayStatus or a conflict whose text is built from status_label and action_label, so
 * callers need no state table of their own.
 */
#include "funds/payments/payment_rules.h"

#include <ctime>

#include "errors.h"
#include "i18n.h"

namespace tovrel::funds {

std::string action_label(PayAction a) {
  switch (a) {
    case PayAction::approve: return tr("审核通过", "approved");
    case PayAction::reject: return tr("审核驳回", "rejected");
    case PayAction::pay: return tr("付款", "paid");
    case PayAction::void_request: return tr("作废", "voided");
    case PayAction::change_method: return tr("修改付款方式", "given another payment method");
    case PayAction::edit_remark: return tr("修改备注", "given another remark");
  }
  // Reached only for a PayAction value outside the listed enumerators, which then gets an empty
  // label.
  return "";
}

std::string status_label(std::int64_t status) {
  switch (status) {
    case 0: return std::string(tr("待审核", "pending review"));
    case 1: return std::string(tr("已审核待付款", "reviewed, pending payment"));
    case 2: return std::string(tr("已完成", "completed"));
    case 3: return std::string(tr("已驳回", "rejected"));
  }
  // Any other number, for example 7, comes back as the text "7".
  return std::to_string(status);
}

Result<PayStatus> next_status(PayAction action, std::int64_t status) {
  std::optional<PayStatus> next;
  switch (action) {
    case PayAction::approve:
      if (status == 0) next = PayStatus::reviewed;
      break;
    case PayAction::reject:
      if (status == 0) next = PayStatus::rejected;
      break;
    case PayAction::pay:
      if (status == 1) next = PayStatus::paid;
      break;
    case PayAction::void_request:
      if (status == 1) next = PayStatus::rejected;
      break;
    case PayAction::change_method:
    case PayAction::edit_remark:
      // Changing the method or the remark keeps the status as it is, so the returned status equals
      // the one passed in.
      if (status == 0 || status == 1) next = static_cast<PayStatus>(status);
      break;
  }
  if (next) return *next;
  // For example, pay on a request in 0 is refused with a conflict reading "status is pending
  // review, it cannot be paid".
  return conflict(tr("状态为“", "status is ") + status_label(status) + tr("”，不能", ", it cannot be ") +
                  action_label(action));
}

PayAction send_back_action(std::int64_t status) { return status == 1 ? PayAction::void_request : PayAction::reject; }

Result<void> check_remark(std::string_view remark) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < remark.size();) {
    const auto c = static_cast<unsigned char>(remark[i]);
    // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3,
    // 11110xxx is 4; a continuation byte or 11111xxx in lead position gives 0 and is refused.
    const std::size_t len = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is refused, as well as a bad lead byte.
    if (len == 0 || i + len > remark.size()) return invalid(tr("备注不是有效的文本", "The remark is not valid text"));
    // Each following byte must be a continuation byte of the form 10xxxxxx.
    for (std::size_t k = 1; k < len; ++k)
      if ((static_cast<unsigned char>(remark[i + k]) & 0xC0) != 0x80) return invalid(tr("备注不是有效的文本", "The remark is not valid text"));
    i += len;
    ++chars;
  }
  // Code points are counted, not bytes: 50 Chinese characters take 150 bytes and still pass, and a
  // 51st fails.
  if (chars > kMaxRemarkChars)
    return invalid(tr("备注最多 50 个字符", "The remark can have at most 50 characters"));
  return {};
}

std::int64_t local_day_start_ms(const Date& day, int days_later) {
  std::tm tm{};
  tm.tm_year = day.year - 1900;
  tm.tm_mon = day.month - 1;
  // For example, 31 January with days_later 1 gives tm_mday 32, which mktime turns into 1
  // February.
  tm.tm_mday = day.day + days_later;  // mktime carries into the next month
  // -1 lets mktime decide whether daylight saving is in force on that day.
  tm.tm_isdst = -1;
  // mktime gives seconds since the epoch, so the result is scaled to milliseconds.
  return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

}  // namespace tovrel::funds
