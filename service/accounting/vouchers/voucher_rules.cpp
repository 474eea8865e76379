/*
 * Rules for vouchers that touch no database: status codes and names, voucher words and numbers,
 * which status changes and edits are allowed, checks on entry lines, reversal lines, and a
 * subject's subtree in the chart. Each line check stops at the first bad line and returns an
 * "invalid" error naming it through line_name, counted from 1. check_complete runs
 * check_line_shapes first and check_balanced last, so a complete voucher passes every amount rule
 * in one call. Reversal helpers pair up: check_can_reverse gates, reversal_reference builds the
 * prefix, and reversal_lines uses that prefix to build the opposite lines.
 */
#include "accounting/vouchers/voucher_rules.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <set>

#include "errors.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {
std::string line_name(std::size_t index) {
  return tr("第 ", "Line ") + std::to_string(index + 1) + tr(" 行", "");
}
Error invalid(std::string message) { return make_error("invalid", std::move(message)); }
}  // namespace

std::optional<VoucherStatus> voucher_status_from(std::int64_t code) {
  // Only codes 0 to 4 give a status; a stored 7 or -1 gives nothing instead of a cast to a value
  // outside the enum.
  if (code < 0 || code > 4) return std::nullopt;
  return static_cast<VoucherStatus>(code);
}

std::string status_name(VoucherStatus status) {
  switch (status) {
    case VoucherStatus::draft: return tr("草稿", "Draft");
    case VoucherStatus::pending: return tr("待审核", "Pending review");
    case VoucherStatus::reviewed: return tr("已审核", "Reviewed");
    case VoucherStatus::posted: return tr("已过账", "Posted");
    case VoucherStatus::voided: return tr("已作废", "Voided");
  }
  return tr("未知状态", "Unknown status");
}

bool is_voucher_word(std::string_view word) {
  return std::find(std::begin(kVoucherWords), std::end(kVoucherWords), word) != std::end(kVoucherWords);
}

std::optional<int> parse_voucher_no(std::string_view text) {
  // At most nine digits keeps from_chars inside int range, since 999999999 fits, so the parse
  // below cannot overflow; signs, spaces and letters are refused here.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string_view::npos)
    return std::nullopt;
  int number = 0;
  std::from_chars(text.data(), text.data() + text.size(), number);
  // Leading zeros are fine, so "0012" gives 12, but "0" and "1000000" are refused by this range.
  if (number < 1 || number > 999'999) return std::nullopt;
  return number;
}

std::string format_voucher_no(int number) {
  char text[16];
  // Pads to at least three digits: 6 becomes "006", 1234 stays "1234"; 16 bytes hold any int.
  std::snprintf(text, sizeof text, "%03d", number);
  return text;
}

std::string voucher_label(std::string_view word, int number) {
  return std::string(word) + "-" + format_voucher_no(number);
}

bool can_move(VoucherStatus from, VoucherStatus to) {
  using enum VoucherStatus;
  // Only these two forward steps are allowed; every other pair, including a move back or into
  // voided, returns false.
  return (from == pending && to == reviewed) || (from == reviewed && to == posted);
}

bool is_editable(VoucherStatus status) { return status == VoucherStatus::draft || status == VoucherStatus::pending; }
bool is_saveable_status(VoucherStatus status) { return is_editable(status); }

Result<void> check_can_change(std::string_view word, int number, VoucherStatus status, VoucherChange change) {
  // Drafts and vouchers pending review pass; for any other status the change only chooses the
  // wording of the conflict message.
  if (is_editable(status)) return {};
  return make_error("conflict", tr("凭证 ", "Voucher ") + voucher_label(word, number) + tr(" ", " has status ") +
                                    status_name(status) +
                                    (change == VoucherChange::update
                                         ? tr("，只有草稿或待审核的凭证可以修改",
                                              "; only drafts and vouchers pending review can be edited")
                                         : tr("，只有草稿或待审核的凭证可以删除",
                                              "; only drafts and vouchers pending review can be deleted")));
}

Result<Totals> totals(std::span<const EntryLine> lines) {
  Totals t;
  for (const auto& line : lines) {
    // checked_add catches overflow; the first failing sum ends the loop and its error is returned
    // unchanged.
    auto debit = checked_add(t.debit, line.debit);
    if (!debit) return debit.error();
    auto credit = checked_add(t.credit, line.credit);
    if (!credit) return credit.error();
    t = {*debit, *credit};
  }
  return t;
}

Result<void> check_entry_ids_unique(std::span<const EntryLine> lines) {
  std::set<std::int64_t> seen;
  // Lines without an entry_id are new and never clash; a repeated id is reported on the later
  // line.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].entry_id && !seen.insert(*lines[i].entry_id).second)
      return invalid(line_name(i) +
                     tr("与前面的行指向同一条分录（entryId ", " points to the same entry as an earlier line (entryId ") +
                     std::to_string(*lines[i].entry_id) + tr("）", ")"));
  return {};
}

Result<void> check_line_shapes(std::span<const EntryLine> lines) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].debit.cents != 0 && lines[i].credit.cents != 0)
      return invalid(line_name(i) + tr("不能同时有借方和贷方金额", " cannot have both a debit and a credit amount"));
  return {};
}

