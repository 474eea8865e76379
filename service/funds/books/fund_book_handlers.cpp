// The links between money accounts and subjects, and funds against books at a month's end.
#include <map>
#include <set>

#include "accounting/ledgers/ledger_books.h"
#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/vouchers/voucher_repository.h"
#include "clock.h"
#include "db/concurrency.h"
#include "errors.h"
#include "funds/books/fund_book_repository.h"
#include "funds/books/fund_book_rules.h"
#include "funds/books/fund_books.h"
#include "funds/funds_support.h"
#include "http/reply.h"
#include "i18n.h"
#include "rates/rate_rules.h"

namespace tovrel::funds {

namespace {

using nlohmann::json;
using http::Caller;
using http::Request;
using http::Response;

// Cash, bank deposits and other monetary funds: where an account's money can be in the books.
bool is_money_code(std::string_view code) {
  // Matching is by prefix, so any child code under these three heads counts, and the same test
  // decides both which subjects handle_links offers and which subjects save_account_link accepts.
  return code.starts_with("1001") || code.starts_with("1002") || code.starts_with("1012");
}

// Keeps only the enabled leaf subjects of the organisation's chart, in the order the repository
// lists them. Group and disabled subjects are dropped, so handle_links can neither show, propose
// nor look them up by id.
Result<std::vector<accounting::Subject>> usable_subjects(db::Sql& sql, std::int64_t org_id) {
  auto chart = accounting::SubjectRepository(sql).list(org_id);
  if (!chart) return chart.error();
  std::vector<accounting::Subject> out;
  for (auto& s : *chart)
    if (s.is_leaf && s.enabled) out.push_back(std::move(s));
  return out;
}

// Ids are sent as strings, as every id in these replies is, so 64-bit values survive JSON readers
// that hold numbers as doubles.
json subject_json(const accounting::Subject& s) { return {{"id", std::to_string(s.id)}, {"code", s.code}, {"name", s.name}}; }

// Builds the whole link page in one reply: every money account with its current and proposed
// subject, the fee items with their subjects and default codes, and the money subjects a user may
// pick from. Any repository read that fails ends the request with that error before anything is
// sent.
void handle_links(const Request&, Response& res, const Caller& caller, db::Db& db) {
  FundBookRepository books(db);
  auto accounts = books.money_accounts(caller.org_id);
  if (!accounts) return http::reply_error(res, accounts.error());
  auto subjects = usable_subjects(db, caller.org_id);
  if (!subjects) return http::reply_error(res, subjects.error());
  auto currencies = accounting::VoucherRepository(db).subject_currencies(caller.org_id);
  if (!currencies) return http::reply_error(res, currencies.error());
  // by_id points into *subjects, which lives until the handler returns, so the pointers stay valid
  // for subject_or_null.
  std::map<std::int64_t, const accounting::Subject*> by_id;
  std::vector<MoneySubject> money;
  json money_json = json::array();
  for (const auto& s : *subjects) {
    by_id.emplace(s.id, &s);
    if (!is_money_code(s.code)) continue;
    auto c = currencies->find(s.id);
    // A subject with no currency on record is taken to be in the book currency. save_account_link
    // applies the same default when it checks an account against its subject.
    money.push_back({s.id, s.code, s.name, c == currencies->end() ? std::string(rates::kBookCurrency) : c->second});
    json one = subject_json(s);
    one["currency"] = money.back().currency;
    money_json.push_back(std::move(one));
  }
  // A link to a subject that is no longer an enabled leaf is absent from by_id, so it is reported
  // as null, just as an unlinked account is.
  auto subject_or_null = [&](std::optional<std::int64_t> id) -> json {
    if (!id) return nullptr;
    auto it = by_id.find(*id);
    return it == by_id.end() ? json(nullptr) : subject_json(*it->second);
  };
  json out_accounts = json::array();
  for (const auto& a : *accounts) {
    // The proposal leaves out subjects other accounts hold already: one subject, one account.
    std::set<std::int64_t> held;
    // The account's own link is excluded by kind and id together, because a fund account and a
    // platform account may have the same numeric id.
    for (const auto& other : *accounts)
      if (other.subject_id && !(other.kind == a.kind && other.id == a.id)) held.insert(*other.subject_id);
    std::vector<MoneySubject> free;
    for (const auto& s : money)
      if (!held.contains(s.id)) free.push_back(s);
    // "proposed" is whatever propose_subject picks from the free money subjects by the account's
    // name and currency details. It is computed and sent even when the account is already linked.
    out_accounts.push_back({{"kind", a.kind},
                            {"id", std::to_string(a.id)},
                            {"name", a.name.name},
                            {"accountNo", a.name.account_no},
                            {"currency", a.name.currency},
                            {"subject", subject_or_null(a.subject_id)},
                            {"proposed", subject_or_null(propose_subject(a.name, free))}});
  }
  auto items = books.fee_items(caller.org_id);
  if (!items) return http::reply_error(res, items.error());
  json out_items = json::array();
  for (const auto& i : *items) {
    // The opening item is never offered for linking, so it never appears in the reply.
    if (i.name == kOpeningItem) continue;
    out_items.push_back({{"id", std::to_string(i.id)},
                         {"name", i.name},
                         {"subject", subject_or_null(i.subject_id)},
                         {"defaultIn", std::string(default_item_subject(i.name, Direction::in))},
                         {"defaultOut", std::string(default_item_subject(i.name, Direction::out))}});
  }
  http::reply_json(res, 200, {{"accounts", out_accounts}, {"items", out_items}, {"moneySubjects", money_json}});
}

// A missing subjectId and a null one both mean "unlink" and yield an empty optional. Any other
// value is read by http::optional_id, and its error ends the save.
Result<std::optional<std::int64_t>> optional_subject(const json& entry) {
  auto it = entry.find("subjectId");
  if (it == entry.end() || it->is_null()) return std::optional<std::int64_t>{};
  return http::optional_id(entry, "subjectId");
}

// Validates one account entry and writes it inside the caller's transaction. The order is: kind,
// then that the account exists, then either an unlink or the subject checks (enabled money leaf,
// same currency, not held by another account) followed by the upsert. The first failing check
// returns its error, which ends the whole save.
Result<void> save_account_link(db::Sql& tx, std::int64_t org_id, const json& entry, std::int64_t now) {
  auto kind = http::required_text(entry, "kind", 16);
  if (!kind) return kind.error();
  if (*kind != "fund" && *kind != "platform") return invalid(tr("账户类型须是 fund 或 platform", "kind must be fund or platform"));
  auto id = http::optional_id(entry, "id");
  if (!id) return id.error();
  if (!*id) return invalid(tr("缺少账户 id", "Missing account id"));
  FundBookRepository books(tx);
  auto account = books.account(org_id, *kind, **id);
  if (!account) return account.error();
  if (!*account) return not_found(tr("资金账户不存在", "Fund account not found"));
  const std::string& account_name = (*account)->name;
  const std::string& account_currency = (*account)->currency;
  auto subject_id = optional_subject(entry);
  if (!subject_id) return subject_id.error();
  // Unlinking runs none of the subject checks, so an account can be cleared even if its old
  // subject has since been disabled.
  if (!*subject_id) return books.unlink_account(org_id, *kind, **id);
  auto subject = accounting::SubjectRepository(tx).find(org_id, **subject_id);
  if (!subject) return subject.error();
  if (!*subject) return not_found(tr("会计科目不存在", "No such subject"));
  const auto& s = **subject;
  if (!s.is_leaf || !s.enabled || !is_money_code(s.code))
    return invalid(tr("科目 ", "Subject ") + s.code + tr(" 须是启用的库存现金、银行存款或其他货币资金末级科目",
                                                          " must be an enabled leaf of cash, bank deposits or other monetary funds"));
  auto currencies = accounting::VoucherRepository(tx).subject_currencies(org_id);
  if (!currencies) return currencies.error();
  const auto kept = currencies->find(s.id);
  // This uses the same default as handle_links: a subject with no recorded currency counts as book
  // currency, so an account kept in any other currency cannot be linked to it.
  const std::string subject_currency = kept != currencies->end() ? kept->second : std::string(rates::kBookCurrency);
  // A dollar account on a yuan subject would book dollars as yuan: the currencies must agree.
  if (subject_currency != account_currency)
    return invalid(tr("账户 ", "Account ") + account_name + tr(" 的币种是 ", " is kept in ") + account_currency + tr("，科目 ", ", subject ") +
                   s.code + tr(" 的币种是 ", " in ") + subject_currency);
  // Linking an account to the subject it already holds is not a conflict, because this check
  // leaves the account's own row out.
  auto taken = books.subject_held_elsewhere(org_id, s.id, *kind, **id);
  if (!taken) return taken.error();
  // One subject, one account: otherwise neither account's journal could be compared with it. A link
  // saved at the same moment by another client is refused by the key instead, with the same words.
  const auto linked_elsewhere = [&] { return conflict(tr("科目 ", "Subject ") + s.code + tr(" 已关联其他账户", " is linked to another account already")); };
  if (*taken) return linked_elsewhere();
  auto saved = books.link_account(org_id, *kind, **id, s.id, now);
  // Any failure from link_account other than "duplicate" is passed through unchanged.
  if (!saved) return saved.error().code == "duplicate" ? linked_elsewhere() : saved.error();
  return {};
}

// Works like save_account_link, but for a fee item. The subject only has to be an enabled leaf;
// there is no money-code, currency or held-elsewhere test here.
Result<void> save_item_link(db::Sql& tx, std::int64_t org_id, const json& entry, std::int64_t now) {
  auto id = http::optional_id(entry, "id");
  if (!id) return id.error();
  if (!*id) return invalid(tr("缺少费用类型 id", "Missing fee item id"));
  FundBookRepository books(tx);
  // has_fee_item ignores the hidden flag, so a hidden item can still be linked or unlinked here
  // even though fee_items leaves it out of the page.
  auto item = books.has_fee_item(org_id, **id);
  if (!item) return item.error();
  if (!*item) return not_found(tr("费用类型不存在", "Fee item not found"));
  auto subject_id = optional_subject(entry);
  if (!subject_id) return subject_id.error();
  if (!*subject_id) return books.unlink_item(org_id, **id);
  auto subject = accounting::SubjectRepository(tx).find(org_id, **subject_id);
  if (!subject) return subject.error();
  if (!*subject) return not_found(tr("会计科目不存在", "No such subject"));
  if (!(*subject)->is_leaf || !(*subject)->enabled)
    return invalid(tr("科目 ", "Subject ") + (*subject)->code + tr(" 须是启用的末级科目", " must be an enabled leaf subject"));
  return books.link_item(org_id, **id, (*subject)->id, now);
}

// {accounts: [{kind, id, subjectId|null}], items: [{id, subjectId|null}]}: all saved or none.
void handle_save_links(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  // Either list may be left out and is then taken as empty; a value of any other type is refused
  // just below.
  const json accounts = body->value("accounts", json::array()), items = body->value("items", json::array());
  if (!accounts.is_array() || !items.is_array())
    return http::reply_error(res, 400, tr("accounts 和 items 须是列表", "accounts and items must be lists"));
  // The cap counts account and item entries together, so 300 accounts plus 201 items is refused.
  if (accounts.size() + items.size() > 500) return http::reply_error(res, 400, tr("一次最多保存 500 项", "At most 500 links at a time"));
  // The time is taken once, outside the transaction, so every row of the save, and of any retried
  // run, carries the same updated_at.
  const std::int64_t now = now_ms();
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    // Removals first, so two accounts can swap their subjects in one save.
    for (int pass = 0; pass < 2; ++pass) {
      for (const auto& a : accounts) {
        // Every account entry reaches this check during pass 0, so a non-object entry fails the
        // save before pass 1 writes any link.
        if (!a.is_object()) return invalid(tr("账户关联须是对象", "Each account link must be an object"));
        const bool removal = !a.contains("subjectId") || a["subjectId"].is_null();
        if (removal != (pass == 0)) continue;
        if (auto saved = save_account_link(tx, caller.org_id, a, now); !saved) return saved;
      }
    }
    for (const auto& i : items) {
      if (!i.is_object()) return invalid(tr("费用类型关联须是对象", "Each fee item link must be an object"));
      if (auto saved = save_item_link(tx, caller.org_id, i, now); !saved) return saved;
    }
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  // After the commit, the reply is the fresh link page, read again through handle_links outside
  // the transaction, rather than an echo of the request.
  handle_links(req, res, caller, db);
}

// ---- funds against books ----------------------------------------------------------------------

void handle_check(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // An unreadable month ends with month_query's own error; a missing one is refused here with 400.
  auto month = http::month_query(req, "month", false);
  if (!month) return http::reply_error(res, month.error());
  if (!*month) return http::reply_error(res, 400, tr("请指定月份 month（YYYY-MM）", "Give the month (month=YYYY-MM)"));
  const Date start = **month;
  // end is the last day of the month, and the journal, unbooked and unposted figures below are all
  // taken up to and including it.
  const Date end{start.year, start.month, days_in_month(start.year, start.month)};
  const std::string code = accounting::period_code(start.year, start.month);
  auto period = accounting::PeriodRepository(db).find_by_code(caller.org_id, code);
  if (!period) return http::reply_error(res, period.error());
  if (!*period) return http::reply_error(res, 404, tr("没有会计期间 ", "No accounting period ") + code);
  // Passing the same code as both ends reads a single period's balances. A linked subject absent
  // from them leaves its row without subject, balance or difference.
  auto balances = accounting::read_balances(db, caller.org_id, code, code);
  if (!balances) return http::reply_error(res, balances.error());
  std::map<std::int64_t, const accounting::SubjectBalance*> by_subject;
  for (const auto& b : *balances) by_subject.emplace(b.subject.id, &b);
  auto originals = accounting::read_original_balances(db, caller.org_id, code, code);
  if (!originals) return http::reply_error(res, originals.error());

  FundBookRepository books(db);
  auto accounts = books.money_accounts(caller.org_id);
  if (!accounts) return http::reply_error(res, accounts.error());
  json rows = json::array();
  std::int64_t disagreeing = 0, unbooked_total = 0;
  // Each fund account gets one row. A row whose account is unlinked, or whose subject has no
  // balance, keeps agrees false and counts as disagreeing.
  for (const auto& a : *accounts) {
    // Platform accounts keep the balance the platform shows, typed in, with no journal to compare.
    if (a.kind != "fund") continue;
    auto journal = books.journal_balance(caller.org_id, a.id, end);
    if (!journal) return http::reply_error(res, journal.error());
    const Money journal_balance = *journal;

    // Documents of the month with money on this account and no live voucher, newest last.
    auto listed = books.unbooked(caller.org_id, a.id, start, end, 100);
    if (!listed) return http::reply_error(res, listed.error());
    json unbooked = json::array();
    for (const auto& d : listed->first)
      unbooked.push_back({{"kind", d.kind}, {"ref", d.ref}, {"number", d.number}, {"day", d.day},
                          {"direction", d.direction}, {"amount", d.amount.to_string()}});
    const std::int64_t unbooked_count = listed->count;
    unbooked_total += unbooked_count;

    json row = {{"accountId", std::to_string(a.id)}, {"accountName", a.name.name}, {"currency", a.name.currency},
                {"journalBalance", journal_balance.to_string()}, {"subject", nullptr}, {"subjectBalance", nullptr},
                {"subjectOriginalBalance", nullptr}, {"unpostedMovement", nullptr}, {"difference", nullptr},
                {"agrees", false}, {"unbookedCount", unbooked_count}, {"unbooked", unbooked}};
    if (a.subject_id) {
      auto b = by_subject.find(*a.subject_id);
      if (b != by_subject.end()) {
        const auto& s = b->second->subject;
        row["subject"] = subject_json(s);
        row["subjectBalance"] = b->second->closing.to_string();
        // What vouchers not yet posted would still move: the books agree only once they are.
        auto pending = books.unposted_movement(caller.org_id, s.id, end);
        if (!pending) return http::reply_error(res, pending.error());
        row["unpostedMovement"] = pending->to_string();
        Money compared = b->second->closing;
        if (auto original = originals->find(s.id); original != originals->end()) {
          // A foreign subject is compared in its own money: the yuan moves with every revaluation.
          compared = original->second.closing;
          row["subjectOriginalBalance"] = compared.to_string();
        }
        // Example: a journal of 100000 cents against a compared closing of 99950 cents gives a
        // difference of 50 cents and agrees false. The unposted movement is reported but not added
        // into the comparison.
        const Money difference{journal_balance.cents - compared.cents};
        row["difference"] = difference.to_string();
        row["agrees"] = difference.cents == 0;
      }
    }
    if (!row["agrees"].get<bool>()) ++disagreeing;
    rows.push_back(std::move(row));
  }
  // The month is echoed as the first seven characters of the start date, in YYYY-MM form.
  http::reply_json(res, 200, {{"month", start.to_string().substr(0, 7)},
                              {"periodCode", code},
                              {"end", end.to_string()},
                              {"accounts", rows},
                              {"disagreeing", disagreeing},
                              {"unbooked", unbooked_total}});
}

// ---- when documents are booked, and the month's vouchers ---------------------------------------

json settings_json(VoucherTiming timing) { return {{"voucherTiming", std::string(voucher_timing_name(timing))}}; }

// Reads the organisation's current voucher timing and returns its name in the same shape that
// handle_save_settings replies with.
void handle_settings(const Request&, Response& res, const Caller& caller, db::Db& db) {
  auto timing = voucher_timing(db, caller.org_id);
  if (!timing) return http::reply_error(res, timing.error());
  http::reply_json(res, 200, settings_json(*timing));
}

// {voucherTiming: "document" | "monthEnd"}. Switching leaves the vouchers already drafted as they are.
void handle_save_settings(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto text = http::required_text(*body, "voucherTiming", 16);
  if (!text) return http::reply_error(res, text.error());
  std::optional<VoucherTiming> timing;
  // The text must equal one of the two timing names exactly; anything else, including a different
  // letter case, is refused.
  for (auto t : {VoucherTiming::per_document, VoucherTiming::month_end})
    if (*text == voucher_timing_name(t)) timing = t;
  if (!timing) return http::reply_error(res, 400, tr("voucherTiming 须是 document 或 monthEnd", "voucherTiming must be document or monthEnd"));
  if (auto saved = save_voucher_timing(db, caller.org_id, *timing, now_ms()); !saved) return http::reply_error(res, saved.error());
  http::reply_json(res, 200, settings_json(*timing));
}

// {month: "YYYY-MM"}: one voucher per money document of the month not yet in the books.
void handle_generate(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto text = http::required_text(*body, "month", 7);
  if (!text) return http::reply_error(res, text.error());
  auto month = Date::parse(*text + "-01");
  // Only exactly seven characters pass, so a month written as YYYY-M is refused even where
  // Date::parse would read it.
  if (!month || text->size() != 7) return http::reply_error(res, 400, tr("请指定月份 month（YYYY-MM）", "Give the month (month=YYYY-MM)"));
  MonthVouchers made;
  // made is overwritten on each run of the lambda, so after a retry the reply carries the counts
  // of the attempt that committed.
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    auto generated = generate_month_vouchers(tx, caller.org_id, caller.user_id, code::actor_of(req, caller), *month);
    if (!generated) return generated.error();
    made = *generated;
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, 200, {{"month", *text}, {"drafted", made.drafted}, {"replaced", made.replaced}, {"kept", made.kept},
                              {"unbookable", made.unbookable}, {"refused", made.refused}});
}

}  // namespace

// Every fund-books route is wrapped by with_funds with the same db; reads are GET routes and each
// change is a POST.
void register_fund_book_routes(http::Router& router, db::Db& db) {
  router.get("finance/erp/fund-books/links", with_funds(db, handle_links));
  router.post("finance/erp/fund-books/links", with_funds(db, handle_save_links));
  router.get("finance/erp/fund-books/check", with_funds(db, handle_check));
  router.get("finance/erp/fund-books/settings", with_funds(db, handle_settings));
  router.post("finance/erp/fund-books/settings", with_funds(db, handle_save_settings));
  router.post("finance/erp/fund-books/generate", with_funds(db, handle_generate));
}

}  // namespace tovrel::funds
