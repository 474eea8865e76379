#include "settlement/settlement_posting.h"

#include "accounting/setup/books.h"
#include "accounting/setup/period_repository.h"
#include "accounting/setup/period_rules.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/vouchers/voucher_numbering.h"
#include "accounting/vouchers/voucher_repository.h"
#include "accounting/vouchers/voucher_rules.h"
#include "clock.h"
#include "db/concurrency.h"
#include "errors.h"
#include "i18n.h"
#include "settlement/settlement_repository.h"

namespace tovrel::settlement {

namespace {

std::string bucket_label(std::string_view bucket) {
  if (bucket == "receivable") return tr("回款", "payout");
  if (bucket == "principal") return tr("销售额", "sales");
  if (bucket == "commission") return tr("佣金", "commission");
  if (bucket == "fba") return tr("FBA 费用", "FBA fees");
  if (bucket == "advertising") return tr("广告费", "advertising");
  if (bucket == "refund") return tr("退款", "refunds");
  return tr("其他费用", "other fees");
}

}  // namespace

std::string_view default_subject(std::string_view bucket) {
  if (bucket == "receivable") return "112201";
  if (bucket == "principal" || bucket == "refund") return "6001";
  if (bucket == "commission") return "660101";
  if (bucket == "fba") return "660102";
  if (bucket == "advertising") return "660103";
  return "660106";
}

Result<std::map<std::string, std::string>> subject_map(db::Sql& sql, std::int64_t org_id, std::int64_t shop_id) {
  std::map<std::string, std::string> out;
  for (auto bucket : kPostedBuckets) out[std::string(bucket)] = std::string(default_subject(bucket));
  auto rows = sql.query(
      "SELECT bucket, subject_code, shop_id FROM settlement_subject_maps WHERE org_id = ? AND (shop_id = 0 OR shop_id = ?)"
      " ORDER BY shop_id",
      org_id, shop_id);
  if (!rows) return rows.error();
  for (const auto& r : *rows) out[r.text(0)] = r.text(1);  // the store's own rows come last and win
  return out;
}

Result<void> save_subject_map(db::Sql& sql, std::int64_t org_id, std::int64_t shop_id,
                              const std::map<std::string, std::string>& subjects, std::int64_t now_ms) {
  if (shop_id != 0) {
    auto shop = sql.query_one("SELECT id FROM shops WHERE org_id = ? AND id = ?", org_id, shop_id);
    if (!shop) return shop.error();
    if (!*shop) return not_found(tr("店铺不存在", "No such store"));
  }
  accounting::SubjectRepository chart(sql);
  for (const auto& [bucket, code] : subjects) {
    if (std::find(std::begin(kPostedBuckets), std::end(kPostedBuckets), bucket) == std::end(kPostedBuckets))
      return invalid(tr("未知的结算科目项：", "Unknown settlement item: ") + bucket.substr(0, 40));
    auto subject = chart.find_by_code(org_id, code);
    if (!subject) return subject.error();
    if (!*subject) return invalid(tr("会计科目不存在：", "No such subject: ") + code.substr(0, 40));
    if (!(*subject)->is_leaf || !(*subject)->enabled)
      return invalid(tr("科目 ", "Subject ") + code + tr(" 须是启用的末级科目", " must be an enabled leaf subject"));
    auto saved = sql.execute(
        "INSERT INTO settlement_subject_maps (org_id, shop_id, bucket, subject_code, updated_at) VALUES (?, ?, ?, ?, ?)"
        " ON CONFLICT (org_id, shop_id, bucket) DO UPDATE SET subject_code = excluded.subject_code, updated_at = excluded.updated_at",
        org_id, shop_id, bucket, code, now_ms);
    if (!saved) return saved.error();
  }
  return {};
}

Result<PostedVoucher> post_settlement(db::Db& db, std::int64_t org_id, std::int64_t user_id, const code::Actor& actor,
                                      std::string_view settlement_id) {
  if (auto books = accounting::ensure_books(db, org_id, now_ms()); !books) return books.error();
  PostedVoucher posted;
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    SettlementRepository settlements(tx);
    auto found = settlements.find(org_id, settlement_id);
    if (!found) return found.error();
    if (!*found) return not_found(tr("结算不存在", "No such settlement"));
    // Held and read again, so a second posting of the same settlement waits for this one and then
    // names the voucher it made.
    auto held = tx.query("SELECT s.id FROM amazon_settlements s WHERE s.org_id = ? AND s.id = ?" +
                             db::lock_clause(tx, db::RowLock::exclusive, "s"),
                         org_id, (*found)->id);
    if (!held) return held.error();
    found = settlements.find(org_id, settlement_id);
    if (!found) return found.error();
    if (!*found) return not_found(tr("结算不存在", "No such settlement"));
    const auto& head = **found;
    accounting::VoucherRepository vouchers(tx);
    if (head.voucher_id) {
      auto existing = vouchers.find_headers(org_id, {*head.voucher_id});
      if (!existing) return existing.error();
      if (!existing->empty())
        return conflict(tr("结算 ", "Settlement ") + head.settlement_id + tr(" 已生成凭证 ", " is already in voucher ") +
                        accounting::voucher_label(existing->front().word, existing->front().number));
    }
    if (!head.deposit_at) return invalid(tr("结算没有转账日期，无法入账", "The settlement has no deposit date to book it on"));
    const Date day = utc_date_of(*head.deposit_at);

    // Exclusively: the voucher is numbered from the period's highest number.
    auto period = accounting::PeriodRepository(tx).lock_for_date(org_id, day, db::RowLock::exclusive);
    if (!period) return period.error();
    if (!*period)
      return conflict(tr("转账日期 ", "The deposit date ") + day.to_string() +
                      tr(" 不在任何会计期间内，请先建立该会计期间", " is in no accounting period; create that period first"));
    if (auto open = accounting::check_accepts_changes(**period); !open) return open;

    auto sums = settlements.sums_of(org_id, head.id);
    if (!sums) return sums.error();
    YuanConverter yuan(tx, org_id);
    auto cny = yuan.convert(*sums, head.currency, day);
    if (!cny) return cny.error();
    auto subjects = subject_map(tx, org_id, head.shop_id);
    if (!subjects) return subjects.error();

    // Income on the credit side, costs on the debit side, each as the report signs it (a negative
    // figure moves to the other side); the payout is what they leave, so the voucher balances.
    struct Booked {
      std::string bucket;
      std::int64_t debit = 0, credit = 0;
    };
    std::vector<Booked> booked;
    auto book = [&](std::string bucket, std::int64_t debit_side) {
      if (debit_side == 0) return;
      booked.push_back(debit_side > 0 ? Booked{bucket, debit_side, 0} : Booked{bucket, 0, -debit_side});
    };
    book("receivable", cny->net());
    book("principal", -cny->income());
    for (Bucket b : {Bucket::commission, Bucket::fba, Bucket::advertising, Bucket::refund, Bucket::other})
      book(std::string(bucket_name(b)), -(*cny)[b]);
    if (booked.size() < 2) return invalid(tr("结算没有可入账的金额", "The settlement has nothing to book"));

    std::map<std::int64_t, accounting::Subject> chart;
    std::vector<accounting::EntryLine> lines;
    const std::string title = tr("Amazon 结算 ", "Amazon settlement ") + head.settlement_id;
    for (const auto& b : booked) {
      const std::string& code = subjects->at(b.bucket);
      auto subject = accounting::SubjectRepository(tx).find_by_code(org_id, code);
      if (!subject) return subject.error();
      if (!*subject) return invalid(tr("结算科目映射中的科目不存在：", "A mapped settlement subject does not exist: ") + code);
      chart.emplace((*subject)->id, **subject);
      lines.push_back({std::nullopt, title + " " + bucket_label(b.bucket), (*subject)->id, Money{b.debit}, Money{b.credit}});
    }
    if (auto complete = accounting::check_complete(lines, chart); !complete) return complete;

    auto number = accounting::next_voucher_number(tx, org_id, actor, **period, "记", day);
    if (!number) return number.error();
    auto preparer = vouchers.user_name(org_id, user_id);
    if (!preparer) return preparer.error();
    accounting::VoucherHeader h;
    h.period_id = (*period)->id;
    h.word = "记";
    h.number = *number;
    h.date = day;
    h.status = accounting::VoucherStatus::draft;
    h.original_doc_no = head.settlement_id;
    h.remark = title + (head.shop_name.empty() ? std::string() : tr("（", " (") + head.shop_name + tr("）", ")"));
    h.preparer_name = *preparer;
    auto made = vouchers.insert(org_id, h, user_id, lines, now_ms());
    if (!made) return made.error();
    // The condition makes a second posting racing this one find nothing to link, and fail whole.
    auto linked = tx.execute(
        "UPDATE amazon_settlements SET voucher_id = ? WHERE org_id = ? AND id = ? AND (voucher_id IS NULL OR voucher_id = ?)",
        *made, org_id, head.id, head.voucher_id.value_or(0));
    if (!linked) return linked.error();
    if (*linked != 1) return conflict(tr("结算 ", "Settlement ") + head.settlement_id + tr(" 正在生成凭证", " is being posted already"));
    posted = {*made, accounting::voucher_label(h.word, h.number)};
    return {};
  });
  if (!done) return done.error();
  return posted;
}

}  // namespace tovrel::settlement
