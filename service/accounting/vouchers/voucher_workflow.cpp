/*
 * Carries a voucher through saving, deleting, review, posting, un-review and reversal. Each step
 * runs inside db::transaction_with_retry, whose lambda locks the header and period rows it decides
 * from, asks the pure checks of voucher_rules, and only then writes through VoucherRepository. A
 * refusal is returned from the lambda as an error, so nothing is written. The batch steps first
 * collect every voucher's refusal and answer with all of them. Results leave the lambda through
 * captured locals (saved, moved, made), which are read only once the transaction has succeeded.
 */
#include "accounting/vouchers/voucher_workflow.h"

#include <map>
#include <set>

#include "accounting/auxiliary/line_items.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/vouchers/voucher_numbering.h"
#include "clock.h"
#include "db/concurrency.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {

// Each line's currency is taken from its subject, then the yuan checked against original × rate.
Result<void> check_foreign(VoucherRepository& vouchers, std::int64_t org_id, std::vector<EntryLine>& lines, bool complete) {
  // The lines are taken by reference, so the currency written here stays on the caller's lines and
  // is stored with them. A line's currency therefore comes from its subject, whatever the request
  // sent; a line whose subject is not in the map keeps what it carried, and check_foreign_lines
  // judges it.
  auto currencies = vouchers.subject_currencies(org_id);
  if (!currencies) return currencies.error();
  for (auto& line : lines)
    if (line.foreign && line.subject_id)
      if (auto kept = currencies->find(*line.subject_id); kept != currencies->end()) line.foreign->currency = kept->second;
  return check_foreign_lines(lines, *currencies, complete);
}

// The date in brackets after the word and number lets a batch refusal tell apart two vouchers that
// share a word and number in different periods, since numbers are only checked within a period.
std::string refusal_label(const VoucherHeader& h) {
  return voucher_label(h.word, h.number) + tr("（", " (") + h.date.to_string() + tr("）", ")");
}

// The period a reversal is dated in: the original's own period while it is open, so the month
// that was wrong is corrected in itself; else the current period when it takes vouchers, else the
// open period holding today. The date is today, or the nearest day of that period.
Result<std::pair<Period, Date>> reversal_period(PeriodRepository& periods, std::int64_t org_id, std::int64_t original_period_id,
                                                Date original_date) {
  // The three searches run in turn, and each runs only when the one before found nothing. Within a
  // search, the last matching period in list order wins, because chosen is overwritten on every
  // match.
  auto all = periods.list(org_id);
  if (!all) return all.error();
  const Date today = today_local();
  const Period* chosen = nullptr;
  for (const auto& p : *all)
    if (p.id == original_period_id && accepts_changes(p)) chosen = &p;
  if (!chosen)
    for (const auto& p : *all)
      if (p.is_current && accepts_changes(p)) chosen = &p;
  if (!chosen)
    for (const auto& p : *all)
      if (p.contains(today) && accepts_changes(p)) chosen = &p;
  const auto none_open = [] {
    return conflict(tr("没有可以记账的当前会计期间，请先打开或建立会计期间",
                       "There is no open current accounting period; open or create one first"));
  };
  if (!chosen) return none_open();
  // Numbered from the period's highest number: held exclusively so two reversals never pick the
  // same one, and read again in case it was closed meanwhile.
  auto held = periods.lock(org_id, chosen->id, db::RowLock::exclusive);
  if (!held) return held.error();
  if (!*held || !accepts_changes(**held)) return none_open();
  // The date is today, clamped into the chosen period. With a period running from the 1st to the
  // 31st of a month and today in the following month, the date is the 31st; with today in the
  // month before, it is the 1st.
  Date date = today < chosen->start ? chosen->start : chosen->end < today ? chosen->end : today;
  // In the original's own month the reversal never comes before what it reverses.
  if (chosen->id == original_period_id && date < original_date) date = original_date;
  return std::pair<Period, Date>{**held, date};
}

}  // namespace

// Lines without a subject add no id. Ids of other organisations are not returned by find_many for
// org_id, so the map lacks them, and check_complete and check_subjects_known refuse those lines.
Result<std::map<std::int64_t, Subject>> subjects_named(db::Sql& sql, std::int64_t org_id, const std::vector<EntryLine>& lines) {
  std::vector<std::int64_t> ids;
  for (const auto& line : lines)
    if (line.subject_id) ids.push_back(*line.subject_id);
  auto found = SubjectRepository(sql).find_many(org_id, ids);
  if (!found) return found.error();
  std::map<std::int64_t, Subject> out;
  for (auto& s : *found) out.emplace(s.id, std::move(s));
  return out;
}

