// Fund journal calls: parse → rule → repository → reply. A posting and its reversal each run in
// one transaction with the day sums and the account's balance.
#include "errors.h"
#include "funds/accounts/account_repository.h"
#include "funds/books/fund_books.h"
#include "funds/funds_support.h"
#include "funds/journal/journal_repository.h"
#include "http/paging.h"
#include "i18n.h"
#include "rates/rate_rules.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::funds {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Reads the date only from the JSON body, unlike the id and text fields. An absent or blank value
// means no bound. The error message quotes the text as sent, before trimming.
Result<std::optional<Date>> date_field(const json& body, std::string_view key) {
  auto text = http::optional_text(body, key, 20);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::optional<Date>{};
  auto date = Date::parse(http::trim(**text));
  if (!date) return invalid(tr("日期无效，格式应为 YYYY-MM-DD：", "Invalid date, expected YYYY-MM-DD: ") + **text);
  return std::optional<Date>{*date};
}

// Which accounts "all accounts" means: those kept in this currency (the book currency unless asked).
Result<std::string> currency_field(const Request& req, const json& body) {
  // Accepts up to 10 characters, from the query first and then the body. Any error from
  // rates::currency_code becomes the call's error.
  auto text = text_field(req, body, "currency", 10);
  if (!text) return text.error();
  if (!*text) return std::string(rates::kBookCurrency);
  return rates::currency_code(**text);
}

// Stops at the first bad field. The "project" key fills the fee item filter, and the search text
// is trimmed and capped at 100 characters. Date bounds are read only when with_dates is set, and
// only from the body.
Result<JournalFilter> parse_filter(const Request& req, const json& body, bool with_dates) {
  JournalFilter f;
  auto acc = id_field(req, body, "acc");
  if (!acc) return acc.error();
  f.account_id = *acc;
  auto project = id_field(req, body, "project");
  if (!project) return project.error();
  f.fee_item_id = *project;
  auto search = text_field(req, body, "search", 100);
  if (!search) return search.error();
  f.search = *search;
  auto currency = currency_field(req, body);
  if (!currency) return currency.error();
  f.currency = *currency;
  if (with_dates) {
    auto from = date_field(body, "fromDate");
    if (!from) return from.error();
    auto to = date_field(body, "toDate");
    if (!to) return to.error();
    f.from = *from;
    f.to = *to;
  }
  return f;
}

// The fund journal pages by page/limit, the expense day book over the same days by
// currentpage/pagesize; either pair is read, and not a mix of the two.
Result<http::Paging> day_paging(const json& body) {
  // For example, {"currentpage":2} selects the day-book keys, so the size comes from "pagesize"
  // (default 20, at most 200) and any "limit" in the same body is ignored.
  const bool day_book = body.contains("currentpage") || body.contains("pagesize");
  return http::read_paging(body, {.page_key = day_book ? "currentpage" : "page",
                                  .size_key = day_book ? "pagesize" : "limit",
                                  .default_size = 20,
                                  .max_size = 200});
}

// Money goes out as text through to_string. The day is sent exactly as the repository grouped it.
json day_json(const DayRow& d) {
  return {{"createtime", d.day}, {"insum", d.in.to_string()}, {"outsum", d.out.to_string()}, {"balance", d.balance.to_string()}};
}

json posting_json(const Posting& p) {
  // The cancelled flag is passed as false because the day's list holds only live postings. The
  // answer therefore depends on the source kind alone.
  const bool cancellable = check_can_cancel({source_of(p.source_kind), false}).ok();
  json out = {{"id", std::to_string(p.id)},
              {"accountId", std::to_string(p.account_id)},
              {"accountName", p.account_name},
              {"createtime", local_time_text(p.posted_at_ms)},
              {"name", p.fee_item_name},
              {"number", p.doc_no},
              {"sku", p.sku},
              {"ftype", std::string(direction_name(p.direction))},
              {"amount", p.amount.to_string()},
              {"remark", p.remark},
              {"sourceKind", p.source_kind},
              {"cancellable", cancellable}};
  // A missing settle date is sent as an explicit null. The custom item, store and cost day keys
  // are left out entirely when empty.
  out["postdate"] = p.settle_date ? json(*p.settle_date) : json(nullptr);
  if (!p.custom_fee_item_name.empty()) out["finItemName"] = p.custom_fee_item_name;
  if (!p.shop_name.empty()) out["storeName"] = p.shop_name;
  if (p.cost_day) out["costDate"] = *p.cost_day;
  return out;
}

