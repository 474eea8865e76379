// Payment-platform calls: accounts on collection platforms, the money recorded as coming in on
// them, and the summary in US dollars. A save sends the whole account or record; only its id and
// the fields a user may change are read, so a body never sets an organisation, a settlement link
// or a figure the service works out.
#include "date.h"
#include "errors.h"
#include "code/code_engine.h"
#include "funds/books/fund_books.h"
#include "funds/funds_support.h"
#include "funds/journal/journal_rules.h"
#include "funds/platforms/platform_repository.h"
#include "http/paging.h"
#include "i18n.h"
#include "rates/rate_repository.h"

namespace tovrel::funds {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

using PlatformHandler = std::function<void(const Request&, Response&, const Caller&, db::Db&, const json& body)>;

// Every call here is a POST with a JSON object (an empty body reads as {}).
http::Handler platform_call(db::Db& db, PlatformHandler inner) {
  // The router keeps the handler, so db is captured by reference and must outlive it. The body is
  // parsed before the inner handler runs; a parse error is answered here and the inner handler is
  // never called.
  return [&db, inner = std::move(inner)](const Request& req, Response& res, const Caller& caller) {
    auto body = http::json_body(req);
    if (!body) return http::reply_error(res, body.error());
    inner(req, res, caller, db, *body);
  };
}

json account_json(const PlatformAccount& a) {
  // Ids go out as decimal strings and the balance through Money::to_string, so no figure passes
  // through a JSON number.
  return {{"id", std::to_string(a.id)}, {"platform", a.platform},      {"accountName", a.account_name},
          {"accountNo", a.account_no},  {"currency", a.currency},      {"balance", a.balance.to_string()},
          {"status", a.status},         {"remark", a.remark}};
}

// The settlement link is JSON null while the record is not matched to a payout.
json record_json(const PlatformRecord& r) {
  return {{"id", std::to_string(r.id)},
          {"accountId", std::to_string(r.account_id)},
          {"accountName", r.account_name},
          {"platform", r.platform},
          {"recordNo", r.record_no},
          {"amount", r.amount.to_string()},
          {"currency", r.currency},
          {"postedAt", local_time_text(r.posted_at_ms)},
          {"settlementId", r.settlement_id ? json(*r.settlement_id) : json(nullptr)},
          {"reconcileStatus", r.reconcile_status},
          {"remark", r.remark}};
}

// An optional text, trimmed; absent, null and blank give "". The interface leaves empty fields out
// of a saved object, so absent means cleared, not kept.
Result<std::string> trimmed_text(const json& body, std::string_view key, std::size_t max_length) {
  // An error from optional_text is passed back unchanged; only a successful read is defaulted and
  // trimmed.
  auto text = http::optional_text(body, key, max_length);
  if (!text) return text.error();
  // Absent and null both become "" here, and trimming turns a blank value such as "  " into "" as
  // well.
  return http::trim(text->value_or(""));
}

Result<http::Paging> list_paging(const json& body) {
  // The page number is read from "page" and the size from "limit", defaulting to 100 rows and
  // capped at 500.
  return http::read_paging(body, {.page_key = "page", .size_key = "limit", .default_size = 100, .max_size = 500});
}

void handle_accounts(const Request&, Response& res, const Caller& caller, db::Db& db, const json& body) {
  auto paging = list_paging(body);
  if (!paging) return http::reply_error(res, paging.error());
  PlatformRepository repo(db);
  // The total and the page are read by two separate queries outside any transaction.
  auto total = repo.count_accounts(caller.org_id);
  if (!total) return http::reply_error(res, total.error());
  auto page = repo.accounts(caller.org_id, *paging);
  if (!page) return http::reply_error(res, page.error());
  json rows = json::array();
  for (const auto& a : *page) rows.push_back(account_json(a));
  // Rows go under "records" together with the total, for both list calls.
  http::reply_json(res, 200, http::page_json(std::move(rows), *total, "records"));
}

void handle_records(const Request&, Response& res, const Caller& caller, db::Db& db, const json& body) {
  auto paging = list_paging(body);
  if (!paging) return http::reply_error(res, paging.error());
  PlatformRepository repo(db);
  auto total = repo.count_records(caller.org_id);
  if (!total) return http::reply_error(res, total.error());
  auto page = repo.records(caller.org_id, *paging);
  if (!page) return http::reply_error(res, page.error());
  json rows = json::array();
  for (const auto& r : *page) rows.push_back(record_json(r));
  http::reply_json(res, 200, http::page_json(std::move(rows), *total, "records"));
}

// A currency the page keeps no dollar rate of its own for is taken at the books' exchange rates of
// the day (the company's own rate winning over the official one), as every other dollar figure is;
// a currency without a rate there either stays as it is, for the total to name as unconverted.
Result<std::vector<CurrencyAmount>> dollars_where_rated(db::Sql& tx, std::int64_t org_id, std::vector<CurrencyAmount> amounts,
                                                        const std::map<std::string, std::int64_t>& own_rates, const Date& day) {
  for (auto& a : amounts) {
    // USD needs no conversion, and a currency with its own page rate is left for usd_total, which
    // receives the same own rates.
    if (a.currency == "USD" || own_rates.contains(a.currency)) continue;
    auto usd = rates::convert(tx, org_id, a.amount, a.currency, "USD", day);
    if (!usd) {
      // A conflict from convert is taken to mean that no rate exists, and the amount stays in its
      // own currency; any other error aborts the summary.
      if (usd.error().code == "conflict") continue;
      return usd.error();
    }
    // The amount is replaced by its dollar value, so usd_total counts it as USD.
    a = {"USD", *usd};
  }
  return amounts;
}

// The record form offers every account; a thousand is far beyond what a seller holds.
constexpr http::Paging kSummaryAccounts{.page = 1, .size = 1000};

void handle_summary(const Request&, Response& res, const Caller& caller, db::Db& db, const json&) {
  json out;
  // All reads and conversions run in one transaction; a failure in any of them stops the summary
  // before out is filled.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    PlatformRepository repo(tx);
    auto accounts = repo.accounts(caller.org_id, kSummaryAccounts);
    if (!accounts) return accounts.error();
    auto rates = repo.usd_rates(caller.org_id);
    if (!rates) return rates.error();
    auto balances = repo.balances_by_currency(caller.org_id);
    if (!balances) return balances.error();
    auto records = repo.records_by_currency(caller.org_id);
    if (!records) return records.error();
    auto counts = repo.reconcile_counts(caller.org_id);
    if (!counts) return counts.error();
    // Balances and records are converted at the same day's rates.
    const Date today = today_local();
    auto rated_balances = dollars_where_rated(tx, caller.org_id, std::move(*balances), *rates, today);
    if (!rated_balances) return rated_balances.error();
    auto rated_records = dollars_where_rated(tx, caller.org_id, std::move(*records), *rates, today);
    if (!rated_records) return rated_records.error();
    // Each usd_total result carries the dollar total and the currencies it could not convert.
    auto balance_usd = usd_total(*rated_balances, *rates);
    if (!balance_usd) return balance_usd.error();
    auto record_usd = usd_total(*rated_records, *rates);
    if (!record_usd) return record_usd.error();

    json choices = json::array();
    for (const auto& a : *accounts)
      choices.push_back({{"id", std::to_string(a.id)}, {"platform", a.platform}, {"accountName", a.account_name}, {"currency", a.currency}});
    // A figure in dollars cannot include money whose rate is unknown; the currencies left out are
    // named so that the page can say so instead of showing a total that looks complete.
    std::set<std::string> unconverted = balance_usd->unconverted;
    // The union of both sets is returned, so a currency missing from either total is named once.
    unconverted.insert(record_usd->unconverted.begin(), record_usd->unconverted.end());
    out = {{"accounts", std::move(choices)},
           {"totalBalance", balance_usd->total.to_string()},
           {"recordTotal", record_usd->total.to_string()},
           {"matchedCount", counts->matched},
           {"unmatchedCount", counts->unmatched},
           {"unconvertedCurrencies", unconverted}};
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, 200, out);
}

