// The settlement centre's calls: the monthly board, the summary by a dimension, the transactions,
// and, beyond them, the settlements with their vouchers and the subjects they are posted to.
#include "settlement/settlement_routes.h"

#include "accounting/vouchers/voucher_repository.h"
#include "accounting/vouchers/voucher_rules.h"
#include "clock.h"
#include "code/code_engine.h"
#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "i18n.h"
#include "profit/profit_report_routes.h"
#include "settlement/monthly_profit_handlers.h"
#include "settlement/period_detail.h"
#include "settlement/settlement_posting.h"
#include "settlement/settlement_repository.h"
#include "settlement/ledgers/ledger_routes.h"
#include "settlement/reports/report_routes.h"

namespace tovrel::settlement {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// A month filter "YYYY-MM"; absent or blank gives nullopt.
Result<std::optional<std::string>> month_field(const json& body, std::string_view key) {
  // A month is accepted only when it is exactly seven characters and appending "-01" gives a day
  // that Date::parse accepts. For example, a month part of 13 fails the parse.
  auto text = http::optional_text(body, key, 20);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::optional<std::string>{};
  const std::string month = http::trim(**text);
  if (month.size() != 7 || !Date::parse(month + "-01"))
    return invalid(tr("月份须是 YYYY-MM：", "A month must be YYYY-MM: ") + month.substr(0, 20));
  return std::optional<std::string>{month};
}

// Unlike month_field, this checks no length: it accepts whatever Date::parse accepts after the
// text is trimmed.
Result<std::optional<Date>> day_field(const json& body, std::string_view key) {
  auto text = http::optional_text(body, key, 20);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::optional<Date>{};
  auto day = Date::parse(http::trim(**text));
  if (!day) return invalid(tr("日期须是 YYYY-MM-DD：", "A date must be YYYY-MM-DD: ") + http::trim(**text).substr(0, 20));
  return std::optional<Date>{*day};
}

std::string cents_text(std::int64_t cents) { return Money{cents}.to_string(); }

// principal and income carry the same figure, income(). Each cost bucket is sent negated, so a
// bucket summed as -1250 cents is sent as +1250 cents.
json summary_json(const SummaryRow& r) {
  return {{"dimension", r.dimension},
          {"orderAmount", r.orders},
          {"sales", r.units},
          {"principal", cents_text(r.sums.income())},
          {"commission", cents_text(-r.sums[Bucket::commission])},
          {"fbafee", cents_text(-r.sums[Bucket::fba])},
          {"advertising", cents_text(-r.sums[Bucket::advertising])},
          {"refund", cents_text(-r.sums[Bucket::refund])},
          {"setincome", cents_text(r.sums.net())},
          {"income", cents_text(r.sums.income())},
          {"costOfGoods", r.cost_of_goods.to_string()},
          {"profit", r.profit().to_string()}};
}

// Reads an optional month range. The board's reply gives one object per metric, each keyed by
// month.
void handle_board(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto from = month_field(*body, "fromDate");
  if (!from) return http::reply_error(res, from.error());
  auto to = month_field(*body, "endDate");
  if (!to) return http::reply_error(res, to.error());
  // The monthly profit report reads the same call with a currency; the centre's board never sends one.
  if (body->contains("currency")) return reply_monthly_profit(*body, *from, *to, res, caller, db);
  // Runs before the board is read. If it fails, the call answers with that error and nothing is
  // read.
  if (auto ok = ensure_day_figures(db, caller.org_id, std::string(rates::kBookCurrency)); !ok) return http::reply_error(res, ok.error());
  auto board = SettlementRepository(db).board(caller.org_id, *from, *to);
  if (!board) return http::reply_error(res, board.error());
  // Every metric is created up front, so a range with no months still answers each metric as an
  // empty object.
  json maps = json::object();
  for (const char* metric : {"converted_total", "accountconverted_total", "in_principal", "out_commission", "out_fba", "out_adv",
                             "out_other", "in_sum", "out_sum"})
    maps[metric] = json::object();
  for (const auto& month : board->months) {
    // at() is used here: every month the board lists must have an entry in figures.
    const auto& f = board->figures.at(month);
    const auto& s = f.sums;
    maps["converted_total"][month] = cents_text(s.net());
    maps["accountconverted_total"][month] = f.received.to_string();
    maps["in_principal"][month] = cents_text(s.income());
    maps["out_commission"][month] = cents_text(-s[Bucket::commission]);
    maps["out_fba"][month] = cents_text(-s[Bucket::fba]);
    maps["out_adv"][month] = cents_text(-s[Bucket::advertising]);
    // Refunds and other costs are folded into one figure.
    maps["out_other"][month] = cents_text(-s[Bucket::refund] - s[Bucket::other]);
    maps["in_sum"][month] = cents_text(s.income());
    maps["out_sum"][month] = cents_text(s.costs());
  }
  // The reply names CNY as the currency of every figure. Unconverted money is then added to the
  // answer by put_into.
  json answer = {{"times", board->months}, {"maps", std::move(maps)}, {"currency", "CNY"}};
  board->unconverted.put_into(answer);
  http::reply_json(res, 200, answer);
}

void handle_summary(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  // The profit report reads the same call in a currency of its choice; the centre never sends one.
  if (profit::is_profit_report_query(*body)) return profit::reply_profit_report(*body, res, caller, db);
  auto type = http::optional_text(*body, "charttype", 20);
  if (!type) return http::reply_error(res, type.error());
  // charttype defaults to "sku" when absent. An unknown name answers 400.
  const auto dimension = dimension_from(type->value_or("sku"));
  if (!dimension) return http::reply_error(res, 400, tr("未知的汇总维度", "Unknown summary dimension"));
  auto from = month_field(*body, "fromDate");
  if (!from) return http::reply_error(res, from.error());
  auto to = month_field(*body, "endDate");
  if (!to) return http::reply_error(res, to.error());
  // The page keys differ from the other lists here: currentpage and pagesize, with at most 200
  // rows.
  auto paging = http::read_paging(*body, {.page_key = "currentpage", .size_key = "pagesize", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  if (auto ok = ensure_day_figures(db, caller.org_id, std::string(rates::kBookCurrency)); !ok) return http::reply_error(res, ok.error());
  auto page = SettlementRepository(db).summary(caller.org_id, *dimension, *from, *to, *paging);
  if (!page) return http::reply_error(res, page.error());
  json records = json::array();
  for (const auto& r : page->rows) records.push_back(summary_json(r));
  json answer = {{"records", std::move(records)}, {"total", page->count}, {"totalRow", summary_json(page->total)}};
  page->unconverted.put_into(answer);
  http::reply_json(res, 200, answer);
}

void handle_transactions(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  // Both days are optional, and an absent day leaves that end of the range open.
  TransactionFilter f;
  auto from = day_field(*body, "fromDate");
  if (!from) return http::reply_error(res, from.error());
  auto to = day_field(*body, "toDate");
  if (!to) return http::reply_error(res, to.error());
  f.from = *from;
  f.to = *to;
  // Each pair binds a body key to the filter field it fills. Text is trimmed, and blank or absent
  // text leaves the field unset.
  for (auto [key, slot] : {std::pair{"transactionKind", &f.kind}, std::pair{"search", &f.search}}) {
    auto text = http::optional_text(*body, key, 100);
    if (!text) return http::reply_error(res, text.error());
    if (*text && !http::trim(**text).empty()) *slot = http::trim(**text);
  }
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  SettlementRepository repo(db);
  // The count and the page are two separate reads with the same filter.
  auto total = repo.count_transactions(caller.org_id, f);
  if (!total) return http::reply_error(res, total.error());
  auto rows = repo.transactions(caller.org_id, f, *paging);
  if (!rows) return http::reply_error(res, rows.error());
  json records = json::array();
  for (const auto& t : *rows)
    records.push_back({{"id", std::to_string(t.id)},
                       {"postedDate", t.posted_at ? utc_date_of(*t.posted_at).to_string() : t.posted_date},
                       {"transactionKind", t.kind},
                       {"amountDescription", t.description},
                       {"orderId", t.order_id},
                       {"sku", t.sku},
                       {"asin", t.asin},
                       {"quantity", t.quantity ? json(*t.quantity) : json(nullptr)},
                       {"amount", t.amount.to_string()},
                       {"currency", t.currency},
                       {"marketplaceName", t.marketplace}});
  http::reply_json(res, 200, http::page_json(std::move(records), *total, "records"));
}

// voucherId is sent only when a label was found for it, that is, only when the voucher was found.
// A voucher_id with no found voucher is sent as null.
json head_json(const SettlementHead& h, const std::optional<std::string>& voucher_label) {
  auto day = [](const std::optional<std::int64_t>& ms) { return ms ? json(utc_date_of(*ms).to_string()) : json(nullptr); };
  return {{"settlementId", h.settlement_id},
          {"sellerAccount", h.seller_account},
          {"shopId", std::to_string(h.shop_id)},
          {"shopName", h.shop_name},
          {"marketplaceCode", h.marketplace_code},
          {"periodStart", day(h.start_at)},
          {"periodEnd", day(h.end_at)},
          {"depositDate", day(h.deposit_at)},
          {"totalAmount", h.total.to_string()},
          {"currency", h.currency},
          {"voucherId", h.voucher_id && voucher_label ? json(std::to_string(*h.voucher_id)) : json(nullptr)},
          {"voucherLabel", voucher_label ? json(*voucher_label) : json(nullptr)}};
}

void handle_settlements(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto search = http::optional_text(*body, "search", 100);
  if (!search) return http::reply_error(res, search.error());
  std::optional<std::string> part;
  if (*search && !http::trim(**search).empty()) part = http::trim(**search);
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  auto month = month_field(*body, "month");
  if (!month) return http::reply_error(res, month.error());
  // notPosted defaults to false. Any non-boolean value, such as the string "true", answers 400.
  auto not_posted = body->value("notPosted", json(false));
  if (!not_posted.is_boolean()) return http::reply_error(res, 400, tr("notPosted 须是 true 或 false", "notPosted must be true or false"));
  SettlementRepository repo(db);
  auto total = repo.count_settlements(caller.org_id, part, *month, not_posted.get<bool>());
  if (!total) return http::reply_error(res, total.error());
  auto heads = repo.settlements(caller.org_id, part, *paging, *month, not_posted.get<bool>());
  if (!heads) return http::reply_error(res, heads.error());
  // The label of each linked voucher of the page that still exists.
  std::vector<std::int64_t> voucher_ids;
  for (const auto& h : *heads)
    if (h.voucher_id) voucher_ids.push_back(*h.voucher_id);
  auto linked = accounting::VoucherRepository(db).find_headers(caller.org_id, voucher_ids);
  if (!linked) return http::reply_error(res, linked.error());
  std::map<std::int64_t, std::string> labels;
  for (const auto& v : *linked) labels[v.id] = accounting::voucher_label(v.word, v.number);
  json records = json::array();
  for (const auto& h : *heads) {
    std::optional<std::string> label;
    if (h.voucher_id)
      if (auto it = labels.find(*h.voucher_id); it != labels.end()) label = it->second;
    records.push_back(head_json(h, label));
  }
  http::reply_json(res, 200, http::page_json(std::move(records), *total, "records"));
}

// An absent shopId gives 0, while a malformed one passes optional_id's error up.
Result<std::int64_t> shop_field(const json& body) {
  auto id = http::optional_id(body, "shopId");
  if (!id) return id.error();
  return id->value_or(0);
}

void handle_get_map(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // shopId comes from the query string here, not the body. An empty result becomes shop 0, the
  // same default that shop_field gives.
  auto shop = http::id_from_text(http::text_query(req, "shopId").value_or(""), "shopId");
  if (!shop) return http::reply_error(res, shop.error());
  auto map = subject_map(db, caller.org_id, shop->value_or(0));
  if (!map) return http::reply_error(res, map.error());
  json out = json::array();
  // at() is used here: the map from subject_map must hold every bucket in kPostedBuckets.
  for (auto bucket : kPostedBuckets) out.push_back({{"bucket", bucket}, {"subjectCode", map->at(std::string(bucket))}});
  http::reply_json(res, 200, out);
}

void handle_save_map(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto shop = shop_field(*body);
  if (!shop) return http::reply_error(res, shop.error());
  // subjects must be an object whose every value is text. Codes are trimmed before they are saved.
  auto sent = body->find("subjects");
  if (sent == body->end() || !sent->is_object())
    return http::reply_error(res, 400, tr("subjects 须是科目项到科目编码的对象", "subjects must map items to subject codes"));
  std::map<std::string, std::string> subjects;
  for (const auto& [bucket, code] : sent->items()) {
    if (!code.is_string()) return http::reply_error(res, 400, tr("科目编码须是文本", "Subject codes must be text"));
    subjects[bucket] = http::trim(code.get<std::string>());
  }
  // The map is saved inside one transaction, stamped with the current time. Any error answers the
  // call, and nothing is sent back on success.
  auto saved = db.transaction([&](db::Sql& tx) { return save_subject_map(tx, caller.org_id, *shop, subjects, now_ms()); });
  if (!saved) return http::reply_error(res, saved.error());
  http::reply_no_content(res);
}

// db is captured by reference, so the Db passed to register_settlement_routes must outlive every
// handler the router keeps.
template <class F>
http::Handler with_db(db::Db& db, F f) {
  return [&db, f](const Request& req, Response& res, const Caller& caller) { f(req, res, caller, db); };
}

}  // namespace

// Registers the centre's own calls and hands the router on to the period-detail, posting, report
// and ledger registrars, all sharing one Db. The subject-map path is registered twice, once for
// GET to read the map and once for POST to save it.
void register_settlement_routes(http::Router& router, db::Db& db) {
  router.post("finance/erp/settlement/getSummaryMonth", with_db(db, handle_board));
  router.post("finance/erp/settlementSummarySkuMonth/list", with_db(db, handle_summary));
  register_period_detail_route(router, db);
  router.post("finance/erp/settlement-transactions/list", with_db(db, handle_transactions));
  router.post("finance/erp/settlement/settlements", with_db(db, handle_settlements));
  register_posting_routes(router, db);
  router.get("finance/erp/settlement/subject-map", with_db(db, handle_get_map));
  router.post("finance/erp/settlement/subject-map", with_db(db, handle_save_map));
  reports::register_report_routes(router, db);
  ledgers::register_ledger_routes(router, db);
}

}  // namespace tovrel::settlement