// The currency of a list's amounts: the chosen account's, else the one asked for.
Result<std::string> list_currency(db::Db& db, std::int64_t org_id, const JournalFilter& f) {
  // When an account is chosen, scope_accounts ignores the asked currency, so the account's own
  // currency labels the amounts. An id that isn't in the organisation gives not_found here, after
  // the days have already been read.
  if (!f.account_id) return f.currency;
  auto row = db.query_one("SELECT currency_code FROM fund_accounts WHERE org_id = ? AND id = ?", org_id, *f.account_id);
  if (!row) return row.error();
  if (!*row) return not_found(tr("资金账户不存在", "Fund account not found"));
  return (*row)->text(0);
}

// Every step replies with its error and stops. The currency list and the label are read after the
// page, so a bad filter fails before any query runs.
void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto filter = parse_filter(req, *body, true);
  if (!filter) return http::reply_error(res, filter.error());
  auto paging = day_paging(*body);
  if (!paging) return http::reply_error(res, paging.error());
  JournalRepository journal(db);
  auto page = journal.days(caller.org_id, *filter, *paging);
  if (!page) return http::reply_error(res, page.error());
  auto currencies = journal.currencies(caller.org_id);
  if (!currencies) return http::reply_error(res, currencies.error());
  auto currency = list_currency(db, caller.org_id, *filter);
  if (!currency) return http::reply_error(res, currency.error());
  json rows = json::array();
  for (const auto& d : page->rows) rows.push_back(day_json(d));
  json out = http::page_json(std::move(rows), page->total, "records");
  // What the amounts are in, and the other currencies whose accounts "all accounts" leaves out.
  out["currency"] = *currency;
  out["currencies"] = *currencies;
  http::reply_json(res, 200, out);
}

// Lists the postings behind one day row of handle_list, using the same filter apart from the date
// bounds.
void handle_day(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto filter = parse_filter(req, *body, false);
  if (!filter) return http::reply_error(res, filter.error());
  // createdate comes only from the body, capped at 40 characters.
  auto day_text = http::optional_text(*body, "createdate", 40);
  if (!day_text) return http::reply_error(res, day_text.error());
  // The day row's date as the list sent it; a date-time is read by its date.
  auto day = Date::parse_day_of(http::trim(day_text->value_or("")));
  // A missing createdate becomes an empty string, which fails to parse and so gets this 400.
  if (!day) return http::reply_error(res, 400, tr("缺少或无效的日期 createdate", "Missing or invalid date createdate"));
  // Callers that page send page/limit and read {records, total}; the bare list of the others holds
  // the first 5000, as it always has.
  const bool paged = body->contains("page") || body->contains("limit");
  // Unpaged callers get page 1 with size 5000, in posting time order and then by id. The cap of
  // 5000 also applies to callers that do page.
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "limit", .default_size = 5000, .max_size = 5000});
  if (!paging) return http::reply_error(res, paging.error());
  auto postings = JournalRepository(db).postings_of_day(caller.org_id, *filter, *day, *paging);
  if (!postings) return http::reply_error(res, postings.error());
  json out = json::array();
  for (const auto& p : postings->rows) out.push_back(posting_json(p));
  if (!paged) return http::reply_json(res, 200, out);
  http::reply_json(res, 200, http::page_json(std::move(out), postings->total, "records"));
}

