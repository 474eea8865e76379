// Receipt calls: list, detail, save (create or edit), confirm and void. Confirmation books the
// yuan amount into the fund journal; voiding only marks the receipt and never touches the journal
// (a pending receipt has nothing booked, and a confirmed one cannot be voided).
#include <nlohmann/json.hpp>

#include "code/code_engine.h"
#include "errors.h"
#include "funds/books/fund_books.h"
#include "funds/funds_support.h"
#include "funds/journal/journal_repository.h"
#include "funds/payments/payment_rules.h"
#include "funds/receipts/receipt_actions.h"
#include "funds/receipts/receipt_repository.h"
#include "funds/receipts/receipt_rules.h"
#include "http/paging.h"
#include "i18n.h"
#include "rates/rate_repository.h"

namespace tovrel::funds {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Absent optional text is sent as JSON null rather than an empty string, so the page can tell
// "none" apart from "".
json text_or_null(const std::optional<std::string>& t) { return t ? json(*t) : json(nullptr); }

// Every id goes out as a decimal string, and every optional value that is unset (account, date,
// yuan amount, rate, posting, confirmation time) goes out as null. The yuan amount, rate, rate day
// and posting are filled only once a receipt is confirmed.
json receipt_json(const Receipt& r) {
  const auto& f = r.fields;
  json out = {{"id", std::to_string(r.id)},
              {"number", r.number},
              {"accountId", f.account_id ? json(std::to_string(*f.account_id)) : json(nullptr)},
              {"accountName", r.account_name},
              {"shopId", f.shop_id},
              {"source", f.source},
              {"amount", f.amount.to_string()},
              {"currency", f.currency},
              {"receiptDate", f.receipt_date ? json(f.receipt_date->to_string()) : json(nullptr)},
              {"status", r.status},
              {"settlementId", f.settlement_id},
              {"remark", f.remark},
              {"cnyAmount", r.cny_cents ? json(Money{*r.cny_cents}.to_string()) : json(nullptr)},
              {"rate", r.rate_micros ? json(rates::Rate{*r.rate_micros}.to_string()) : json(nullptr)},
              {"rateDay", text_or_null(r.rate_day)},
              {"postingId", r.posting_id ? json(std::to_string(*r.posting_id)) : json(nullptr)},
              {"confirmedAt", r.confirmed_at ? json(local_time_text(*r.confirmed_at)) : json(nullptr)}};
  return out;
}

// A missing, null or blank field is not an error: it yields an empty optional, meaning "no date".
// Only a non-blank text that is not a day is refused, and the message quotes the text as it was
// sent.
Result<std::optional<Date>> date_field(const json& body, std::string_view key) {
  auto text = http::optional_text(body, key, 30);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::optional<Date>{};
  // The page sends the day; a date-time with it is read by its day.
  auto day = Date::parse_day_of(http::trim(**text));
  if (!day) return invalid(tr("日期无效，格式应为 YYYY-MM-DD：", "Invalid date, expected YYYY-MM-DD: ") + http::describe(**text));
  return std::optional<Date>{*day};
}

// A missing key reads as an empty string. The length limit applies to the text as sent, before it
// is trimmed.
Result<std::string> trimmed(const json& body, std::string_view key, std::size_t max_length) {
  auto text = http::optional_text(body, key, max_length);
  if (!text) return text.error();
  return http::trim(text->value_or(""));
}

// Blanks fall back to defaults: an empty currency means CNY, and an empty source means "other".
// Any other currency must pass `currency_code`, and the source must be one of the known names. The
// amount is required, since `receipt_amount` refuses null. The account, date, shop, settlement and
// remark may all be left out.
Result<ReceiptFields> parse_fields(const json& body) {
  ReceiptFields f;
  auto amount = receipt_amount(body.contains("amount") ? body["amount"] : json(nullptr));
  if (!amount) return amount.error();
  f.amount = *amount;
  auto currency = trimmed(body, "currency", 10);
  if (!currency) return currency.error();
  if (currency->empty()) {
    f.currency = "CNY";
  } else {
    auto code = rates::currency_code(*currency);
    if (!code) return code.error();
    f.currency = *code;
  }
  auto source = trimmed(body, "source", 40);
  if (!source) return source.error();
  f.source = source->empty() ? "other" : *source;
  if (!is_receipt_source(f.source)) return invalid(tr("收款来源无效：", "Unknown receipt source: ") + http::describe(f.source));
  auto account = http::optional_id(body, "accountId");
  if (!account) return account.error();
  f.account_id = *account;
  auto day = date_field(body, "receiptDate");
  if (!day) return day.error();
  f.receipt_date = *day;
  // Each tuple holds the JSON key, the string field it fills and its own length limit. The remark
  // may hold 200 characters, and the two ids 100 each.
  for (auto [key, slot, max] : {std::tuple{"shopId", &f.shop_id, 100}, std::tuple{"settlementId", &f.settlement_id, 100},
                                std::tuple{"remark", &f.remark, 200}}) {
    auto text = trimmed(body, key, static_cast<std::size_t>(max));
    if (!text) return text.error();
    *slot = *text;
  }
  return f;
}

// An empty filter text means "no filter". Only the status is checked against the known names. The
// source and search texts go to the query as typed.
Result<ReceiptFilter> parse_filter(const json& body) {
  ReceiptFilter f;
  for (auto [key, slot] : {std::pair{"status", &f.status}, std::pair{"source", &f.source}, std::pair{"search", &f.search}}) {
    auto text = trimmed(body, key, 100);
    if (!text) return text.error();
    if (!text->empty()) *slot = *text;
  }
  if (f.status && !receipt_status_from(*f.status))
    return invalid(tr("收款单状态无效：", "Unknown receipt status: ") + http::describe(*f.status));
  auto from = date_field(body, "fromDate");
  if (!from) return from.error();
  f.from = *from;
  auto to = date_field(body, "toDate");
  if (!to) return to.error();
  f.to = *to;
  return f;
}

}  // namespace

