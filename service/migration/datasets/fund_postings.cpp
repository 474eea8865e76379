// Money in and out of the fund accounts as the former system's journal kept it. Each row becomes one
// posting written by the journal itself, so the day sums and the account balance move with it.
#include "funds/journal/journal_repository.h"
#include "funds/accounts/fund_setup.h"
#include "clock.h"
#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"

namespace tovrel::migration {

namespace {

// Only an amount that parses and is zero or below is flagged here. The sign lives in the direction
// column, so money going out is written as, for example, amount 12.50 with direction out, never as
// -12.50.
void check_rows(std::vector<PreviewRow>& rows) {
  for (auto& row : rows)
    if (auto amount = money_of(row.data, "amount"); amount && amount->cents <= 0)
      row.errors.push_back(tr("金额须大于 0，收支方向由“收支方向”列表示", "The amount must be above 0; the direction column says in or out"));
}

// Holds what a row's names resolve to. When problem is set, the ids for the step that failed and
// any later step stay empty.
struct References {
  std::optional<std::int64_t> account_id, fee_item_id;
  std::string problem;
};

// Looks names up in order and stops at the first failure, so a row reports at most one problem.
// The account is checked first, then the fee item.
Result<References> references_of(db::Sql& sql, std::int64_t org_id, const nlohmann::json& d) {
  References out;
  auto account = sql.query_one("SELECT id, status FROM fund_accounts WHERE org_id = ? AND account_name = ?", org_id,
                               text_of(d, "account"));
  if (!account) return account.error();
  if (!*account) {
    out.problem = tr("资金账户不存在：" + text_of(d, "account"), "No such fund account: " + text_of(d, "account"));
    return out;
  }
  // Only status 1 counts as a live account. Any other value gets the deleted message.
  if ((*account)->integer(1) != 1) {
    out.problem = tr("资金账户已删除：" + text_of(d, "account"), "The fund account is deleted: " + text_of(d, "account"));
    return out;
  }
  out.account_id = (*account)->integer(0);
  // Hidden items are excluded, so naming a hidden item reads the same as naming one that does not
  // exist.
  auto item = sql.query_one("SELECT id FROM fund_fee_items WHERE org_id = ? AND item_name = ? AND hidden = 0", org_id,
                            text_of(d, "feeItem"));
  if (!item) return item.error();
  if (!*item) {
    out.problem = tr("收支项目不存在：" + text_of(d, "feeItem"), "No such income/expense item: " + text_of(d, "feeItem"));
    return out;
  }
  out.fee_item_id = (*item)->integer(0);
  return out;
}

// A row is refused only when its references fail. No existing posting is looked up, so this check
// raises no clash.
Result<Verdict> check(db::Sql& sql, const Scope& s, const nlohmann::json& d) {
  auto refs = references_of(sql, s.org_id, d);
  if (!refs) return refs.error();
  if (!refs->problem.empty()) return refuse(refs->problem);
  return accept();
}

// The journal is built once and used for the whole batch. References are resolved again because
// accounts or items may have changed after the preview; a failure now is reported as data_changed
// rather than as a refusal.
Result<std::vector<std::int64_t>> insert(db::Sql& sql, const Scope& s, const std::vector<nlohmann::json>& rows,
                                         std::int64_t now) {
  funds::JournalRepository journal(sql);
  return insert_each(rows, [&](const nlohmann::json& d) -> Result<std::int64_t> {
    auto refs = references_of(sql, s.org_id, d);
    if (!refs) return refs.error();
    if (!refs->problem.empty()) return data_changed();
    funds::PostingInput p;
    p.account_id = *refs->account_id;
    p.fee_item_id = refs->fee_item_id;
    p.direction = *funds::direction_from(text_of(d, "direction"));
    p.amount = *money_of(d, "amount");
    p.posted_at_ms = *ms_of(d, "postedAt");
    p.doc_no = text_of(d, "docNo");
    p.sku = text_of(d, "sku");
    p.remark = text_of(d, "remark");
    // Marks the posting as created by the import.
    p.source_kind = "import";
    // The id the journal returns is the one insert_each collects for this row.
    return journal.add(s.org_id, p, s.user_id, now);
  });
}

// Emits cells in the field order (source id, account, direction, amount, time, item, document,
// SKU, remark), with an F-prefixed id. Cancelled postings are left out, and a posting with no fee
// item shows an empty item cell.
Result<void> each_current(db::Sql& sql, std::int64_t org_id, const CellVisitor& visit) {
  return sql.each_row(
      [&](const db::Row& r) {
        return visit({"F" + std::to_string(r.integer(0)), r.text(1), r.text(2), Money{r.integer(3)}.to_string(),
                      format_utc_iso(r.integer(4)), r.text(5), r.text(6), r.text(7), r.text(8)});
      },
      "SELECT p.id, a.account_name, p.direction, p.amount_cents, p.posted_at, COALESCE(i.item_name, ''), p.doc_no, p.sku, p.remark"
      " FROM fund_postings p JOIN fund_accounts a ON a.id = p.account_id AND a.org_id = p.org_id"
      " LEFT JOIN fund_fee_items i ON i.id = p.fee_item_id AND i.org_id = p.org_id"
      " WHERE p.org_id = ? AND p.cancelled_at IS NULL ORDER BY p.posted_at, p.id",
      org_id);
}

}  // namespace

Dataset fund_postings_dataset() {
  DatasetDef def{"fund_postings", "资金流水", "Fund journal postings",
                 "资金账户的收入与支出：账户与收支项目按名称对应（见参照表），金额为正数，方向为 收入 / 支出",
                 "Money in and out of the fund accounts: account and income/expense item by name (see the references), "
                 "a positive amount and the direction in or out",
                 {source_id_field({"流水ID", "posting id"}),
                  field("account", "资金账户", "Fund account", true, FieldKind::text, {"账户", "账户名称", "account"}),
                  field("direction", "收支方向", "Direction", true, FieldKind::direction, {"方向", "收支", "type", "direction"}),
                  field("amount", "金额", "Amount", true, FieldKind::money, {"amount"}),
                  field("postedAt", "记账时间", "Posted at", true, FieldKind::time, {"时间", "日期", "记账日期", "date", "time"}),
                  field("feeItem", "收支项目", "Income/expense item", true, FieldKind::text, {"费用类型", "项目", "fee item"}),
                  field("docNo", "单据号", "Document number", false, FieldKind::text, {"单号", "document no"}),
                  field("sku", "SKU", "SKU", false),
                  field("remark", "备注", "Remark", false, FieldKind::text, {"remark", "说明"})}};
  def.check_rows = check_rows;
  // Runs the once-only fund setup for the org at the current time before any rows are checked or
  // inserted.
  auto prepare = [](db::Db& db, std::int64_t org_id) { return funds::ensure_fund_setup_once(db, org_id, now_ms()); };
  return {std::move(def), {.prepare = prepare, .check = check, .insert = insert, .each_current = each_current}};
}

}  // namespace tovrel::migration