// Records one manual posting, its day sums, its balance change and a draft voucher, all in one
// transaction.
void handle_save(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  PostingInput p;
  auto ftype = http::optional_text(*body, "ftype", 10);
  if (!ftype) return http::reply_error(res, ftype.error());
  // A missing ftype becomes an empty string, which direction_from rejects, so the reply is this
  // 400.
  auto direction = direction_from(http::trim(ftype->value_or("")));
  if (!direction) return http::reply_error(res, 400, tr("费用类型只能是收入或支出", "The entry type must be income or expense"));
  p.direction = *direction;
  auto item = http::optional_id(*body, "projectid");
  if (!item) return http::reply_error(res, item.error());
  // A posting must name a fee item; the account may still fall back to the default one.
  if (!*item) return http::reply_error(res, 400, tr("请选择一个具体的费用类型！", "Please select a specific fee type!"));
  p.fee_item_id = *item;
  // A missing amount is passed as null so that posting_amount decides the error.
  auto amount = posting_amount(body->contains("amount") ? (*body)["amount"] : json(nullptr));
  if (!amount) return http::reply_error(res, amount.error());
  p.amount = *amount;
  auto remark = http::optional_text(*body, "remark", 500);
  if (!remark) return http::reply_error(res, remark.error());
  p.remark = http::trim(remark->value_or(""));
  auto account = http::optional_id(*body, "acct");
  if (!account) return http::reply_error(res, account.error());
  // The posting time also fixes which day row the posting adds to.
  p.posted_at_ms = now_ms();
  // A cost the profit report shares out: which custom fee item, on what SKU or store, and which day
  // it belongs to. The item alone would be a cost on nothing, so it needs one of the two.
  auto fin_item = http::optional_id(*body, "finItemId");
  if (!fin_item) return http::reply_error(res, fin_item.error());
  p.custom_fee_item_id = *fin_item;
  auto store = http::optional_id(*body, "storeId");
  if (!store) return http::reply_error(res, store.error());
  p.shop_id = *store;
  auto sku = http::optional_text(*body, "sku", 100);
  if (!sku) return http::reply_error(res, sku.error());
  p.sku = http::trim(sku->value_or(""));
  auto cost_day = date_field(*body, "costDate");
  if (!cost_day) return http::reply_error(res, cost_day.error());
  p.cost_day = *cost_day;
  // For example, finItemId 7 with no sku and no storeId is rejected. The same item with storeId 3
  // passes.
  if (p.custom_fee_item_id && p.sku.empty() && !p.shop_id)
    return http::reply_error(res, 400, tr("自定义费用项须指明 SKU 或店铺", "A custom fee item needs a SKU or a store"));

  std::int64_t id = 0;
  std::optional<std::string> voucher;
  // The default account lookup, the posting and the voucher draft share one transaction, so a
  // failed draft rolls back the posting and its day and balance changes. The lambda writes
  // p.account_id, id and voucher, and the reply below reads them.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    if (*account) {
      p.account_id = **account;
    } else {
      // The default account is looked up inside the transaction, so the account used is the one
      // the posting is checked against.
      auto fallback = AccountRepository(tx).default_account(caller.org_id);
      if (!fallback) return fallback.error();
      if (!*fallback)
        return invalid(tr("没有默认账户，请选择一个具体的账户！", "There is no default account; please select a specific account!"));
      p.account_id = **fallback;
    }
    auto made = JournalRepository(tx).add(caller.org_id, p, caller.user_id, p.posted_at_ms);
    if (!made) return made.error();
    id = *made;
    // The voucher is keyed by "journal" and the posting id, the same key handle_cancel drops. An
    // empty result leaves voucherLabel null.
    auto drafted = draft_document_voucher(tx, caller.org_id, caller.user_id, code::actor_of(req, caller), {"journal", std::to_string(id)});
    if (!drafted) return drafted.error();
    if (*drafted) voucher = (*drafted)->label;
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, 200, {{"id", std::to_string(id)}, {"acct", std::to_string(p.account_id)},
                              {"voucherLabel", voucher ? json(*voucher) : json(nullptr)}});
}