Result<void> check_balanced(std::span<const EntryLine> lines) {
  auto sums = totals(lines);
  if (!sums) return sums.error();
  const Totals t = *sums;
  // A voucher of all zeros is refused before the balance test, where 0 = 0 would otherwise pass.
  if (t.debit.cents == 0 && t.credit.cents == 0) return invalid(tr("凭证金额不能为零", "The voucher amount cannot be zero"));
  // The difference is debit minus credit, so debit 100.00 against credit 90.00 reports 10.00, and
  // a negative difference means the credit side is larger.
  if (t.debit != t.credit)
    return invalid(tr("借贷不平衡：借方合计 ", "Debits and credits do not balance: total debit ") + t.debit.to_string() +
                   tr("，贷方合计 ", ", total credit ") + t.credit.to_string() + tr("，差额 ", ", difference ") +
                   (t.debit - t.credit).to_string());
  return {};
}

Result<void> check_subjects_known(std::span<const EntryLine> lines, const std::map<std::int64_t, Subject>& subjects) {
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (lines[i].subject_id && !subjects.contains(*lines[i].subject_id))
      return invalid(line_name(i) + tr("的会计科目不存在", ": the subject does not exist"));
  return {};
}

Result<void> check_complete(std::span<const EntryLine> lines, const std::map<std::int64_t, Subject>& subjects) {
  // The shape check comes before the line count, so a single line with both sides set reports its
  // shape, not the count.
  if (auto shapes = check_line_shapes(lines); !shapes) return shapes;
  if (lines.size() < 2) return invalid(tr("凭证至少需要两行分录", "A voucher needs at least two entry lines"));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    if (!line.subject_id) return invalid(line_name(i) + tr("未选择会计科目", " has no subject selected"));
    auto it = subjects.find(*line.subject_id);
    if (it == subjects.end()) return invalid(line_name(i) + tr("的会计科目不存在", ": the subject does not exist"));
    const Subject& s = it->second;
    // Subject names are the organisation's own data and are shown as stored.
    const std::string subject = tr("的科目 ", ": subject ") + s.code + " " + s.name;
    if (!s.is_leaf)
      return invalid(line_name(i) + subject +
                     tr(" 不是末级科目，请选择其下级科目", " is not a leaf subject; choose one of its sub-subjects"));
    if (!s.enabled) return invalid(line_name(i) + subject + tr(" 已停用", " is disabled"));
    // Only a zero amount is refused, so the negative amounts of reversal lines pass.
    if (line.debit.cents == 0 && line.credit.cents == 0) return invalid(line_name(i) + tr("没有金额", " has no amount"));
  }
  return check_balanced(lines);
}

Result<Money> yuan_of(Money original, rates::Rate rate) {
  // The target rate is one, so the result is the original amount valued in yuan.
  return rates::convert_amount(original, rate, rates::Rate::one());
}

Result<void> check_foreign_lines(std::span<const EntryLine> lines, const SubjectCurrencies& currencies, bool complete) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto& line = lines[i];
    // A line with no subject is treated as a subject without a currency.
    const auto kept = line.subject_id ? currencies.find(*line.subject_id) : currencies.end();
    if (!line.foreign) {
      // When complete is false, a foreign-currency subject may still lack the original amount and
      // rate; a foreign amount on any other subject is refused either way.
      if (complete && kept != currencies.end())
        return invalid(line_name(i) + tr("的科目以 ", ": the subject is kept in ") + kept->second +
                       tr(" 核算，须填写原币金额和汇率", "; enter the original amount and the rate"));
      continue;
    }
    if (kept == currencies.end())
      return invalid(line_name(i) + tr("的科目不核算外币，不能填写原币金额和汇率",
                                       ": the subject is not kept in a foreign currency; leave the original amount and rate empty"));
    const ForeignAmount& f = *line.foreign;
    // An exchange difference (a revaluation) moves only the yuan value of the foreign balance.
    if (f.original.cents == 0) continue;
    // Since check_line_shapes allows at most one nonzero side, the yuan amount is whichever side
    // is set.
    const Money yuan = line.debit.cents != 0 ? line.debit : line.credit;
    auto expected = yuan_of(f.original, f.rate);
    if (!expected) return invalid(line_name(i) + tr("：", ": ") + expected.error().message);
    if (*expected != yuan)
      return invalid(line_name(i) + tr("：原币 ", ": the original ") + f.original.to_string() + " " + kept->second +
                     tr(" × 汇率 ", " × rate ") + f.rate.to_string() + " = " + expected->to_string() +
                     tr("，与人民币金额 ", ", which is not the yuan amount ") + yuan.to_string() + tr(" 不符", ""));
  }
  return {};
}

Result<void> check_can_unreview(std::string_view label, VoucherStatus status, bool reviewed_by_caller,
                                std::string_view reviewer) {
  const std::string who = tr("凭证 ", "Voucher ") + std::string(label);
  // Posted is tested first so its message points to a reversal rather than just naming the status.
  if (status == VoucherStatus::posted)
    return conflict(who + tr(" 已过账，不能取消审核；请用红冲更正", " is posted and cannot be un-reviewed; correct it by a reversal"));
  if (status != VoucherStatus::reviewed)
    return conflict(who + tr(" 的状态是", " has status ") + status_name(status) +
                    tr("，只有已审核的凭证可以取消审核", "; only reviewed vouchers can be un-reviewed"));
  // Status comes before identity: a caller who is not the reviewer gets "forbidden" only for a
  // voucher that is really reviewed.
  if (!reviewed_by_caller)
    return make_error("forbidden", who + tr(" 只能由审核人 ", " can only be un-reviewed by its reviewer ") +
                                       std::string(reviewer) + tr(" 取消审核", ""));
  return {};
}

Result<void> check_can_reverse(std::string_view label, VoucherStatus status, std::optional<std::string> reversed_by) {
  const std::string who = tr("凭证 ", "Voucher ") + std::string(label);
  if (status != VoucherStatus::posted)
    return conflict(who + tr(" 的状态是", " has status ") + status_name(status) +
                    tr("，只有已过账的凭证可以红冲；未过账的凭证可以直接修改或删除",
                       "; only posted vouchers are reversed, the others can still be edited or deleted"));
  // reversed_by carries the label of the reversal, shown in the message.
  if (reversed_by)
    return conflict(who + tr(" 已被 ", " was already reversed by ") + *reversed_by + tr(" 冲销", ""));
  return {};
}

std::string reversal_reference(std::string_view original_label) {
  return tr("冲销 ", "Reversal of ") + std::string(original_label);
}

std::vector<EntryLine> reversal_lines(std::span<const EntryLine> original, std::string_view reference) {
  std::vector<EntryLine> out;
  out.reserve(original.size());
  for (const auto& line : original) {
    EntryLine r;
    // A summary "Rent" with reference "Reversal of 记-006" becomes "Reversal of 记-006 Rent"; an
    // empty summary becomes the reference alone.
    r.summary = line.summary.empty() ? std::string(reference) : std::string(reference) + " " + line.summary;
    // The stored summary is at most 500 characters; cut on a UTF-8 boundary so the text stays valid.
    if (r.summary.size() > 500) {
      std::size_t cut = 500;
      while (cut > 0 && (static_cast<unsigned char>(r.summary[cut]) & 0xC0) == 0x80) --cut;
      r.summary.resize(cut);
    }
    r.subject_id = line.subject_id;
    // Both sides and the original amount are negated while currency and rate stay, so each
    // reversal line cancels its original line and the foreign check still holds.
    r.debit = Money{-line.debit.cents};
    r.credit = Money{-line.credit.cents};
    if (line.foreign) r.foreign = ForeignAmount{line.foreign->currency, Money{-line.foreign->original.cents}, line.foreign->rate};
    out.push_back(std::move(r));
  }
  return out;
}

std::vector<std::int64_t> subject_and_descendants(std::span<const Subject> chart, std::int64_t subject_id) {
  std::vector<std::int64_t> out;
  std::vector<std::string> frontier;
  // With no subject of that id the result is empty.
  for (const auto& s : chart)
    if (s.id == subject_id) {
      out.push_back(s.id);
      frontier.push_back(s.code);
    }
  // Breadth first by parent code; the depth is bounded by the chart's five levels, but a cycle
  // made by hand must not loop, so each subject is taken once.
  while (!frontier.empty()) {
    std::vector<std::string> next;
    // Each round takes the children of the last round's codes: for 1001 the first round adds
    // 100101 and 100102, the next their children, until a round adds nothing.
    for (const auto& s : chart)
      if (std::find(frontier.begin(), frontier.end(), s.parent_code) != frontier.end() &&
          std::find(out.begin(), out.end(), s.id) == out.end()) {
        out.push_back(s.id);
        next.push_back(s.code);
      }
    frontier = std::move(next);
  }
  return out;
}

}  // namespace tovrel::accounting