// A receipt may name only a settlement of its own organisation (empty: none yet).
Result<void> check_settlement(ReceiptRepository& repo, std::int64_t org_id, const std::string& settlement_id) {
  // A receipt with no settlement id is simply not linked, so it passes without touching the
  // database.
  if (settlement_id.empty()) return {};
  auto known = repo.has_settlement(org_id, settlement_id);
  if (!known) return known.error();
  if (!*known) return invalid(tr("关联结算单不存在：", "No such settlement: ") + http::describe(settlement_id));
  return {};
}

namespace {

// The detail call passes an empty body, so there only what `id_field` reads from the request
// itself can supply the id.
Result<std::int64_t> required_id(const Request& req, const json& body) {
  auto id = id_field(req, body, "id");
  if (!id) return id.error();
  if (!*id) return invalid(tr("缺少收款单 id", "Missing receipt id"));
  return **id;
}

// `lock` is passed through to `find`, so a locked read keeps the row locked until the surrounding
// transaction ends.
Result<Receipt> found_receipt(ReceiptRepository& repo, std::int64_t org_id, std::int64_t id, bool lock = false) {
  auto found = repo.find(org_id, id, lock);
  if (!found) return found.error();
  if (!*found) return not_found(tr("收款单不存在", "Receipt not found"));
  return **found;
}

// Pages are read from "page" and "limit": 20 rows by default and at most 200. The rows go back
// under "records" together with the total count.
void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto filter = parse_filter(*body);
  if (!filter) return http::reply_error(res, filter.error());
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  auto page = ReceiptRepository(db).list(caller.org_id, *filter, *paging);
  if (!page) return http::reply_error(res, page.error());
  json rows = json::array();
  for (const auto& r : page->rows) rows.push_back(receipt_json(r));
  http::reply_json(res, 200, http::page_json(std::move(rows), page->total, "records"));
}