void handle_cancel(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  // The id may come in the query or the body.
  auto id = id_field(req, *body, "id");
  if (!id) return http::reply_error(res, id.error());
  if (!*id) return http::reply_error(res, 400, tr("缺少流水 id", "Missing entry id"));
  // The reversal and the voucher removal share one transaction: if dropping the voucher fails, the
  // posting stays live and the figures stay unchanged.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    if (auto cancelled = JournalRepository(tx).cancel(caller.org_id, **id, caller.user_id, now_ms()); !cancelled) return cancelled;
    return drop_document_voucher(tx, caller.org_id, {"journal", std::to_string(**id)});
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// Builds the journal's day list as an xlsx file using the list's filters but not its paging.
void handle_export(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto filter = parse_filter(req, *body, true);
  if (!filter) return http::reply_error(res, filter.error());
  // Days, not postings: the sheet is the list the page shows, with its balances.
  auto page = JournalRepository(db).days(caller.org_id, *filter, {.page = 1, .size = xlsx::kMaxDataRows});
  if (!page) return http::reply_error(res, page.error());
  auto sheet = xlsx::SheetWriter::create(tr("资金流水", "Cash flow"), {{tr("日期", "Date"), 14},
                                                                      {tr("收入(￥)", "Income (¥)"), 16},
                                                                      {tr("支出(￥)", "Expense (¥)"), 16},
                                                                      {tr("结余", "Balance"), 18}});
  if (!sheet) return http::reply_error(res, sheet.error());
  for (const auto& d : page->rows) {
    // A date cell, so the sheet sorts and filters the days as days.
    const auto day = Date::parse(d.day);
    // A day that doesn't parse as a date is written as its text.
    if (auto added = (*sheet)->add_row({day ? xlsx::Cell(*day) : xlsx::Cell(d.day), d.in, d.out, d.balance}); !added)
      return http::reply_error(res, added.error());
  }
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  http::reply_file(res, *file, xlsx::kContentType, "finReport.xlsx");
}

// ---- statistics -------------------------------------------------------------------------------

struct Period {
  // The first and last day of the period. by_day makes sums_by_bucket group by day of month
  // instead of month, and buckets is how many buckets every_bucket is given.
  Date from, to;
  bool by_day = false;
  int buckets = 12;
};

// A year is validated by parsing "<year>-01-01", and a missing year means the current local year.
// A month is zero-padded, so "3" is read as "<year>-03-01" and gives that month, one bucket per
// day. Without a month the period is the whole year in 12 month buckets.
Result<Period> period_query(const Request& req) {
  const Date today = today_local();
  int year = today.year;
  if (auto text = http::text_query(req, "year")) {
    auto parsed = Date::parse(*text + "-01-01");
    if (!parsed) return invalid(tr("年份无效：", "Invalid year: ") + *text);
    year = parsed->year;
  }
  if (auto text = http::text_query(req, "month")) {
    auto parsed = Date::parse(std::to_string(year) + "-" + (text->size() == 1 ? "0" + *text : *text) + "-01");
    if (!parsed) return invalid(tr("月份无效：", "Invalid month: ") + *text);
    return Period{first_day_of_month(year, parsed->month), last_day_of_month(year, parsed->month), true,
                  days_in_month(year, parsed->month)};
  }
  return Period{Date{year, 1, 1}, Date{year, 12, 31}, false, 12};
}

// The GET statistics routes have no body, so the account is read only from the query.
Result<std::optional<std::int64_t>> account_query(const Request& req) {
  if (auto text = http::text_query(req, "acc")) return http::id_from_text(*text, "acc");
  return std::optional<std::int64_t>{};
}

// Sums income and expense over the current local calendar month, from the day sums, for one
// account or every account of the currency.
void handle_month_totals(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto acc = id_field(req, *body, "acc");
  if (!acc) return http::reply_error(res, acc.error());
  auto currency = currency_field(req, *body);
  if (!currency) return http::reply_error(res, currency.error());
  const Date today = today_local();
  auto sums = JournalRepository(db).totals(caller.org_id, *acc, *currency, first_day_of_month(today.year, today.month),
                                           last_day_of_month(today.year, today.month));
  if (!sums) return http::reply_error(res, sums.error());
  // These are the plain in and out totals of the month, not a balance.
  http::reply_json(res, 200, {{"insum", sums->first.to_string()}, {"outsum", sums->second.to_string()}});
}

// Builds the income and expense chart for the period, one entry per bucket.
void handle_line(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto acc = account_query(req);
  if (!acc) return http::reply_error(res, acc.error());
  auto period = period_query(req);
  if (!period) return http::reply_error(res, period.error());
  // Passing an empty body means the currency can only come from the query.
  auto currency = currency_field(req, json::object());
  if (!currency) return http::reply_error(res, currency.error());
  auto sums = JournalRepository(db).sums_by_bucket(caller.org_id, *acc, *currency, period->from, period->to, period->by_day);
  if (!sums) return http::reply_error(res, sums.error());
  json out = json::object();
  // Keys are bucket numbers as text, a month number or a day of the month.
  for (const auto& b : every_bucket(period->buckets, *sums))
    out[std::to_string(b.n)] = {{"rec", b.in.to_string()}, {"pay", b.out.to_string()}};
  http::reply_json(res, 200, out);
}

// Builds expense slices per fee item for the period. Income is not included.
void handle_pie(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto acc = account_query(req);
  if (!acc) return http::reply_error(res, acc.error());
  auto period = period_query(req);
  if (!period) return http::reply_error(res, period.error());
  auto currency = currency_field(req, json::object());
  if (!currency) return http::reply_error(res, currency.error());
  auto slices = JournalRepository(db).expense_by_item(caller.org_id, *acc, *currency, period->from, period->to);
  if (!slices) return http::reply_error(res, slices.error());
  json out = json::array();
  // Postings with no fee item name are grouped under an "Unclassified" label.
  for (const auto& s : *slices) out.push_back({{"name", s.name.empty() ? tr("未分类", "Unclassified") : s.name}, {"pay", s.out.to_string()}});
  http::reply_json(res, 200, out);
}

}  // namespace

// Every route is wrapped in with_funds, so the organisation's fund setup runs before each handler.
void register_journal_routes(http::Router& router, db::Db& db) {
  router.post("finance/erp/journal/list", with_funds(db, handle_list));
  router.post("finance/erp/journal/findDetailByCondition", with_funds(db, handle_day));
  router.post("finance/erp/journal/save", with_funds(db, handle_save));
  // A reversal changes the books, so it is a POST: a GET could be set off by a link or a prefetch.
  router.post("finance/erp/journal/cancel", with_funds(db, handle_cancel));
  router.post("finance/erp/journal/downExcelDate", with_funds(db, handle_export));
  router.post("finance/erp/journal/outinsum", with_funds(db, handle_month_totals));
  // The two chart routes are GETs and read only the query string.
  router.get("finance/erp/journal/getLineData", with_funds(db, handle_line));
  router.get("finance/erp/journal/getPieData", with_funds(db, handle_pie));
}

}  // namespace tovrel::funds
