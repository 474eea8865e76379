/*
 * Decides whether a single line may change, checking the voucher's status, then its period, then
 * the shape and totals of the lines as they would be afterwards. A draft then needs only known
 * subjects. A voucher pending review must still pass check_complete, and its failure is returned
 * as a conflict naming the voucher.
 */
#include "accounting/vouchers/entry_rules.h"

#include "errors.h"
#include "i18n.h"

namespace tovrel::accounting {

Result<void> check_entry_change(std::string_view word, int number, VoucherStatus status,
                                const std::optional<Period>& period, std::span<const EntryLine> lines_after,
                                const std::map<std::int64_t, Subject>& subjects) {
  if (auto ok = check_can_change(word, number, status, VoucherChange::update); !ok) return ok;
  if (period)
    if (auto open = check_accepts_changes(*period); !open) return open;
  if (auto shapes = check_line_shapes(lines_after); !shapes) return shapes;
  // Only whether the totals can be formed matters here; their failure is returned and their values
  // are not used.
  if (auto sums = totals(lines_after); !sums) return sums.error();
  if (status == VoucherStatus::draft) return check_subjects_known(lines_after, subjects);
  // The completeness message is wrapped with the voucher's label, and its kind changes from
  // whatever check_complete returned to a conflict.
  if (auto complete = check_complete(lines_after, subjects); !complete)
    return conflict(
                      tr("凭证 ", "Voucher ") + voucher_label(word, number) +
                          tr(" 待审核，改动后必须仍是完整且平衡的凭证：", " is pending review and must stay complete and balanced: ") +
                          complete.error().message);
  return {};
}

}  // namespace tovrel::accounting
