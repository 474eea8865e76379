/*
 * Compares one 1688 bill order with the purchase orders that carry its number and returns each
 * disagreement as a sentence in the caller's language, in this order: no purchase order, then paid
 * amount, then refund, then paid on 1688 while a purchase order is unpaid.
 */
#include "recon/recon_rules.h"

#include "i18n.h"
#include "money.h"
#include "money_text.h"

namespace tovrel::recon {

namespace {
std::string yuan(std::int64_t cents) { return grouped(Money{cents}); }
// Absolute difference: gap(10000, 9998) is 2, which is over the one-cent allowance below.
std::int64_t gap(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }
}  // namespace

std::vector<std::string> mismatch_reasons(const BillOrder& bill, const OwnSide& own) {
  std::vector<std::string> out;
  // Without any purchase order the amount checks are skipped, so this reason is the only one
  // returned.
  if (own.orders == 0) {
    out.push_back(tr("没有对应的采购单", "No purchase order carries this order number"));
    return out;
  }
  // A cent either way is the rounding of a split payment, not a fault.
  if (gap(bill.paid_cents, own.paid_cents) > 1)
    out.push_back(tr("付款金额不一致：1688 " + yuan(bill.paid_cents) + "，采购单 " + yuan(own.paid_cents),
                     "Paid amounts differ: 1688 " + yuan(bill.paid_cents) + ", purchase orders " + yuan(own.paid_cents)));
  if (gap(bill.refund_cents, own.refund_cents) > 1)
    out.push_back(tr("退款金额与负数付款不一致：1688 " + yuan(bill.refund_cents) + "，采购单 " + yuan(own.refund_cents),
                     "Refund differs from negative payments: 1688 " + yuan(bill.refund_cents) + ", purchase orders " +
                         yuan(own.refund_cents)));
  // This runs even when the amounts agree: two orders whose payments sum to the bill's figure
  // still flag the one marked unpaid.
  if (bill.paid_cents > 0 && own.unpaid_orders > 0)
    out.push_back(tr("1688 已付款，采购单未付款", "Paid on 1688 but unpaid in the purchase order"));
  return out;
}

}  // namespace tovrel::recon
