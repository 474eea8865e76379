/*
 * Turns one imported settlement into a single summary voucher and exposes that as two HTTP routes.
 * subject_map resolves every posted bucket to a subject code. post_settlement_in does the work
 * inside the caller's transaction: it locks the settlement row and refuses one already linked to
 * an existing voucher. It then picks an open period for the deposit day, sums the lines by kind,
 * converts them to yuan and puts the rounding into the exchange bucket, and finally inserts the
 * voucher and links it. post_settlement runs that in a retried transaction after ensure_books, and
 * each handler calls post_settlement once per settlement id.
 */
#include "settlement/settlement_posting.h"

#include <algorithm>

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
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"
#include "rates/rate_repository.h"
#include "settlement/line_kinds.h"
#include "settlement/settlement_repository.h"

namespace tovrel::settlement {

namespace {

// Text used on voucher lines and in error messages for a bucket; any name not listed here, "other"
// included, falls through to the other-fees label.
std::string bucket_label(std::string_view bucket) {
  if (bucket == "receivable") return tr("回款", "payout");
  if (bucket == "principal") return tr("销售额", "sales");
  if (bucket == "commission") return tr("佣金", "commission");
  if (bucket == "fba") return tr("FBA 费用", "FBA fees");
  if (bucket == "advertising") return tr("广告费", "advertising");
  if (bucket == "refund") return tr("退款", "refunds");
  if (bucket == "reserve") return tr("预留金", "reserve");
  if (bucket == "card") return tr("信用卡扣款", "card charges");
  if (bucket == "exchange") return tr("折算差额", "conversion rounding");
  return tr("其他费用", "other fees");
}

}  // namespace

// Fallback codes that subject_map starts from before stored rows replace them; principal and
// refund share one code, and any bucket not matched, such as "other", gets the last one.
std::string_view default_subject(std::string_view bucket) {
  if (bucket == "receivable") return "112201";
  if (bucket == "principal" || bucket == "refund") return "6001";
  if (bucket == "commission") return "660101";
  if (bucket == "fba") return "660102";
  if (bucket == "advertising") return "660103";
  if (bucket == "reserve") return "1221";
  if (bucket == "card") return "2241";
  if (bucket == "exchange") return "660302";
  return "660106";
}

// Every bucket of kPostedBuckets gets a default first, so the map always has a key for each of
// them and the posting loop's subjects->at cannot miss one.
Result<std::map<std::string, std::string>> subject_map(db::Sql& sql, std::int64_t org_id, std::int64_t shop_id) {
  std::map<std::string, std::string> out;
  for (auto bucket : kPostedBuckets) out[std::string(bucket)] = std::string(default_subject(bucket));
  // Only rows of this organisation at shop 0 or at this very shop are read; mappings of other
  // stores never enter the map.
  auto rows = sql.query(
      "SELECT bucket, subject_code, shop_id FROM settlement_subject_maps WHERE org_id = ? AND (shop_id = 0 OR shop_id = ?)"
      " ORDER BY shop_id",
      org_id, shop_id);
  if (!rows) return rows.error();
  for (const auto& r : *rows) out[r.text(0)] = r.text(1);  // the store's own rows come last and win
  return out;
}

// Entries are checked and written one at a time, and the first bad one returns at once, so entries
// written before it stay written unless the caller's transaction is rolled back.
Result<void> save_subject_map(db::Sql& sql, std::int64_t org_id, std::int64_t shop_id,
                              const std::map<std::string, std::string>& subjects, std::int64_t now_ms) {
  // Shop 0 is the organisation-wide mapping and needs no store row; any other id must name a store
  // of this organisation.
  if (shop_id != 0) {
    auto shop = sql.query_one("SELECT id FROM shops WHERE org_id = ? AND id = ?", org_id, shop_id);
    if (!shop) return shop.error();
    if (!*shop) return not_found(tr("店铺不存在", "No such store"));
  }
  accounting::SubjectRepository chart(sql);
  for (const auto& [bucket, code] : subjects) {
    // Only bucket names found in kPostedBuckets are accepted; the name is cut to 40 characters in
    // the message.
    if (std::find(std::begin(kPostedBuckets), std::end(kPostedBuckets), bucket) == std::end(kPostedBuckets))
      return invalid(tr("未知的结算科目项：", "Unknown settlement item: ") + bucket.substr(0, 40));
    auto subject = chart.find_by_code(org_id, code);
    if (!subject) return subject.error();
    if (!*subject) return invalid(tr("会计科目不存在：", "No such subject: ") + code.substr(0, 40));
    // post_settlement_in checks the same leaf and enabled conditions again when it builds the
    // voucher lines.
    if (!(*subject)->is_leaf || !(*subject)->enabled)
      return invalid(tr("科目 ", "Subject ") + code + tr(" 须是启用的末级科目", " must be an enabled leaf subject"));
    // The conflict target (org_id, shop_id, bucket) makes saving a bucket again replace its code
    // and timestamp instead of adding a row.
    auto saved = sql.execute(
        "INSERT INTO settlement_subject_maps (org_id, shop_id, bucket, subject_code, updated_at) VALUES (?, ?, ?, ?, ?)"
        " ON CONFLICT (org_id, shop_id, bucket) DO UPDATE SET subject_code = excluded.subject_code, updated_at = excluded.updated_at",
        org_id, shop_id, bucket, code, now_ms);
    if (!saved) return saved.error();
  }
  return {};
}

Result<PostedVoucher> post_settlement_in(db::Sql& tx, std::int64_t org_id, std::int64_t user_id, const code::Actor& actor,
                                         std::string_view settlement_id) {
  // Filled inside the immediately invoked lambda and returned only when that lambda succeeds, so
  // every step can return an error early.
  PostedVoucher posted;
  auto done = [&]() -> Result<void> {
    SettlementRepository settlements(tx);
    // This first read only serves to learn the settlement's internal id so its row can be locked.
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
    // A voucher_id whose voucher no longer exists is ignored, so a settlement whose voucher was
    // deleted can be posted again; the stale id is then handed to the conditional link update.
    if (head.voucher_id) {
      auto existing = vouchers.find_headers(org_id, {*head.voucher_id});
      if (!existing) return existing.error();
      if (!existing->empty())
        return conflict(tr("结算 ", "Settlement ") + head.settlement_id + tr(" 已生成凭证 ", " is already in voucher ") +
                        accounting::voucher_label(existing->front().word, existing->front().number));
    }
    // Without a deposit timestamp there is no day to book on, so the settlement is refused before
    // any period is locked.
    if (!head.deposit_at) return invalid(tr("结算没有转账日期，无法入账", "The settlement has no deposit date to book it on"));
    // deposit_day is the UTC day of the deposit and stays the rate date for every conversion, even
    // when day moves on to a later period.
    const Date deposit_day = utc_date_of(*head.deposit_at);
    Date day = deposit_day;

    // Exclusively: the voucher is numbered from the period's highest number.
    accounting::PeriodRepository periods(tx);
    auto period = periods.lock_for_date(org_id, day, db::RowLock::exclusive);
    if (!period) return period.error();
    if (!*period)
      return conflict(tr("转账日期 ", "The deposit date ") + day.to_string() +
                      tr(" 不在任何会计期间内，请先建立该会计期间", " is in no accounting period; create that period first"));
    // A closed month stays as it was closed: the money is booked on the first day of the next open one.
    if ((*period)->status == static_cast<int>(accounting::PeriodStatus::closed)) {
      const std::string closed = (*period)->code;
      // Only the first open period after the day is taken; its start becomes the voucher date, and
      // note tells the caller about the move.
      period = periods.lock_first_open_after(org_id, day, db::RowLock::exclusive);
      if (!period) return period.error();
      if (!*period)
        return conflict(tr("会计期间 ", "Period ") + closed +
                        tr(" 已结账，其后也没有开启的会计期间", " is closed and no open period follows it"));
      day = (*period)->start;
      posted.note = tr("会计期间 ", "Period ") + closed + tr(" 已结账，凭证记入 ", " is closed; the voucher is booked in ") +
                    (*period)->code + tr("，日期 ", ", dated ") + day.to_string();
    }
    // Last check that the chosen period accepts vouchers; its failure is returned as it is.
    if (auto open = accounting::check_accepts_changes(**period); !open) return open;

    // Each kind summed in the report's currency, signs as the report gives them (income positive).
    std::map<std::string, std::int64_t> kinds;
    // lines_total sums every line whatever its kind, so it can be compared with the deposit total.
    std::int64_t lines_total = 0;
    auto read = tx.each_row(
        [&](const db::Row& r) -> Result<void> {
          const std::int64_t cents = r.integer(1);
          auto& slot = kinds[r.text(0)];
          // __builtin_add_overflow returns true when the sum passes the int64 range, so overflow
          // in either the per-kind slot or the overall total stops the posting.
          if (__builtin_add_overflow(slot, cents, &slot) || __builtin_add_overflow(lines_total, cents, &lines_total))
            return invalid(tr("结算金额合计超出金额范围", "The settlement sums go beyond the amount limit"));
          return {};
        },
        std::string("SELECT k.posted_as, l.amount_cents FROM amazon_settlement_lines l") + kKindJoin +
            " WHERE l.org_id = ? AND l.settlement_ref = ?",
        org_id, head.id);
    if (!read) return read.error();
    // The bank line is the deposit; lines that do not add up to it would leave the difference
    // posing as a conversion rounding.
    if (lines_total != head.total.cents)
      return invalid(tr("结算明细合计 ", "The settlement's lines add up to ") + Money{lines_total}.to_string() +
                     tr("，与转账金额 ", ", not to its deposit of ") + head.total.to_string() + tr(" 不符，无法入账", "; it cannot be booked"));

    // The deposit is converted once as a whole, each kind on its own; both use the deposit day's
    // rate.
    YuanConverter yuan(tx, org_id);
    auto bank = yuan.convert(head.total, head.currency, deposit_day);
    if (!bank) return bank.error();
    auto subjects = subject_map(tx, org_id, head.shop_id);
    if (!subjects) return subjects.error();

    // The deposit on the debit side (a negative one on the credit side); income and whatever brought
    // money in on the credit side, costs and money held back on the debit side.
    std::map<std::string, std::int64_t> debit_side, original_side;
    // Worked example: deposit 100.00 at rate 7.10 gives receivable debit 710.00; principal 150.00
    // converts to 1065.00 and ends at -1065.00 (a credit), fees of -30.00 and -20.00 end at
    // +213.00 and +142.00 (debits), and left is 0. If the per-kind yuan amounts summed to 0.01
    // less, left would be 0.01 and exchange would get -0.01, a 0.01 credit, so debits equal
    // credits.
    debit_side["receivable"] = bank->cents;
    original_side["receivable"] = head.total.cents;
    std::int64_t left = bank->cents;
    for (const auto& [kind, cents] : kinds) {
      auto cny = yuan.convert(Money{cents}, head.currency, deposit_day);
      if (!cny) return cny.error();
      debit_side[kind] -= cny->cents;
      original_side[kind] -= cents;
      left -= cny->cents;
    }
    debit_side["exchange"] = -left;
    // Maps subject ids to the currency each is kept in; a subject absent from it gets no foreign
    // amount on its line.
    auto kept = vouchers.subject_currencies(org_id);
    if (!kept) return kept.error();
    auto currency = rates::currency_code(head.currency);
    if (!currency) return currency.error();
    // Looked up at most once, on the first line that needs a foreign amount, and reused for the
    // rest.
    std::optional<rates::Rate> deposit_rate;

    std::map<std::int64_t, accounting::Subject> chart;
    std::vector<accounting::EntryLine> lines;
    const std::string title = tr("Amazon 结算 ", "Amazon settlement ") + head.settlement_id;
    // Lines come out in kPostedBuckets order, and a bucket whose balance is zero (often exchange)
    // gets no line.
    for (auto bucket : kPostedBuckets) {
      auto it = debit_side.find(std::string(bucket));
      if (it == debit_side.end() || it->second == 0) continue;
      const std::string& code = subjects->at(it->first);
      auto subject = accounting::SubjectRepository(tx).find_by_code(org_id, code);
      if (!subject) return subject.error();
      if (!*subject || !(*subject)->is_leaf || !(*subject)->enabled)
        return invalid(tr("结算项“", "The settlement item \"") + bucket_label(it->first) +
                       tr("”没有可用的科目（", "\" has no usable subject (") + code +
                       tr("），请在科目映射中指定启用的末级科目", "); map it to an enabled leaf subject"));
      chart.emplace((*subject)->id, **subject);
      const std::int64_t d = it->second;
      // A positive balance goes to debit, and a negative one to credit as a positive amount: d =
      // -1065.00 gives debit 0 and credit 1065.00.
      lines.push_back({std::nullopt, title + " " + bucket_label(it->first), (*subject)->id, Money{d > 0 ? d : 0},
                       Money{d < 0 ? -d : 0}});
      // A subject kept in the settlement's currency carries the money in that currency too (the
      // bank line: the deposit itself); one kept in another currency cannot hold it.
      auto in = kept->find((*subject)->id);
      if (in == kept->end()) continue;
      // The exchange bucket has no amount in the settlement's currency, so it may never sit on a
      // subject kept in a foreign currency.
      if (in->second != *currency || bucket == "exchange")
        return invalid(tr("结算项“", "The settlement item \"") + bucket_label(it->first) + tr("”的科目 ", "\" is mapped to ") + code +
                       tr("，该科目以 ", ", which is kept in ") + in->second + tr(" 核算，不能记入 ", "; it cannot hold ") + *currency +
                       tr(" 结算的金额", " settlement money"));
      if (!deposit_rate) {
        auto used = rates::RateRepository(tx).rate_on(org_id, *currency, deposit_day);
        if (!used) return used.error();
        if (!*used)
          return conflict(*currency + tr(" 在 ", " has no rate on ") + deposit_day.to_string() + tr(" 没有汇率", ""));
        deposit_rate = (*used)->rate;
      }
      // original_side carries the same sign as debit_side, so the foreign amount follows the
      // line's side: a credited principal of 150.00 holds original -150.00, negated here to
      // 150.00.
      const std::int64_t original = original_side[it->first];
      lines.back().foreign = accounting::ForeignAmount{*currency, Money{d > 0 ? original : -original}, *deposit_rate};
    }
    if (auto foreign = accounting::check_foreign_lines(lines, *kept, true); !foreign) return foreign;
    // With every kind at zero only the receivable line is left, with no counter entry, so fewer
    // than two lines is refused.
    if (lines.size() < 2) return invalid(tr("结算没有可入账的金额", "The settlement has nothing to book"));
    if (auto complete = accounting::check_complete(lines, chart); !complete) return complete;

    // Numbered in the chosen period and on day, which may be the next open period's start rather
    // than the deposit day.
    auto number = accounting::next_voucher_number(tx, org_id, actor, **period, "记", day);
    if (!number) return number.error();
    auto preparer = vouchers.user_name(org_id, user_id);
    if (!preparer) return preparer.error();
    accounting::VoucherHeader h;
    h.period_id = (*period)->id;
    h.word = "记";
    h.number = *number;
    h.date = day;
    // Complete as made, so the list's batch review takes it without opening each one.
    h.status = accounting::VoucherStatus::pending;
    h.original_doc_no = head.settlement_id;
    h.remark = title + (head.shop_name.empty() ? std::string() : tr("（", " (") + head.shop_name + tr("）", ")"));
    // When the voucher is dated in a later period, the remark keeps the real deposit day.
    if (day != deposit_day) h.remark += tr("，转账日 ", ", deposited ") + deposit_day.to_string();
    h.preparer_name = *preparer;
    auto made = vouchers.insert(org_id, h, user_id, lines, now_ms());
    if (!made) return made.error();
    // The condition makes a second posting racing this one find nothing to link, and fail whole.
    auto linked = tx.execute(
        "UPDATE amazon_settlements SET voucher_id = ? WHERE org_id = ? AND id = ? AND (voucher_id IS NULL OR voucher_id = ?)",
        *made, org_id, head.id, head.voucher_id.value_or(0));
    if (!linked) return linked.error();
    // The update matches the row only while voucher_id is still empty or still the stale id read
    // earlier (0 when there was none), so exactly one row must change; anything else means another
    // posting linked first, and the error rolls back the voucher just inserted.
    if (*linked != 1) return conflict(tr("结算 ", "Settlement ") + head.settlement_id + tr(" 正在生成凭证", " is being posted already"));
    posted.voucher_id = *made;
    posted.label = accounting::voucher_label(h.word, h.number);
    return {};
  }();
  if (!done) return done.error();
  return posted;
}

// ensure_books runs before and outside the transaction; the retry wrapper may run the lambda more
// than once, and posted is overwritten by each attempt that succeeds.
Result<PostedVoucher> post_settlement(db::Db& db, std::int64_t org_id, std::int64_t user_id, const code::Actor& actor,
                                      std::string_view settlement_id) {
  if (auto books = accounting::ensure_books(db, org_id, now_ms()); !books) return books.error();
  PostedVoucher posted;
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    auto made = post_settlement_in(tx, org_id, user_id, actor, settlement_id);
    if (!made) return made.error();
    posted = *made;
    return {};
  });
  if (!done) return done.error();
  return posted;
}

