// Vouchers of the former books: each file row is one line, and the lines sharing a voucher key form
// one voucher, which must balance. They arrive pending review, numbered as written or next free,
// through the same checks the voucher editor's saving applies; posting them is the reviewer's step.
#include <charconv>
#include <map>

#include "accounting/setup/period_repository.h"
#include "accounting/setup/period_rules.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/vouchers/voucher_repository.h"
#include "accounting/vouchers/voucher_rules.h"
#include "accounting/setup/books.h"
#include "clock.h"
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"

namespace tovrel::migration {

namespace {

using accounting::EntryLine;
using accounting::VoucherStatus;

// The voucher word defaults to "记" only when the column is absent. A present but empty value is
// kept as it is.
std::string word_of(const nlohmann::json& d) { return d.contains("word") ? text_of(d, "word") : std::string("记"); }

// Builds the prefix that every insert-time message uses to name the voucher by its key.
std::string voucher_name(const nlohmann::json& d) { return tr("凭证 ", "Voucher ") + text_of(d, "voucherKey"); }

// The lines of one voucher key agree on its header, carry one side each and balance together.
void check_rows(std::vector<PreviewRow>& rows) {
  // Maps each voucher key to the indices of its rows. Rows without a voucherKey are left out of
  // every group.
  std::map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    auto& row = rows[i];
    const auto debit = money_of(row.data, "debit"), credit = money_of(row.data, "credit");
    // A missing or zero amount counts as no side. Equal flags catch both cases at once: debit
    // 100.00 with credit 0 passes, while two zeros or two amounts fail.
    const bool has_debit = debit && debit->cents != 0, has_credit = credit && credit->cents != 0;
    if (has_debit == has_credit)
      row.errors.push_back(tr("每行须且只能填写借方或贷方金额之一", "Each line needs an amount on exactly one side"));
    if (!accounting::is_voucher_word(word_of(row.data)))
      row.errors.push_back(tr("凭证字须是 记、收、付、转", "The voucher word must be 记, 收, 付 or 转"));
    if (row.data.contains("number") && !accounting::parse_voucher_no(text_of(row.data, "number")))
      row.errors.push_back(tr("凭证号须是 1 到 999999 的整数", "The voucher number must be a whole number from 1 to 999999"));
    // The same bound as the voucher editor's: a larger count would go in here and then make the
    // voucher impossible to save again.
    if (row.data.contains("attachments")) {
      const std::string count = text_of(row.data, "attachments");
      // Starting at -1 means text that from_chars cannot read at all stays -1 and fails the range
      // test.
      long long n = -1;
      std::from_chars(count.data(), count.data() + count.size(), n);
      if (n < 0 || n > 9999)
        row.errors.push_back(tr("附件数须是 0 到 9999 的整数", "The attachment count must be a whole number from 0 to 9999"));
    }
    if (row.data.contains("voucherKey")) groups[text_of(row.data, "voucherKey")].push_back(i);
  }
  // Each line of a group is compared with the group's first line on the header fields. A missing
  // field reads as "", the same as an empty one.
  for (const auto& [key, group] : groups) {
    const auto& first = rows[group.front()].data;
    bool readable = true;
    std::vector<Money> debits, credits;
    for (auto i : group) {
      const auto& d = rows[i].data;
      for (const char* header : {"date", "word", "number", "attachments"})
        if (d.value(header, "") != first.value(header, "")) {
          rows[i].errors.push_back(tr("同一凭证的日期、凭证字、凭证号与附件数须一致",
                                      "Lines of one voucher must agree on date, word, number and attachments"));
          // Stops at the first mismatching field so a line gets this message once.
          break;
        }
      // Any error on any line, including the per-line errors above, marks the whole voucher
      // unreadable. Totals are then not reported, because they would rest on bad lines.
      if (!rows[i].errors.empty()) readable = false;
      debits.push_back(money_of(d, "debit").value_or(Money{}));
      credits.push_back(money_of(d, "credit").value_or(Money{}));
    }
    std::string problem;
    if (!readable) {
      problem = tr("同一凭证中有行无法读取", "Another line of this voucher cannot be read");
    } else if (group.size() < 2) {
      problem = tr("凭证至少需要两行分录", "A voucher needs at least two entry lines");
    } else {
      // checked_sum gives an empty result when it cannot add the amounts; that is reported as
      // beyond the amount limit. For example, debit 100.00 against credits 60.00 and 40.00
      // balances at 100.00 each.
      const auto debit = checked_sum(debits), credit = checked_sum(credits);
      if (!debit || !credit)
        problem = tr("凭证合计超出金额范围", "The voucher adds up beyond the amount limit");
      else if (debit->cents != credit->cents)
        problem = tr("凭证 " + key + " 借贷不平衡：借方 " + debit->to_string() + "，贷方 " + credit->to_string(),
                     "Voucher " + key + " does not balance: debits " + debit->to_string() + ", credits " + credit->to_string());
    }
    if (problem.empty()) continue;
    // The group message goes only to lines with no error yet, so a line keeps its own error and
    // shows at most one message.
    for (auto i : group)
      if (rows[i].errors.empty()) rows[i].errors.push_back(problem);
  }
}

// The open period of a voucher's date into out, or why the voucher cannot go there.
Result<Verdict> open_period(db::Sql& sql, std::int64_t org_id, const nlohmann::json& d, accounting::Period& out) {
  // Finds the period covering the voucher date. An empty result means no period exists, and the
  // row is refused. A period that check_accepts_changes rejects is refused with that rule's own
  // message.
  const Date date = *Date::parse(text_of(d, "date"));
  auto period = accounting::PeriodRepository(sql).find_for_date(org_id, date);
  if (!period) return period.error();
  if (!*period)
    return refuse(tr("凭证日期 " + date.to_string() + " 不在任何会计期间内，请先建立该会计期间",
                     "The voucher date " + date.to_string() + " is in no accounting period; create that period first"));
  if (auto open = accounting::check_accepts_changes(**period); !open) return refuse(open.error().message);
  out = std::move(**period);
  return accept();
}

// The leaf subject a line names into out, or why it cannot take the line.
Result<Verdict> subject_for(db::Sql& sql, std::int64_t org_id, const nlohmann::json& d, accounting::Subject& out) {
  const std::string code = text_of(d, "subjectCode");
  // The subject must exist, be a leaf and be enabled, tested in that order, so a missing code is
  // reported before anything else.
  auto subject = accounting::SubjectRepository(sql).find_by_code(org_id, code);
  if (!subject) return subject.error();
  if (!*subject) return refuse(tr("会计科目不存在：" + code, "No such subject: " + code));
  if (!(*subject)->is_leaf) return refuse(tr("科目 " + code + " 不是末级科目", "Subject " + code + " is not a leaf subject"));
  if (!(*subject)->enabled) return refuse(tr("科目 " + code + " 已停用", "Subject " + code + " is disabled"));
  out = std::move(**subject);
  return accept();
}

Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  accounting::Period period;
  auto verdict = open_period(sql, s.org_id, d, period);
  // An empty status means accept. Any other verdict, or a failed query, is returned at once and
  // later checks are skipped.
  if (!verdict || !verdict->status.empty()) return verdict;
  accounting::Subject subject;
  verdict = subject_for(sql, s.org_id, d, subject);
  if (!verdict || !verdict->status.empty()) return verdict;
  // Only an explicit number is tested against the period. A blank number takes the next free one
  // at insert.
  if (d.contains("number")) {
    const int number = *accounting::parse_voucher_no(text_of(d, "number"));
    auto taken = accounting::VoucherRepository(sql).number_taken(s.org_id, period.id,
                                                                 word_of(d), number, 0);
    if (!taken) return taken.error();
    if (*taken)
      return clash(tr("凭证号 " + accounting::voucher_label(word_of(d), number) + " 在该期间已被使用",
                      "Voucher number " + accounting::voucher_label(word_of(d), number) + " is already used in that period"));
  }
  return accept();
}

Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows,
                                         std::int64_t now) {
  // Vouchers in the order their first line appears in the file.
  std::vector<std::string> order;
  std::map<std::string, std::vector<std::size_t>> groups;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // std::map orders vouchers by key, so order records when each key is first seen. Keys "B",
    // "A", "B" give order B, A with groups B:[0,2] and A:[1].
    auto& group = groups[text_of(rows[i], "voucherKey")];
    if (group.empty()) order.push_back(text_of(rows[i], "voucherKey"));
    group.push_back(i);
  }
  accounting::VoucherRepository vouchers(sql);
  // The preparer's name is looked up once and used for every voucher.
  auto preparer = vouchers.user_name(s.org_id, s.user_id);
  if (!preparer) return preparer.error();
  // Sized by row, so every line of a voucher receives that voucher's id.
  std::vector<std::int64_t> ids(rows.size());
  for (const auto& key : order) {
    const auto& lines_of = groups[key];
    const auto& head = rows[lines_of.front()];
    accounting::Period p;
    auto verdict = open_period(sql, s.org_id, head, p);
    if (!verdict) return verdict.error();
    // The period is checked again at insert time. A failure aborts the whole insert, with the
    // voucher's name in the message.
    if (!verdict->status.empty()) return invalid(voucher_name(head) + tr("：", ": ") + verdict->reason);

    std::vector<EntryLine> lines;
    std::map<std::int64_t, accounting::Subject> subjects;
    for (auto i : lines_of) {
      accounting::Subject sub;
      auto known = subject_for(sql, s.org_id, rows[i], sub);
      if (!known) return known.error();
      if (!known->status.empty()) return invalid(voucher_name(head) + tr("：", ": ") + known->reason);
      // Keyed by subject id, so lines sharing a subject store it once; emplace keeps the first
      // copy.
      subjects.emplace(sub.id, sub);
      lines.push_back({std::nullopt, text_of(rows[i], "summary"), sub.id, money_of(rows[i], "debit").value_or(Money{}),
                       money_of(rows[i], "credit").value_or(Money{})});
    }
    if (auto complete = accounting::check_complete(lines, subjects); !complete)
      return make_error(complete.error().code, voucher_name(head) + tr("：", ": ") + complete.error().message);

    accounting::VoucherHeader h;
    h.period_id = p.id;
    h.word = word_of(head);
    h.date = *Date::parse(text_of(head, "date"));
    h.status = VoucherStatus::pending;
    // check_rows has already bounded the attachment count to 0–9999 before it reaches here.
    h.attachment_count = head.contains("attachments") ? std::stoll(text_of(head, "attachments")) : 0;
    h.remark = tr("迁移导入：", "Imported: ") + key;
    h.preparer_name = *preparer;
    if (head.contains("number")) {
      h.number = *accounting::parse_voucher_no(text_of(head, "number"));
      // An explicit number is rechecked, since an earlier voucher in this same loop may have taken
      // it.
      auto taken = vouchers.number_taken(s.org_id, p.id, h.word, h.number, 0);
      if (!taken) return taken.error();
      if (*taken)
        return conflict(voucher_name(head) + tr("：凭证号 ", ": voucher number ") + accounting::voucher_label(h.word, h.number) +
                        tr(" 在该期间已被使用", " is already used in that period"));
    } else {
      auto highest = vouchers.highest_number(s.org_id, p.id, h.word);
      if (!highest) return highest.error();
      // Takes the next number after the highest in this period and word. If the highest is 12,
      // this voucher gets 13. Because each voucher is inserted before the next is numbered, two
      // blank-number vouchers in a row get 13 and 14.
      h.number = *highest + 1;
    }
    auto made = vouchers.insert(s.org_id, h, s.user_id, lines, now);
    // A "duplicate" error from the insert means the data changed between the check and the insert,
    // so it is reported as data_changed. Any other error is passed through.
    if (!made) return made.error().code == "duplicate" ? Result<std::vector<std::int64_t>>(data_changed()) : made.error();
    for (auto i : lines_of) ids[i] = *made;
  }
  return ids;
}

Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        // Rebuilds a voucher key from word, date and formatted number, so all lines of one stored
        // voucher share a key.
        const std::string key = r.text(1) + "-" + r.text(2) + "-" + accounting::format_voucher_no(static_cast<int>(r.integer(3)));
        // Cells follow the field order: the "E"-prefixed entry id, key, date, word, number,
        // summary, subject code, debit, credit and attachments. The SQL turns a zero amount into
        // NULL, which becomes an empty cell, so each line shows only its own side.
        return visit({"E" + std::to_string(r.integer(0)), key, r.text(2), r.text(1), std::to_string(r.integer(3)), r.text(4),
                      r.text(5), r.is_null(6) ? std::string() : Money{r.integer(6)}.to_string(),
                      r.is_null(7) ? std::string() : Money{r.integer(7)}.to_string(), std::to_string(r.integer(8))});
      },
      "SELECT e.id, v.voucher_type, v.voucher_date, v.voucher_no, e.summary, s.subject_code,"
      " CASE WHEN e.debit_cents <> 0 THEN e.debit_cents END, CASE WHEN e.credit_cents <> 0 THEN e.credit_cents END,"
      " v.attachment_count FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id AND v.org_id = e.org_id"
      " LEFT JOIN accounting_subjects s ON s.id = e.subject_id AND s.org_id = e.org_id WHERE e.org_id = ?"
      " ORDER BY v.voucher_date, v.voucher_type, v.voucher_no, e.entry_no",
      org_id);
}

}  // namespace