void handle_detail(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = required_id(req, json::object());
  if (!id) return http::reply_error(res, id.error());
  ReceiptRepository repo(db);
  auto r = found_receipt(repo, caller.org_id, *id);
  if (!r) return http::reply_error(res, r.error());
  http::reply_json(res, 200, receipt_json(*r));
}

// Without an id the call creates a pending receipt; with one it edits that receipt. Account and
// settlement checks run inside the transaction, so the settlement's share lock lasts until the
// receipt is committed.
void handle_save(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto id = http::optional_id(*body, "id");
  if (!id) return http::reply_error(res, id.error());
  auto fields = parse_fields(*body);
  if (!fields) return http::reply_error(res, fields.error());
  const std::int64_t now = now_ms();
  std::pair<std::int64_t, std::string> saved;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    ReceiptRepository repo(tx);
    if (fields->account_id)
      if (auto ok = repo.check_account(caller.org_id, *fields->account_id); !ok) return ok.error();
    if (auto linked = check_settlement(repo, caller.org_id, fields->settlement_id); !linked) return linked.error();
    if (!*id) {
      // A coding rule named RECEIPT, when the organisation keeps one, numbers its receipts.
      auto ruled = code::next_code_for(tx, caller.org_id, code::kReceiptRule, code::actor_of(req, caller),
                                       tr("收款单", "Receipt"));
      if (!ruled) return ruled.error();
      auto made = repo.add(caller.org_id, *fields, caller.user_id, now, *ruled);
      if (!made) return made.error();
      saved = *made;
      return {};
    }
    // The receipt is read under lock and must still be pending. `update` repeats the pending test
    // in its own WHERE clause.
    auto r = found_receipt(repo, caller.org_id, **id, true);
    if (!r) return r.error();
    if (auto next = next_receipt_status(ReceiptAction::edit, r->status); !next) return next.error();
    // An edit keeps the receipt's number, so the reply reuses the id and number already stored.
    saved = {r->id, r->number};
    return repo.update(caller.org_id, **id, *fields, now);
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, 200, {{"id", std::to_string(saved.first)}, {"number", saved.second}});
}