void handle_save_account(const Request&, Response& res, const Caller& caller, db::Db& db, const json& body) {
  // A missing id means a new account; a present one means an edit of an existing account.
  auto id = http::optional_id(body, "id");
  if (!id) return http::reply_error(res, id.error());
  auto platform = trimmed_text(body, "platform", 40);
  if (!platform) return http::reply_error(res, platform.error());
  // A blank platform is allowed here and becomes kDefaultPlatform when saved.
  if (!platform->empty() && !is_platform(*platform))
    return http::reply_error(res, 400, tr("不支持的收款平台：", "Unknown payment platform: ") + http::describe(json(*platform)));
  auto name = trimmed_text(body, "accountName", 100);
  if (!name) return http::reply_error(res, name.error());
  if (name->empty()) return http::reply_error(res, 400, tr("请填写账户名称", "Please enter the account name"));
  auto account_no = trimmed_text(body, "accountNo", 100);
  if (!account_no) return http::reply_error(res, account_no.error());
  auto currency_text = trimmed_text(body, "currency", 20);
  if (!currency_text) return http::reply_error(res, currency_text.error());
  auto currency = currency_code(*currency_text);
  if (!currency) return http::reply_error(res, currency.error());
  Money balance;
  // An absent or null balance leaves the default Money, and on an edit that value replaces the
  // stored balance, in line with "absent means cleared".
  if (body.contains("balance") && !body["balance"].is_null()) {
    auto read = platform_amount(body["balance"], true);
    if (!read) return http::reply_error(res, read.error());
    balance = *read;
  }
  auto status = trimmed_text(body, "status", 20);
  if (!status) return http::reply_error(res, status.error());
  if (!status->empty() && !is_account_status(*status))
    return http::reply_error(res, 400, tr("账号状态只能是启用或停用", "The account status must be active or inactive"));
  auto remark = trimmed_text(body, "remark", 500);
  if (!remark) return http::reply_error(res, remark.error());

  std::int64_t saved_id = 0;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    PlatformRepository repo(tx);
    PlatformAccount a;
    if (*id) {
      auto existing = repo.account(caller.org_id, **id);
      if (!existing) return existing.error();
      if (!*existing) return not_found(tr("收款账号不存在", "Payment platform account not found"));
      a = **existing;
      // The currency may change only while the account has no records, since every record carries
      // the account's currency.
      if (a.currency != *currency) {
        auto used = repo.record_count(caller.org_id, a.id);
        if (!used) return used.error();
        if (*used > 0)
          return conflict(tr("该收款账号已有资金流水，不能更改币种", "This account has fund records; its currency cannot be changed"));
      }
    }
    // Every editable field is overwritten from the body; fields read from the existing row that
    // the form does not send, such as the id, are kept.
    a.platform = platform->empty() ? std::string(kDefaultPlatform) : *platform;
    a.account_name = *name;
    a.account_no = *account_no;
    a.currency = *currency;
    a.balance = balance;
    a.remark = *remark;
    // The form does not edit the status: an account saved without one keeps its own.
    if (!status->empty()) a.status = *status;
    if (*id) {
      // The id is known before an edit, so it is taken from the stored row rather than from the
      // repository's reply.
      saved_id = a.id;
      return repo.update_account(caller.org_id, a, now_ms());
    }
    auto made = repo.add_account(caller.org_id, a, caller.user_id, now_ms());
    if (!made) return made.error();
    saved_id = *made;
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, 200, {{"id", std::to_string(saved_id)}});
}