Dataset vouchers_dataset() {
  DatasetDef def{"vouchers", "历史凭证", "Historical vouchers",
                 "每行一条分录，凭证键相同的行组成一张凭证且须借贷平衡；导入后为待审核，凭证号为空时按期间续号",
                 "One entry line per row; rows sharing a voucher key form one voucher, which must balance. Imported "
                 "vouchers are pending review; a blank number takes the period's next",
                 {source_id_field({"分录ID", "entry id"}),
                  field("voucherKey", "凭证键", "Voucher key", true, FieldKind::text, {"凭证ID", "voucher id", "voucher key"}),
                  field("date", "凭证日期", "Voucher date", true, FieldKind::day, {"日期", "date", "voucher date"}),
                  field("word", "凭证字", "Voucher word", false, FieldKind::text, {"字", "word"}),
                  field("number", "凭证号", "Voucher number", false, FieldKind::integer, {"号", "voucher no", "number"}),
                  field("summary", "摘要", "Summary", true, FieldKind::text, {"summary", "说明"}),
                  field("subjectCode", "科目编码", "Subject code", true, FieldKind::text, {"科目代码", "subject code", "科目"}),
                  field("debit", "借方金额", "Debit", false, FieldKind::money, {"借方", "debit"}),
                  field("credit", "贷方金额", "Credit", false, FieldKind::money, {"贷方", "credit"}),
                  field("attachments", "附件数", "Attachments", false, FieldKind::integer, {"附件", "attachments"})}};
  def.check_rows = check_rows;
  // Before any row is checked, makes sure the org's books exist, since the period and subject
  // lookups need them.
  auto prepare = [](db::Db& db, std::int64_t org_id) { return accounting::ensure_books(db, org_id, now_ms()); };
  return {std::move(def), {.prepare = prepare, .check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration
