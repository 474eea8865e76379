/*
 * Shared steps of the month-end generators, meant to run in this order inside one transaction.
 * lock_open_period locks and checks the period, and drop_unposted_month_end_voucher clears away
 * the kind's earlier unposted voucher. write_month_end_voucher checks and inserts the new lines
 * and records them in month_end_vouchers; put_month_end_voucher adds the common answer fields. The
 * table is keyed by org, period and kind, which is why generating again replaces rather than adds.
 */
#include "accounting/closing/month_end_vouchers.h"

#include <map>

#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/vouchers/voucher_numbering.h"
#include "accounting/vouchers/voucher_repository.h"
#include "clock.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::accounting {

Result<Period> lock_open_period(db::Sql& tx, std::int64_t org_id, std::int64_t period_id) {
  // The exclusive row lock lasts until the caller's transaction ends, so numbering and closing of
  // this period wait for it.
  auto period = PeriodRepository(tx).lock(org_id, period_id, db::RowLock::exclusive);
  if (!period) return period.error();
  if (!*period) return not_found(tr("会计期间不存在", "Accounting period not found"));
  if (auto open = check_accepts_changes(**period); !open) return open.error();
  return **period;
}

Result<EarlierMonthEnd> drop_unposted_month_end_voucher(db::Sql& tx, std::int64_t org_id, const Period& period,
                                                        std::string_view kind) {
  using Kept = EarlierMonthEnd;
  // Only the recorded voucher of this kind is looked at. Vouchers made by hand are never touched
  // here.
  auto row = tx.query_one("SELECT voucher_id FROM month_end_vouchers WHERE org_id = ? AND period_id = ? AND kind = ?", org_id,
                          period.id, kind);
  if (!row) return row.error();
  if (!*row) return Kept{};
  VoucherRepository vouchers(tx);
  // The header is locked so its status cannot change between the checks below and the removal.
  auto held = vouchers.lock_headers(org_id, {(*row)->integer(0)});
  if (!held) return held.error();
  // The recorded id no longer exists, so this is reported as no earlier voucher. The mapping row
  // stays and is overwritten by the next write.
  if (held->empty()) return Kept{};  // deleted by hand since
  const auto& h = held->front();
  const std::string label = voucher_label(h.word, h.number);
  // Reviewed is tested before the editable check and always refuses.
  if (h.status == VoucherStatus::reviewed)
    return conflict(tr("凭证 ", "Voucher ") + label +
                    tr(" 已审核，请先取消审核再重新生成", " is reviewed; un-review it before generating it again"));
  // A posted voucher is reported under posted and kept. Any other non-editable status is left
  // alone and reported as nothing earlier.
  if (!is_editable(h.status)) return h.status == VoucherStatus::posted ? Kept{label, std::nullopt} : Kept{};
  // The removal is part of the caller's transaction, so a failure later in generation rolls it
  // back.
  if (auto removed = vouchers.remove(org_id, h.id); !removed) return removed.error();
  return Kept{std::nullopt, label};
}

Result<std::optional<MonthEndVoucher>> write_month_end_voucher(db::Sql& tx, std::int64_t org_id, std::int64_t user_id,
                                                               const code::Actor& actor, const Period& period,
                                                               const MonthEndRequest& request,
                                                               const std::vector<EntryLine>& lines) {
  // No lines means no voucher and no month_end_vouchers row.
  if (lines.empty()) return std::optional<MonthEndVoucher>{};
  std::vector<std::int64_t> ids;
  // Lines without a subject id are skipped here and left to check_complete.
  for (const auto& line : lines)
    if (line.subject_id) ids.push_back(*line.subject_id);
  auto found = SubjectRepository(tx).find_many(org_id, ids);
  if (!found) return found.error();
  std::map<std::int64_t, Subject> subjects;
  for (auto& s : *found) subjects.emplace(s.id, std::move(s));
  if (auto complete = check_complete(lines, subjects); !complete) return complete.error();
  VoucherRepository vouchers(tx);
  auto currencies = vouchers.subject_currencies(org_id);
  if (!currencies) return currencies.error();
  if (auto foreign = check_foreign_lines(lines, *currencies, true); !foreign) return foreign.error();

  // The voucher is numbered in request.word's sequence as of the period's last day, which is also
  // its date.
  auto number = next_voucher_number(tx, org_id, actor, period, request.word, period.end);
  if (!number) return number.error();
  auto preparer = vouchers.user_name(org_id, user_id);
  if (!preparer) return preparer.error();
  VoucherHeader h;
  h.period_id = period.id;
  h.word = request.word;
  h.number = *number;
  h.date = period.end;
  h.status = VoucherStatus::pending;
  h.original_doc_no = request.original_doc_no;
  h.remark = request.remark;
  h.preparer_name = *preparer;
  auto made = vouchers.insert(org_id, h, user_id, lines, now_ms());
  if (!made) return made.error();
  // The upsert points the kind at the new voucher whether or not an earlier row existed.
  auto kept = tx.execute(
      "INSERT INTO month_end_vouchers (org_id, period_id, kind, voucher_id) VALUES (?, ?, ?, ?)"
      " ON CONFLICT (org_id, period_id, kind) DO UPDATE SET voucher_id = excluded.voucher_id",
      org_id, period.id, request.kind, *made);
  if (!kept) return kept.error();
  return std::optional<MonthEndVoucher>{MonthEndVoucher{*made, voucher_label(h.word, h.number)}};
}

void put_month_end_voucher(nlohmann::json& out, const std::optional<MonthEndVoucher>& voucher, const EarlierMonthEnd& earlier) {
  // Each field is written explicitly as null when absent, so the answer always carries all three
  // keys.
  out["voucherId"] = voucher ? nlohmann::json(std::to_string(voucher->voucher_id)) : nlohmann::json(nullptr);
  out["voucherLabel"] = voucher ? nlohmann::json(voucher->label) : nlohmann::json(nullptr);
  out["replacedLabel"] = earlier.replaced ? nlohmann::json(*earlier.replaced) : nlohmann::json(nullptr);
}

Result<std::int64_t> exchange_gain_loss_subject(db::Sql& sql, std::int64_t org_id) {
  // Only enabled leaves qualify. 660302 is preferred; otherwise the lowest code named 汇兑损益 is
  // used. For a chart holding both 660302 and 660399 named 汇兑损益, 660302 is chosen.
  auto row = sql.query_one(
      "SELECT id FROM accounting_subjects WHERE org_id = ? AND is_leaf = 1 AND status = 1"
      " AND (subject_code = '660302' OR subject_name = '汇兑损益') ORDER BY CASE WHEN subject_code = '660302' THEN 0 ELSE 1 END,"
      " subject_code LIMIT 1",
      org_id);
  if (!row) return row.error();
  if (!*row)
    return conflict(tr("科目表中没有启用的 汇兑损益 科目（660302 财务费用—汇兑损益），请先建立",
                       "The chart has no enabled exchange gain/loss subject (660302 财务费用—汇兑损益); add it first"));
  return (*row)->integer(0);
}

}  // namespace tovrel::accounting