// A date inside no period is a conflict naming that date. A period that exists but is closed gets
// check_accepts_changes's own refusal.
Result<Period> open_period_for(PeriodRepository& periods, std::int64_t org_id, Date date, bool lock) {
  auto period = lock ? periods.lock_for_date(org_id, date, db::RowLock::share) : periods.find_for_date(org_id, date);
  if (!period) return period.error();
  if (!*period)
    return conflict(tr("凭证日期 ", "The voucher date ") + date.to_string() +
                    tr(" 不在任何会计期间内，请先建立该会计期间",
                       " is in no accounting period; create that accounting period first"));
  if (auto open = check_accepts_changes(**period); !open) return open.error();
  return **period;
}

// The lambda may run more than once. sent_number is kept outside it and restored at the top of
// each attempt, because an earlier attempt may have overwritten in.number with a number issued by
// a rule and then been rolled back.
Result<Voucher> save_voucher(db::Db& db, const VoucherActor& actor, VoucherInput in) {
  std::optional<Voucher> saved;
  const int sent_number = in.number;
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    PeriodRepository periods(tx);
    VoucherRepository vouchers(tx);
    const std::int64_t org = actor.org_id;
    std::optional<VoucherHeader> stored_header;
    in.number = sent_number;

    // For an edit, the stored voucher's own status and period are checked as well as the new
    // date's period. A voucher cannot leave a closed period, and it cannot enter one either.
    if (in.id) {
      auto existing = vouchers.lock_headers(org, {*in.id});
      if (!existing) return existing.error();
      if (existing->empty()) return not_found(tr("凭证不存在", "Voucher not found"));
      const auto& old = existing->front();
      stored_header = old;
      if (auto ok = check_can_change(old.word, old.number, old.status, VoucherChange::update); !ok) return ok;
      auto old_period = periods.lock(org, old.period_id, db::RowLock::share);
      if (!old_period) return old_period.error();
      // A stored period that no longer exists is not checked; only the new period at the next step
      // then decides.
      if (*old_period)
        if (auto open = check_accepts_changes(**old_period); !open) return open;
    }
    auto period = open_period_for(periods, org, in.date);
    if (!period) return period.error();
    bool from_rule = false;
    // Only a new voucher can be numbered by a rule. An edit always keeps the number it sends, so
    // an edit sending 0 is refused below.
    if (!in.id) {
      // The rule's number replaces whatever the editor showed. It is issued after the checks
      // below, and a refusal after it rolls it back with the voucher.
      auto numbered = numbers_from_rule(vouchers, org);
      if (!numbered) return numbered.error();
      from_rule = *numbered;
    }
    if (!from_rule && in.number == 0) return invalid(tr("凭证号不能为空", "The voucher number is required"));

    // The checks that need no database run first. totals is called only for its refusal of a sum
    // that overflows, and its result is dropped.
    if (auto unique = check_entry_ids_unique(in.lines); !unique) return unique;
    if (auto shapes = check_line_shapes(in.lines); !shapes) return shapes;
    if (auto sums = totals(in.lines); !sums) return sums.error();
    auto subjects = subjects_named(tx, org, in.lines);
    if (!subjects) return subjects.error();
    if (auto known = check_subjects_known(in.lines, *subjects); !known) return known;
    // A draft skips check_complete, and check_foreign and tag_voucher_lines are told it is
    // incomplete. Any other status gets the full checks.
    if (in.status != VoucherStatus::draft)
      if (auto complete = check_complete(in.lines, *subjects); !complete) return complete;
    if (auto foreign = check_foreign(vouchers, org, in.lines, in.status != VoucherStatus::draft); !foreign) return foreign;
    if (auto tagged = tag_voucher_lines(tx, org, in.lines, *subjects, in.status != VoucherStatus::draft); !tagged)
      return tagged;

    if (from_rule) {
      // The number is issued for the voucher's period, word and date.
      auto number = issue_voucher_number(tx, org, actor.code_actor, *period, in.word, in.date);
      if (!number) return number.error();
      in.number = *number;
    }
    const auto number_taken = [&] {
      return conflict(tr("凭证号 ", "Voucher number ") + voucher_label(in.word, in.number) + tr(" 在 ", " is already used in ") +
                      tr(period->name, period->code) + tr(" 已被使用，请换一个凭证号", "; choose another number"));
    };
    // Passing the voucher's own id keeps an edit that keeps its number from being refused against
    // itself. A new voucher passes 0.
    auto taken = vouchers.number_taken(org, period->id, in.word, in.number, in.id.value_or(0));
    if (!taken) return taken.error();
    if (*taken) return number_taken();

    VoucherHeader h;
    h.period_id = period->id;
    h.word = in.word;
    h.number = in.number;
    h.date = in.date;
    h.status = in.status;
    h.attachment_count = in.attachment_count.value_or(stored_header ? stored_header->attachment_count : 0);
    h.original_doc_no = in.original_doc_no.value_or(stored_header ? stored_header->original_doc_no : "");
    h.remark = in.remark.value_or(stored_header ? stored_header->remark : "");
    std::int64_t id = 0;
    if (in.id) {
      h.id = *in.id;
      // Another instance may take the number between the check above and the write; the unique
      // key refuses the second writer, who is told the same as when the check sees it.
      if (auto ok = vouchers.update(org, h, in.lines, now_ms()); !ok)
        return ok.error().code == "duplicate" ? number_taken() : ok;
      id = *in.id;
    } else {
      auto name = vouchers.user_name(org, actor.user_id);
      if (!name) return name.error();
      h.preparer_name = *name;
      auto made = vouchers.insert(org, h, actor.user_id, in.lines, now_ms());
      // Both branches are wrapped in Result<void> because the conflict and the stored error differ
      // in type, and a conditional needs one type.
      if (!made) return made.error().code == "duplicate" ? Result<void>(number_taken()) : Result<void>(made.error());
      id = *made;
    }
    // The voucher is read back inside the same transaction, so the answer shows the stored row
    // with the values the repository filled in, not the input.
    auto stored = vouchers.find(org, id);
    if (!stored) return stored.error();
    saved = std::move(*stored);
    return {};
  });
  if (!done) return done.error();
  // saved is set only on the path that returns success from the lambda, so it always holds a value
  // once done has succeeded.
  return std::move(*saved);
}

