// Balances each subject carried into the books from before its first period: the ledgers' opening
// table. A file must balance, as the trial balance it came from did.
#include "accounting/setup/period_repository.h"
#include "accounting/setup/period_rules.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/setup/books.h"
#include "clock.h"
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"

namespace tovrel::migration {

namespace {

// Works in two stages. First each row is checked on its own. Only if every row passes are the
// sides summed, and a sum that overflows or does not balance is charged to the whole file.
void check_rows(std::vector<PreviewRow>& rows) {
  std::vector<Money> debits, credits;
  bool readable = true;
  for (auto& row : rows) {
    const auto debit = money_of(row.data, "debit"), credit = money_of(row.data, "credit");
    // A row that gives both a debit and a credit passes this check. Each side is stored as given.
    if (!debit && !credit) row.errors.push_back(tr("借方与贷方至少填写一项", "Give a debit or a credit"));
    if ((debit && debit->cents < 0) || (credit && credit->cents < 0))
      row.errors.push_back(tr("期初金额不能为负数，请填在另一方", "Opening amounts cannot be negative; put it on the other side"));
    // A bad row cancels the balance test, so the file never shows a difference computed from only
    // some of its rows.
    if (!row.errors.empty()) {
      readable = false;
      continue;
    }
    debits.push_back(debit.value_or(Money{}));
    credits.push_back(credit.value_or(Money{}));
  }
  // An empty file raises no balance error.
  if (!readable || rows.empty()) return;
  // checked_sum yields nothing on overflow, which takes the range message below instead of a
  // difference.
  const auto debit = checked_sum(debits), credit = checked_sum(credits);
  std::string problem;
  if (!debit || !credit)
    problem = tr("期初余额合计超出金额范围", "The opening balances add up beyond the amount limit");
  else if (debit->cents != credit->cents)
    problem = tr("期初余额借贷不平衡：借方合计 " + debit->to_string() + "，贷方合计 " + credit->to_string() + "，相差 " +
                     (*debit - *credit).to_string(),
                 "The opening balances do not balance: debits " + debit->to_string() + ", credits " + credit->to_string() +
                     ", difference " + (*debit - *credit).to_string());
  if (problem.empty()) return;
  // The same message goes on every row, so the file cannot be imported in part.
  for (auto& row : rows) row.errors.push_back(problem);
}

// The subject a row names into out, or why it cannot hold a balance of its own.
Result<Verdict> subject_for(db::Sql& sql, const Scope& s, const nlohmann::json& d, accounting::Subject& out) {
  // Fills out only when the row is accepted. On a refusal, out is left as the caller passed it.
  const std::string code = text_of(d, "subjectCode");
  auto subject = accounting::SubjectRepository(sql).find_by_code(s.org_id, code);
  if (!subject) return subject.error();
  if (!*subject) return refuse(tr("会计科目不存在：" + code, "No such subject: " + code));
  if (!(*subject)->is_leaf)
    return refuse(tr("科目 " + code + " 不是末级科目，期初余额须记在末级科目上",
                     "Subject " + code + " is not a leaf; opening balances belong on leaf subjects"));
  out = std::move(**subject);
  return accept();
}

// An opening balance counts in the figures of every period, so it may come in only while none is
// closed (or closing): a closed period's figures are final, as its vouchers are.
Result<Verdict> books_still_open(db::Sql& sql, const Scope& s) {
  // The first period in the repository's list order that no longer accepts changes is named in the
  // clash.
  auto periods = accounting::PeriodRepository(sql).list(s.org_id);
  if (!periods) return periods.error();
  for (const auto& p : *periods)
    if (!accounting::accepts_changes(p))
      return clash(tr("会计期间 " + p.name + " 已结账，期初余额会改变已结账期间的数字；请先反结账",
                      "The accounting period " + p.name + " is closed, and an opening balance would change its figures; reopen it first"));
  return accept();
}

// Checks run in order: open books, then the subject, then whether the subject already has a
// balance. The first non-empty verdict is returned as is.
Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  auto open = books_still_open(sql, s);
  if (!open || !open->status.empty()) return open;
  accounting::Subject subject;
  auto verdict = subject_for(sql, s, d, subject);
  if (!verdict || !verdict->status.empty()) return verdict;
  // Each subject holds one opening balance, keyed by subject id, which matches the subject-code
  // natural key.
  auto found = sql.query_one("SELECT subject_id FROM ledger_opening_balances WHERE org_id = ? AND subject_id = ?", s.org_id,
                             subject.id);
  if (!found) return found.error();
  if (*found) return clash(tr("此科目已有期初余额（不是从此来源导入的）", "This subject has an opening balance that did not come from this source"));
  return accept();
}

Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows,
                                         std::int64_t now) {
  // The periods are checked once for the whole batch. A period closed since the preview turns the
  // insert into a conflict before any row is written.
  auto open = books_still_open(sql, s);
  if (!open) return open.error();
  if (!open->status.empty()) return conflict(open->reason);
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    accounting::Subject subject;
    auto verdict = subject_for(sql, s, d, subject);
    if (!verdict) return verdict.error();
    if (!verdict->status.empty()) return data_changed();
    // The subject id serves as the record id. It is also the B-prefixed id that each_current
    // emits.
    const auto id = subject.id;
    auto made = sql.execute(
        "INSERT INTO ledger_opening_balances (org_id, subject_id, debit_cents, credit_cents, updated_at) VALUES (?, ?, ?, ?, ?)",
        s.org_id, id, cents_of(d, "debit").value_or(0), cents_of(d, "credit").value_or(0), now);
    if (!made) return made.error();
    return id;
  });
}

// Emits cells for source id, code, name, debit and credit, ordered by subject code.
Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        return visit({"B" + std::to_string(r.integer(0)), r.text(1), r.text(2), Money{r.integer(3)}.to_string(),
                      Money{r.integer(4)}.to_string()});
      },
      "SELECT s.id, s.subject_code, s.subject_name, o.debit_cents, o.credit_cents FROM ledger_opening_balances o"
      " JOIN accounting_subjects s ON s.id = o.subject_id AND s.org_id = o.org_id WHERE o.org_id = ? ORDER BY s.subject_code",
      org_id);
}

}  // namespace

Dataset opening_balances_dataset() {
  DatasetDef def{"opening_balances", "科目期初余额", "Subject opening balances",
                 "末级科目的期初借方、贷方余额（启用账套前的余额）；全部行借贷合计须平衡，且只能在尚无会计期间结账时导入",
                 "Opening debit and credit balances of leaf subjects (before the books' first period); the file must balance, "
                 "and it goes in only while no accounting period is closed",
                 {source_id_field(),
                  field("subjectCode", "科目编码", "Subject code", true, FieldKind::text, {"科目代码", "subject code", "code"}),
                  field("subjectName", "科目名称", "Subject name", false, FieldKind::text, {"科目", "subject name"}),
                  field("debit", "期初借方", "Opening debit", false, FieldKind::money, {"借方", "借方余额", "debit"}),
                  field("credit", "期初贷方", "Opening credit", false, FieldKind::money, {"贷方", "贷方余额", "credit"})}};
  def.check_rows = check_rows;
  def.natural_key = [](const nlohmann::json& d) { return text_of(d, "subjectCode"); };
  // Ensures the org's books exist, so subject and period lookups have something to read.
  auto prepare = [](db::Db& db, std::int64_t org_id) { return accounting::ensure_books(db, org_id, now_ms()); };
  return {std::move(def), {.prepare = prepare, .check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration
