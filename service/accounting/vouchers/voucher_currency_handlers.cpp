// Foreign-currency books: which subjects are kept in a currency, and the rate the voucher editor
// proposes for a line on one of them (the one rate of the voucher's day that every area converts by).
#include <nlohmann/json.hpp>

#include "accounting/handler_support.h"
#include "accounting/vouchers/voucher_repository.h"
#include "errors.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"
#include "rates/rate_repository.h"

namespace tovrel::accounting {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Subject ids are sent as strings, which keeps 64-bit ids exact for JSON clients that read numbers
// as doubles.
void handle_list_currencies(const Request&, Response& res, const Caller& caller, db::Db& db) {
  auto kept = VoucherRepository(db).subject_currencies(caller.org_id);
  if (!kept) return http::reply_error(res, kept.error());
  json out = json::array();
  for (const auto& [id, currency] : *kept) out.push_back({{"subjectId", std::to_string(id)}, {"currency", currency}});
  http::reply_json(res, 200, out);
}

// A subject's currency is fixed once a line is booked on it: the lines already there were written
// in the currency they name (or in yuan alone), and their balance would no longer add up in either.
void handle_set_currency(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto subject_id = http::optional_id(*body, "subjectId");
  if (!subject_id) return http::reply_error(res, subject_id.error());
  // An absent or empty subjectId parses as no id; the request is then refused with 400 instead of
  // reaching the database.
  if (!*subject_id) return http::reply_error(res, 400, tr("请选择会计科目", "Choose a subject"));
  // At most 10 characters are accepted before the code is read.
  auto text = http::optional_text(*body, "currency", 10);
  if (!text) return http::reply_error(res, text.error());
  std::optional<std::string> currency;
  // A missing, null or blank currency leaves currency empty, which clears the subject's currency
  // (the column is set to NULL).
  if (*text && !http::trim(**text).empty()) {
    auto code = rates::currency_code(**text);
    if (!code) return http::reply_error(res, code.error());
    // The book currency is refused because it is not a foreign currency for these books.
    if (*code == rates::kBookCurrency)
      return http::reply_error(res, 400, tr("人民币是记账本位币，科目无需以外币核算",
                                            "The books are kept in yuan; CNY is not a foreign currency"));
    currency = *code;
  }
  // The lookup, the leaf and usage checks, and the update share one transaction, so the checks
  // hold for the row that is written.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    auto subject = tx.query_one("SELECT subject_code, is_leaf, currency FROM accounting_subjects WHERE org_id = ? AND id = ?",
                                caller.org_id, **subject_id);
    if (!subject) return subject.error();
    if (!*subject) return not_found(tr("会计科目不存在", "Subject not found"));
    const std::string code = (*subject)->text(0);
    // Sending the value already stored succeeds without changes, even for a non-leaf or already
    // used subject, because this check comes before the others.
    if ((*subject)->optional_text(2) == currency) return {};
    // Column 1 is is_leaf; only the value 1 counts as a leaf.
    if ((*subject)->integer(1) != 1)
      return invalid(tr("科目 ", "Subject ") + code + tr(" 不是末级科目，只有末级科目可以外币核算",
                                                      " is not a leaf subject; only leaf subjects keep a currency"));
    // One row is enough to prove the subject is in use, so LIMIT 1 stops the scan there.
    auto used = tx.query_one("SELECT 1 FROM voucher_entries WHERE org_id = ? AND subject_id = ? LIMIT 1", caller.org_id,
                             **subject_id);
    if (!used) return used.error();
    if (*used)
      return conflict(tr("科目 ", "Subject ") + code +
                      tr(" 已有分录，不能再更改核算币种", " already has entries; its currency can no longer change"));
    auto changed = tx.execute("UPDATE accounting_subjects SET currency = ? WHERE org_id = ? AND id = ?", currency,
                              caller.org_id, **subject_id);
    if (!changed) return changed.error();
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  // A cleared currency is answered as JSON null, not as an empty string.
  http::reply_json(res, 200, {{"subjectId", std::to_string(**subject_id)}, {"currency", currency ? json(*currency) : json(nullptr)}});
}

void handle_proposed_rate(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto text = http::text_query(req, "currency");
  // A missing currency parameter is a 400 before any code parsing.
  if (!text) return http::reply_error(res, 400, tr("请指定币种", "Name a currency"));
  auto currency = rates::currency_code(*text);
  if (!currency) return http::reply_error(res, currency.error());
  auto day_text = http::text_query(req, "date");
  // A missing date and a malformed date both lead to the same 400.
  auto day = day_text ? Date::parse(*day_text) : std::nullopt;
  if (!day) return http::reply_error(res, 400, tr("日期无效，格式应为 YYYY-MM-DD", "Invalid date, expected YYYY-MM-DD"));
  auto used = rates::RateRepository(db).rate_on(caller.org_id, *currency, *day);
  if (!used) return http::reply_error(res, used.error());
  // No rate for the currency and day is a 409, which points the user to the rates page.
  if (!*used)
    return http::reply_error(res, 409, *currency + tr(" 在 ", " has no rate on or shortly before ") + day->to_string() +
                                           tr(" 及之前几天没有汇率，请先维护汇率", "; enter one on the rates page first"));
  // rateDate is the day of the rate actually found, reported separately from the day that was
  // asked for.
  http::reply_json(res, 200, {{"currency", (*used)->currency},
                              {"rate", (*used)->rate.to_string()},
                              {"rateDate", (*used)->day.to_string()},
                              {"own", (*used)->own}});
}

}  // namespace

// The three routes share the accounting base path; each handler is wrapped by with_books.
void register_voucher_currency_routes(http::Router& router, db::Db& db) {
  const std::string base = "finance/accounting/";
  router.get(base + "subjectCurrencies", with_books(db, handle_list_currencies));
  router.put(base + "subjectCurrencies", with_books(db, handle_set_currency));
  router.get(base + "vouchers/proposedRate", with_books(db, handle_proposed_rate));
}

}  // namespace tovrel::accounting