// Deleting follows the rules of an edit: the header is locked, its status must allow removal, and
// its period must still accept changes. The period is read without a lock here.
Result<void> delete_voucher(db::Db& db, std::int64_t org_id, std::int64_t voucher_id) {
  return db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    VoucherRepository vouchers(tx);
    auto found = vouchers.lock_headers(org_id, {voucher_id});
    if (!found) return found.error();
    if (found->empty()) return not_found(tr("凭证不存在", "Voucher not found"));
    const auto& h = found->front();
    if (auto ok = check_can_change(h.word, h.number, h.status, VoucherChange::remove); !ok) return ok;
    auto period = PeriodRepository(tx).find(org_id, h.period_id);
    if (!period) return period.error();
    if (*period)
      if (auto open = check_accepts_changes(**period); !open) return open;
    return vouchers.remove(org_id, h.id);
  });
}

// ---- review and posting --------------------------------------------------------------------

// The answer to a refusal names each voucher that stood in the way and why.
Result<std::int64_t> move_all(db::Db& db, const VoucherActor& actor, const std::vector<std::int64_t>& ids, VoucherStatus target) {
  // Any target other than reviewed takes the posting wording and expects reviewed vouchers.
  // can_move still judges each header against the real target.
  const bool review = target == VoucherStatus::reviewed;
  const std::string verb = review ? tr("审核", "reviewed") : tr("过账", "posted");
  const VoucherStatus from = review ? VoucherStatus::pending : VoucherStatus::reviewed;
  std::int64_t moved = 0;
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    VoucherRepository vouchers(tx);
    PeriodRepository periods(tx);
    const std::int64_t org = actor.org_id;
    auto headers = vouchers.lock_headers(org, ids);
    if (!headers) return headers.error();

    std::vector<std::string> refusals;
    std::size_t missing = 0;
    std::set<std::int64_t> found;
    // An id whose header did not come back is counted as missing: either no such voucher, or one
    // of another organisation, because lock_headers is given org.
    for (const auto& h : *headers) found.insert(h.id);
    for (auto id : ids)
      if (!found.contains(id)) {
        refusals.push_back("ID " + std::to_string(id) + tr("：凭证不存在", ": voucher not found"));
        ++missing;
      }

    bool separate = false;
    // The setting is only read for review; posting has no preparer rule.
    if (review) {
      auto setting = vouchers.separate_preparer_reviewer(org);
      if (!setting) return setting.error();
      separate = *setting;
    }

    // One lookup serves every voucher of the same period in the batch. A missing period is cached
    // as empty, so it is not looked up again, and its vouchers pass the open check.
    std::map<std::int64_t, std::optional<Period>> period_cache;
    for (const auto& h : *headers) {
      if (separate && h.preparer_id == actor.user_id) {
        refusals.push_back(refusal_label(h) + tr("：制单人与审核人不能为同一人", ": the preparer cannot also review it"));
        continue;
      }
      // Each voucher gets at most one refusal: the first check it fails ends its turn through
      // continue.
      if (!can_move(h.status, target)) {
        refusals.push_back(refusal_label(h) + tr("：", ": status ") + status_name(h.status) +
                           tr("，只有", "; only vouchers with status ") + status_name(from) +
                           tr("的凭证可以", " can be ") + verb);
        continue;
      }
      if (!period_cache.contains(h.period_id)) {
        auto p = periods.find(org, h.period_id);
        if (!p) return p.error();
        period_cache[h.period_id] = *p;
      }
      if (const auto& p = period_cache[h.period_id]; p)
        if (auto open = check_accepts_changes(*p); !open) {
          refusals.push_back(refusal_label(h) + tr("：", ": ") + open.error().message);
          continue;
        }
      // A subject may have been disabled or split since the voucher was handed in.
      auto lines = vouchers.lines_of(org, h.id);
      if (!lines) return lines.error();
      auto subjects = subjects_named(tx, org, *lines);
      if (!subjects) return subjects.error();
      // The foreign-currency lines are only checked once the voucher is complete, so a voucher is
      // named once, with the first fault found.
      if (auto complete = check_complete(*lines, *subjects); !complete)
        refusals.push_back(refusal_label(h) + tr("：", ": ") + complete.error().message);
      else if (auto foreign = check_foreign(vouchers, org, *lines, true); !foreign)
        refusals.push_back(refusal_label(h) + tr("：", ": ") + foreign.error().message);
    }
    // One refusal stops the whole batch, so every listed voucher moves or none does.
    if (!refusals.empty()) {
      std::string message = tr("以下凭证不能", "These vouchers cannot be ") + verb +
                            tr("，本次没有凭证被", ", so none was ") + verb + tr("：", ": ");
      const std::string separator = tr("；", "; ");
      for (std::size_t i = 0; i < refusals.size(); ++i) message += (i ? separator : "") + refusals[i];
      // Only unknown ids (another organisation's, say): nothing of this organisation stood in the way.
      return make_error(missing == refusals.size() ? "not_found" : "conflict", message);
    }

    auto name = vouchers.user_name(org, actor.user_id);
    if (!name) return name.error();
    auto marked = review ? vouchers.mark_reviewed(org, ids, actor.user_id, *name, now_ms())
                         : vouchers.mark_posted(org, ids, actor.user_id, *name, now_ms());
    if (!marked) return marked;
    // The count is the number of ids given. Every one passed the checks above when this line is
    // reached.
    moved = static_cast<std::int64_t>(ids.size());
    return {};
  });
  if (!done) return done.error();
  return moved;
}