// The lock, the status check, the journal posting, the status change and the voucher draft all run
// in one transaction. If drafting the voucher fails, the posting and the confirmation are rolled
// back with it.
void handle_confirm(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto id = required_id(req, *body);
  if (!id) return http::reply_error(res, id.error());
  const std::int64_t now = now_ms();
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    ReceiptRepository repo(tx);
    auto r = found_receipt(repo, caller.org_id, *id, true);
    if (!r) return r.error();
    if (auto next = next_receipt_status(ReceiptAction::confirm, r->status); !next) return next.error();
    auto confirmed = confirm_receipt(tx, caller.org_id, *r, caller.user_id, now);
    if (!confirmed) return confirmed.error();
    auto drafted = draft_document_voucher(tx, caller.org_id, caller.user_id, code::actor_of(req, caller), {"receipt", r->number});
    if (!drafted) return drafted.error();
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// Only a pending receipt can be voided. Such a receipt has no posting, so nothing in the journal
// needs undoing.
void handle_void(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto id = required_id(req, *body);
  if (!id) return http::reply_error(res, id.error());
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    ReceiptRepository repo(tx);
    auto r = found_receipt(repo, caller.org_id, *id, true);
    if (!r) return r.error();
    if (auto next = next_receipt_status(ReceiptAction::void_receipt, r->status); !next) return next.error();
    return repo.void_receipt(caller.org_id, *id, caller.user_id, now_ms());
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

}  // namespace

// The receipt is first converted into the book currency to get the yuan amount. If the account
// keeps another currency, a second conversion on the same day gives the amount actually posted.
// The posting is written before the receipt is marked confirmed, and its id is stored on the
// receipt. If that last update finds the receipt no longer pending, the caller's transaction
// discards the posting as well.
Result<Confirmation> confirm_receipt(db::Sql& tx, std::int64_t org_id, const Receipt& r, std::int64_t user_id,
                                     std::int64_t now) {
  // Confirming says the money is in an account; without one nothing would reach the journal and the
  // receipt would count as received all the same.
  if (!r.fields.account_id)
    return invalid(tr("请先选择收款账户（accountId），确认的收款要记入该账户的资金流水",
                      "Choose the receiving account (accountId) first: a confirmed receipt is booked into its journal"));
  ReceiptRepository repo(tx);
  auto account_currency = repo.check_account(org_id, *r.fields.account_id);
  if (!account_currency) return account_currency.error();
  if (auto linked = check_settlement(repo, org_id, r.fields.settlement_id); !linked) return linked.error();
  // A receipt with no date is converted and posted as of the local day of `now`.
  const Date today = local_date_of(now);
  const Date day = r.fields.receipt_date.value_or(today);
  auto converted = rates::convert_detailed(tx, org_id, r.fields.amount, r.fields.currency, rates::kBookCurrency, day);
  if (!converted) return converted.error();
  // The stored rate and rate day are those the conversion reports for the receipt's currency.
  Confirmation c{.cny = converted->amount, .rate_micros = converted->from.rate.micros, .rate_day = converted->from.day.to_string()};
  // The posting is in the account's own currency: a dollar account takes dollars, whatever the
  // receipt arrived in, through the same conversion at the receipt's day.
  Money booked = c.cny;
  std::string at_rate = converted->from.rate.to_string();
  // For a yuan account the posting reuses the yuan amount, and the remark cites a single rate. For
  // any other account the remark cites the "from/to" rate pair of the second conversion.
  if (*account_currency != rates::kBookCurrency) {
    auto in_account = rates::convert_detailed(tx, org_id, r.fields.amount, r.fields.currency, *account_currency, day);
    if (!in_account) return in_account.error();
    booked = in_account->amount;
    at_rate = in_account->from.rate.to_string() + "/" + in_account->to.rate.to_string();
  }
  auto item = repo.receipt_item(org_id, now);
  if (!item) return item.error();
  PostingInput p;
  p.account_id = *r.fields.account_id;
  p.fee_item_id = *item;
  p.direction = Direction::in;
  p.amount = booked;
  // On the receipt's own day; a receipt of today keeps the hour it was confirmed.
  p.posted_at_ms = day == today ? now : local_day_start_ms(day) + 12 * 3'600'000;
  p.doc_no = r.number;
  p.sku = "";
  // When the receipt arrived in the account's own currency, the user's remark is kept. Otherwise
  // the remark is replaced by a note of the form currency, amount, "@" and the rate text.
  p.remark = r.fields.currency == *account_currency ? r.fields.remark
                                                     : r.fields.currency + " " + r.fields.amount.to_string() + " @ " + at_rate;
  p.source_kind = "receipt";
  auto posting = JournalRepository(tx).add(org_id, p, user_id, now);
  if (!posting) return posting.error();
  c.posting_id = *posting;
  if (auto done = repo.confirm(org_id, r.id, c, user_id, now); !done) return done.error();
  return c;
}

// The detail route is a GET, and it reads its id from the request. All other routes are POSTs with
// a JSON body, and every handler is wrapped by `with_funds`.
void register_receipt_routes(http::Router& router, db::Db& db) {
  router.post("finance/erp/receipt/list", with_funds(db, handle_list));
  router.get("finance/erp/receipt/getdetail", with_funds(db, handle_detail));
  router.post("finance/erp/receipt/save", with_funds(db, handle_save));
  router.post("finance/erp/receipt/confirm", with_funds(db, handle_confirm));
  router.post("finance/erp/receipt/void", with_funds(db, handle_void));
}

}  // namespace tovrel::funds