void handle_delete_account(const Request&, Response& res, const Caller& caller, db::Db& db, const json& body) {
  auto id = http::optional_id(body, "id");
  if (!id) return http::reply_error(res, id.error());
  if (!*id) return http::reply_error(res, 400, tr("缺少收款账号 id", "Missing account id"));
  // The delete runs in its own transaction, and any error from the repository is answered as it
  // is.
  auto done = db.transaction([&](db::Sql& tx) { return PlatformRepository(tx).delete_account(caller.org_id, **id); });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

void handle_save_record(const Request& req, Response& res, const Caller& caller, db::Db& db, const json& body) {
  // Records are only ever added: an id in the body names nothing to change.
  PlatformRecord r;
  // An account is required: a missing id is refused before anything is read from the database.
  auto account_id = http::optional_id(body, "accountId");
  if (!account_id) return http::reply_error(res, account_id.error());
  if (!*account_id) return http::reply_error(res, 400, tr("请选择收款账号", "Please choose an account"));
  r.account_id = **account_id;
  auto record_no = trimmed_text(body, "recordNo", 100);
  if (!record_no) return http::reply_error(res, record_no.error());
  r.record_no = *record_no;
  auto amount = platform_amount(body.contains("amount") ? body["amount"] : json(nullptr), false);
  if (!amount) return http::reply_error(res, amount.error());
  r.amount = *amount;
  auto currency_text = trimmed_text(body, "currency", 20);
  if (!currency_text) return http::reply_error(res, currency_text.error());
  // The time text is read untrimmed and handed to posted_at_ms together with the current time.
  auto posted = http::optional_text(body, "postedAt", 40);
  if (!posted) return http::reply_error(res, posted.error());
  auto posted_at = posted_at_ms(*posted, now_ms());
  if (!posted_at) return http::reply_error(res, posted_at.error());
  r.posted_at_ms = *posted_at;
  auto status = trimmed_text(body, "reconcileStatus", 20);
  if (!status) return http::reply_error(res, status.error());
  if (!status->empty() && !is_reconcile_status(*status))
    return http::reply_error(res, 400, tr("对账状态只能是已对账或未对账", "The reconcile status must be matched or unmatched"));
  // A record saved without a reconcile status starts as unmatched.
  r.reconcile_status = status->empty() ? "unmatched" : *status;
  auto remark = trimmed_text(body, "remark", 500);
  if (!remark) return http::reply_error(res, remark.error());
  r.remark = *remark;

  std::int64_t id = 0;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    PlatformRepository repo(tx);
    auto account = repo.account(caller.org_id, r.account_id);
    if (!account) return account.error();
    if (!*account) return not_found(tr("收款账号不存在", "Payment platform account not found"));
    // The money is in the account's currency; a record in another would put its amount into the
    // wrong column of every total.
    auto currency = currency_code(*currency_text, (*account)->currency);
    if (!currency) return currency.error();
    if (*currency != (*account)->currency)
      return invalid(tr("流水币种 ", "The record's currency ") + *currency + tr(" 与收款账号币种 ", " differs from the account's ") +
                     (*account)->currency + tr(" 不一致", ""));
    r.currency = *currency;
    // Only a record left unmatched is offered for matching; one the user marks matched keeps no
    // settlement link.
    if (r.reconcile_status == "unmatched") {
      // A payout is looked for by currency, amount and the local day of the posting time; when one
      // is found the record is saved as matched with that link.
      auto payout = match_settlement(repo, caller.org_id, {r.currency, r.amount, local_date_of(r.posted_at_ms)});
      if (!payout) return payout.error();
      if (*payout) {
        r.settlement_id = *payout;
        r.reconcile_status = "matched";
      }
    }
    auto made = repo.add_record(caller.org_id, r, caller.user_id, now_ms());
    if (!made) return made.error();
    id = *made;
    // The voucher is drafted in the same transaction as the record, so a drafting failure rolls
    // the new record back too.
    auto drafted = draft_document_voucher(tx, caller.org_id, caller.user_id, code::actor_of(req, caller), {"platform", std::to_string(id)});
    if (!drafted) return drafted.error();
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  // The reply tells the page whether the record was matched automatically and to which payout.
  http::reply_json(res, 200,
                   {{"id", std::to_string(id)},
                    {"reconcileStatus", r.reconcile_status},
                    {"settlementId", r.settlement_id ? json(*r.settlement_id) : json(nullptr)}});
}

// ---- USD rates of the page's own, which win over the books' exchange rates -------------------

void handle_rates(const Request&, Response& res, const Caller& caller, db::Db& db, const json&) {
  // Rates are read outside a transaction, in the order of the map, which sorts by currency code.
  auto rates = PlatformRepository(db).usd_rates(caller.org_id);
  if (!rates) return http::reply_error(res, rates.error());
  json out = json::array();
  // Each rate is sent as text made by usd_rate_text from the stored integer.
  for (const auto& [currency, rate] : *rates) out.push_back({{"currency", currency}, {"usdRate", usd_rate_text(rate)}});
  http::reply_json(res, 200, out);
}

void handle_save_rate(const Request&, Response& res, const Caller& caller, db::Db& db, const json& body) {
  auto currency_text = trimmed_text(body, "currency", 20);
  if (!currency_text) return http::reply_error(res, currency_text.error());
  if (currency_text->empty()) return http::reply_error(res, 400, tr("请填写币种", "Please enter the currency"));
  auto currency = currency_code(*currency_text);
  if (!currency) return http::reply_error(res, currency.error());
  // USD is refused because it is fixed at 1 and never stored as a rate.
  if (*currency == "USD") return http::reply_error(res, 400, tr("美元兑美元固定为 1", "USD is always 1 US dollar"));
  const json rate_value = body.contains("usdRate") ? body["usdRate"] : json(nullptr);
  // An absent field, null or blank text removes the currency's rate; any other value must parse
  // through usd_rate_e8.
  const bool clearing = rate_value.is_null() || (rate_value.is_string() && http::trim(rate_value.get<std::string>()).empty());
  std::int64_t rate = 0;
  if (!clearing) {
    auto read = usd_rate_e8(rate_value);
    if (!read) return http::reply_error(res, read.error());
    rate = *read;
  }
  auto done = db.transaction([&](db::Sql& tx) {
    PlatformRepository repo(tx);
    // Clearing removes the row, so that currency falls back to the books' exchange rates in the
    // summary.
    return clearing ? repo.remove_usd_rate(caller.org_id, *currency) : repo.set_usd_rate(caller.org_id, *currency, rate, caller.user_id, now_ms());
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

}  // namespace

void register_platform_routes(http::Router& router, db::Db& db) {
  // Every route is a POST under this base path and goes through platform_call, so each handler
  // receives a parsed JSON object.
  const std::string base = "finance/erp/payment-platform/";
  router.post(base + "accounts/list", platform_call(db, handle_accounts));
  router.post(base + "records/list", platform_call(db, handle_records));
  router.post(base + "summary", platform_call(db, handle_summary));
  router.post(base + "accounts/save", platform_call(db, handle_save_account));
  router.post(base + "accounts/delete", platform_call(db, handle_delete_account));
  router.post(base + "records/save", platform_call(db, handle_save_record));
  router.post(base + "usd-rates/list", platform_call(db, handle_rates));
  router.post(base + "usd-rates/save", platform_call(db, handle_save_rate));
}

}  // namespace tovrel::funds