// Back to pending review, every listed voucher or none; each refusal is named.
Result<std::int64_t> unreview_all(db::Db& db, const VoucherActor& actor, const std::vector<std::int64_t>& ids) {
  std::int64_t moved = 0;
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    VoucherRepository vouchers(tx);
    PeriodRepository periods(tx);
    const std::int64_t org = actor.org_id;
    auto headers = vouchers.lock_headers(org, ids);
    if (!headers) return headers.error();
    // Here, any id that does not come back refuses the whole call as not found, before any voucher
    // is checked.
    if (headers->size() != ids.size()) return not_found(tr("凭证不存在", "Voucher not found"));
    std::vector<std::string> refusals;
    // The answer is forbidden only when every refusal was forbidden. One refusal of any other
    // code, such as a closed period, makes the whole answer a conflict.
    bool only_forbidden = true;
    for (const auto& h : *headers) {
      auto ok = check_can_unreview(voucher_label(h.word, h.number), h.status, h.auditor_id == actor.user_id,
                                   h.auditor_name.value_or(""));
      // The period is checked only once check_can_unreview has let the voucher through, so a
      // voucher is refused for one reason only.
      if (ok) {
        auto p = periods.find(org, h.period_id);
        if (!p) return p.error();
        if (*p) ok = check_accepts_changes(**p);
      }
      if (!ok) {
        only_forbidden = only_forbidden && ok.error().code == "forbidden";
        refusals.push_back(ok.error().message);
      }
    }
    if (!refusals.empty()) {
      std::string message = tr("以下凭证不能取消审核，本次没有凭证被取消审核：",
                               "These vouchers cannot be un-reviewed, so none was: ");
      for (std::size_t i = 0; i < refusals.size(); ++i) message += (i ? tr("；", "; ") : "") + refusals[i];
      return make_error(only_forbidden ? "forbidden" : "conflict", message);
    }
    if (auto ok = vouchers.mark_unreviewed(org, ids, now_ms()); !ok) return ok;
    moved = static_cast<std::int64_t>(ids.size());
    return {};
  });
  if (!done) return done.error();
  return moved;
}