namespace {

using nlohmann::json;

// voucherId goes out as a string, and note is null unless the voucher was moved to a later period.
json posted_json(const PostedVoucher& p) {
  return {{"voucherId", std::to_string(p.voucher_id)}, {"voucherLabel", p.label}, {"note", p.note ? json(*p.note) : json(nullptr)}};
}

// The id is required, at most 64 characters, and trimmed before the lookup; any posting failure is
// sent back as the error reply.
void handle_post(const http::Request& req, http::Response& res, const http::Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto id = http::required_text(*body, "settlementId", 64);
  if (!id) return http::reply_error(res, id.error());
  auto posted = post_settlement(db, caller.org_id, caller.user_id, code::actor_of(req, caller), http::trim(*id));
  if (!posted) return http::reply_error(res, posted.error());
  http::reply_json(res, 200, posted_json(*posted));
}

// Each settlement in its own transaction: one that cannot be booked is named with its reason and
// the others are posted all the same.
void handle_post_batch(const http::Request& req, http::Response& res, const http::Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto ids = body->find("settlementIds");
  if (ids == body->end() || !ids->is_array() || ids->empty())
    return http::reply_error(res, 400, tr("settlementIds 须是结算编号的列表", "settlementIds must list settlement ids"));
  // At most 200 ids of at most 64 characters each; one malformed entry refuses the whole request
  // before anything is posted.
  if (ids->size() > 200) return http::reply_error(res, 400, tr("一次最多入账 200 个结算", "At most 200 settlements at a time"));
  std::vector<std::string> wanted;
  for (const auto& id : *ids) {
    if (!id.is_string() || id.get<std::string>().size() > 64)
      return http::reply_error(res, 400, tr("结算编号须是文本", "Settlement ids must be text"));
    wanted.push_back(http::trim(id.get<std::string>()));
  }
  const auto actor = code::actor_of(req, caller);
  json results = json::array();
  std::int64_t posted_count = 0;
  // A repeated id is posted again in turn and is then refused, because the first one has already
  // committed and linked its voucher; it shows up as a failure.
  for (const auto& id : wanted) {
    auto posted = post_settlement(db, caller.org_id, caller.user_id, actor, id);
    json one = posted ? posted_json(*posted) : json{{"error", posted.error().message}};
    one["settlementId"] = id;
    if (posted) ++posted_count;
    results.push_back(std::move(one));
  }
  // Always answers 200; failed counts the ids whose result carries an error message instead of a
  // voucher.
  http::reply_json(res, 200, {{"posted", posted_count}, {"failed", static_cast<std::int64_t>(wanted.size()) - posted_count},
                              {"results", std::move(results)}});
}

// Adapts a four-argument handler to the router's three-argument Handler by capturing db by
// reference, so db must outlive the registered routes.
template <class F>
http::Handler with_db(db::Db& db, F f) {
  return [&db, f](const http::Request& req, http::Response& res, const http::Caller& caller) { f(req, res, caller, db); };
}

}  // namespace

// Both routes share the one db passed in.
void register_posting_routes(http::Router& router, db::Db& db) {
  router.post("finance/erp/settlement/post", with_db(db, handle_post));
  router.post("finance/erp/settlement/post-batch", with_db(db, handle_post_batch));
}

}  // namespace tovrel::settlement
