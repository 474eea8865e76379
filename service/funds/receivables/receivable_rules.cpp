/*
 * Works out one receivable row's figures and status from a settlement's total and what was paid,
 * turns a stored status into the caller's language, and files outstanding days into one of four
 * aging buckets.
 */
#include "funds/receivables/receivable_rules.h"

#include "i18n.h"

namespace tovrel::funds {

ReceivableFigures receivable_figures(Money total, Money paid) {
  const Money receivable = total.cents > 0 ? total : Money{};
  const Money left = receivable - paid;
  const Money outstanding = left.cents > 0 ? left : Money{};
  // Settled is receivable minus outstanding, not the amount paid: total 100.00 with 120.00 paid
  // gives outstanding 0 and settled 100.00, so the over-payment adds nothing to the sums.
  ReceivableFigures f{receivable, outstanding, receivable - outstanding, kPaid};
  if (f.outstanding.cents == 0) return f;
  f.status = paid.cents == 0 ? kUnpaid : kPartlyPaid;
  return f;
}

std::string status_text(std::string_view status) {
  if (status == kUnpaid) return tr(kUnpaid, "Unpaid");
  if (status == kPartlyPaid) return tr(kPartlyPaid, "Partly paid");
  if (status == kPaid) return tr(kPaid, "Paid");
  return std::string(status);
}

std::string_view aging_bucket(std::int64_t days) {
  if (days <= 30) return kAgingBuckets[0];
  if (days <= 60) return kAgingBuckets[1];
  if (days <= 90) return kAgingBuckets[2];
  return kAgingBuckets[3];
}

}  // namespace tovrel::funds