// A reversal of a posted voucher: a new voucher pending review in the current period, with the
// amounts negated. The posted books are never edited; the reversal is reviewed and posted like any.
Result<Voucher> reverse_voucher(db::Db& db, const VoucherActor& actor, std::int64_t original_id) {
  std::optional<Voucher> made;
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    VoucherRepository vouchers(tx);
    PeriodRepository periods(tx);
    const std::int64_t org = actor.org_id;
    // Held first, so a second reversal of the same voucher waits and then finds it reversed.
    if (auto held = vouchers.lock_headers(org, {original_id}); !held) return held.error();
    // The header lock is taken before this read, so the status and reversed_by_label read here
    // cannot change before the reversal is inserted.
    auto original = vouchers.find(org, original_id);
    if (!original) return original.error();
    if (!*original) return not_found(tr("凭证不存在", "Voucher not found"));
    const auto& oh = (*original)->header;
    const std::string label = voucher_label(oh.word, oh.number);
    if (auto ok = check_can_reverse(label, oh.status, oh.reversed_by_label); !ok) return ok;
    // reversal_period also holds the chosen period exclusively, so two reversals into that period
    // are numbered one after the other.
    auto target = reversal_period(periods, org, oh.period_id, oh.date);
    if (!target) return target.error();
    auto lines = vouchers.lines_of(org, original_id);
    if (!lines) return lines.error();
    // The entry ids are cleared so the reversal's lines are inserted as new rows instead of naming
    // the original's rows.
    for (auto& line : *lines) line.entry_id.reset();
    const std::string reference = reversal_reference(label);

    // The number is drawn for the chosen period and date under the original's word, so the
    // reversal carries the same voucher word.
    auto number = next_voucher_number(tx, org, actor.code_actor, target->first, oh.word, target->second);
    if (!number) return number.error();
    VoucherHeader h;
    h.period_id = target->first.id;
    h.word = oh.word;
    h.number = *number;
    h.date = target->second;
    h.status = VoucherStatus::pending;
    // The reference is stored as the remark, and reversal_lines also puts it at the head of each
    // line's summary. reversal_of links the new voucher back to the original.
    h.remark = reference;
    h.reversal_of = original_id;
    auto name = vouchers.user_name(org, actor.user_id);
    if (!name) return name.error();
    h.preparer_name = *name;
    auto id = vouchers.insert(org, h, actor.user_id, reversal_lines(*lines, reference), now_ms());
    // The original and the period are held, so a taken key here is a number given by a coding
    // rule that another writer used first.
    if (!id)
      return id.error().code == "duplicate"
                 ? conflict(tr("凭证号 ", "Voucher number ") + voucher_label(h.word, h.number) +
                            tr(" 刚被他人使用，请再红冲一次", " was just used by someone else; reverse it again"))
                 : id.error();
    auto stored = vouchers.find(org, *id);
    if (!stored) return stored.error();
    made = std::move(*stored);
    return {};
  });
  if (!done) return done.error();
  return std::move(*made);
}

}  // namespace tovrel::accounting
