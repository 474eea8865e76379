// The profit report's calls: the query read and checked here, the rows from the repository, the
// grouping and the profit from the rules.
#include <set>

#include "clock.h"
#include "date.h"
#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "i18n.h"
#include "profit/profit_report_repository.h"
#include "profit/profit_report_routes.h"
#include "rates/rate_rules.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::profit {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// The parsed list request: the grouping view, which defaults to SKU, and the filters passed on to
// the repository.
struct ListQuery {
  ReportView view = ReportView::sku;
  ReportQuery rows;
};

Result<std::string> month_field(const json& body, std::string_view key) {
  auto text = http::optional_text(body, key, 20);
  if (!text) return text.error();
  // A missing or blank month means the current local month, taken as the first seven characters of
  // today's date text.
  if (!*text || http::trim(**text).empty()) return today_local().to_string().substr(0, 7);
  const std::string month = http::trim(**text);
  // The month must be seven characters and form a valid date with "-01" appended; the message
  // echoes at most 20 characters.
  if (month.size() != 7 || !Date::parse(month + "-01"))
    return invalid(tr("月份须是 YYYY-MM：", "A month must be YYYY-MM: ") + month.substr(0, 20));
  return month;
}

Result<ListQuery> read_query(const json& body) {
  ListQuery q;
  auto view = http::optional_text(body, "charttype", 20);
  if (!view) return view.error();
  if (*view) {
    // A missing charttype keeps the SKU view, but a present and unknown one is refused.
    auto v = report_view_from(http::trim(**view));
    if (!v) return invalid(tr("未知的报告维度：", "Unknown report dimension: ") + http::describe(**view));
    q.view = *v;
  }
  auto currency = http::optional_text(body, "currency", 20);
  if (!currency) return currency.error();
  if (*currency && !http::trim(**currency).empty()) {
    const std::string text = http::trim(**currency);
    // The marketplace-currency marker is kept as it is; any other text must be a currency code
    // that rates recognises, stored in its normalised form.
    if (text == kMarketCurrency) {
      q.rows.currency = text;
    } else {
      auto code = rates::currency_code(text);
      if (!code) return code.error();
      q.rows.currency = *code;
    }
  }
  auto field = http::optional_text(body, "fatype", 20);
  if (!field) return field.error();
  auto search = http::optional_text(body, "search", 200);
  if (!search) return search.error();
  // fatype is read only when the search is not blank, and defaults to the seller SKU field.
  if (*search && !http::trim(**search).empty()) {
    auto f = search_field_from(field->has_value() ? http::trim(**field) : "msku");
    if (!f) return invalid(tr("未知的搜索类型：", "Unknown search type: ") + http::describe(**field));
    q.rows.search_field = *f;
    q.rows.search = http::trim(**search);
  }
  auto from = month_field(body, "fromDate");
  if (!from) return from.error();
  auto to = month_field(body, "endDate");
  if (!to) return to.error();
  // Both months are zero-padded YYYY-MM, so comparing the strings is a comparison of the dates.
  if (*from > *to) return invalid(tr("开始月份不能晚于结束月份", "The start month cannot be after the end month"));
  q.rows.from_month = *from;
  q.rows.to_month = *to;
  return q;
}

// The report after grouping: its groups in page order plus a totals group.
struct Report {
  std::vector<ReportGroup> groups;
  ReportGroup totals;           // its profit sums the groups that have one
  bool one_currency = true;     // the totals' money means something only when every row shares a currency
  std::int64_t without_profit = 0, without_cost = 0;  // rows of the query
  settlement::Unconverted unconverted;
};

Result<Report> build_report(db::Db& db, std::int64_t org_id, const ListQuery& q) {
  // A saved formula that no longer compiles makes the whole report fail; with no saved formula,
  // the rows use the default profit.
  auto formula = current_formula(db, org_id);
  if (!formula) return formula.error();
  auto rows = load_report_rows(db, org_id, q.rows, *formula ? &**formula : nullptr);
  if (!rows) return rows.error();
  auto groups = group_rows(rows->rows, q.view);
  if (!groups) return groups.error();
  Report report;
  // Starts at zero, so the totals always have a profit, even when no group has one.
  report.totals.profit = Money{};
  std::set<std::string> currencies;
  for (const auto& g : *groups) {
    currencies.insert(g.lead.currency);
    // Figures and row counts add over every group; the profit adds only over the groups that have
    // one.
    if (auto ok = report.totals.figures.add(g.figures); !ok) return ok.error();
    report.without_profit += g.without_profit;
    report.without_cost += g.without_cost;
    if (!g.profit) continue;
    // checked_add refuses a sum beyond Money's range rather than wrapping.
    auto profit = checked_add(*report.totals.profit, *g.profit);
    if (!profit) return profit.error();
    report.totals.profit = *profit;
  }
  // An empty report counts as a single currency.
  report.one_currency = currencies.size() <= 1;
  report.groups = std::move(*groups);
  if (q.view == ReportView::store) name_currencies_of_split_stores(report.groups);
  report.unconverted = std::move(rows->unconverted);
  return report;
}

std::string money(std::int64_t cents) { return Money{cents}.to_string(); }

// The figures as the report names them. Columns the books hold no source for (ad sales, VAT, the
// estimated costs, the SKU report's fees, first-leg shipping, tax rebates …) are left out, so the
// page shows them as absent rather than as a zero nobody worked out.
void put_figures(json& out, const Figures& f, const std::optional<Money>& profit, bool with_money) {
  // The counts are put whatever the currency; the money columns only when with_money is true.
  out["sales"] = f.units;
  out["order_amount"] = f.orders;
  out["refundsales"] = f.refund_units;
  if (!with_money) return;
  const std::pair<const char*, Column> columns[] = {
      {"principal", Column::principal},
      {"commission", Column::commission},
      {"fbafee", Column::fba},
      {"shipping", Column::shipping},
      {"promotion", Column::promotion},
      {"refund", Column::refund},
      {"otherfee", Column::other},
      {"share_storage_fee", Column::share_storage},
      {"share_long_storage_fee", Column::share_long_storage},
      {"share_coupon_redemption_fee", Column::share_coupon},
      {"share_adv_spend_fee", Column::share_adv_spend},
      {"share_reserve_fee", Column::share_reserve},
      {"share_reimbursement_fee", Column::share_reimbursement},
      {"share_disposal_fee", Column::share_disposal},
      {"share_shop_other_fee", Column::share_shop_other},
      {"local_price", Column::cost_of_goods},
  };
  for (const auto& [key, column] : columns) out[key] = money(f[column]);
  out["setincome"] = money(f.settlement());
  out["income"] = money(f.store_settlement());
  // avgprice, refundrate and profitrate appear only when their helper gives a value. profitrate is
  // the profit's cents over the principal.
  if (auto avg = average_price(f[Column::principal], f.units)) out["avgprice"] = avg->to_string();
  if (auto rate = percent_text(f.refund_units, f.units)) out["refundrate"] = *rate;
  if (!profit) return;
  out["profit"] = profit->to_string();
  if (auto rate = percent_text(profit->cents, f[Column::principal])) out["profitrate"] = *rate;
}

void put_text(json& out, const char* key, const std::string& value) {
  if (!value.empty()) out[key] = value;
}

json record_json(const ReportGroup& g, ReportView view) {
  json out = json::object();
  const RowIdentity& id = g.lead;
  // The currency is joined to the key, so the same SKU shown in two currencies gets two distinct
  // ids.
  out["id"] = g.key + "|" + id.currency;
  out["currency"] = id.currency;
  switch (view) {
    case ReportView::category: put_text(out, "categoryname", g.key); break;
    case ReportView::store:
      put_text(out, "groupname", id.store_name);
      out["groupid"] = std::to_string(id.shop_id);
      break;
    default:
      // In the SKU view the group key is the local SKU; the other views show the lead listing's
      // local SKU.
      put_text(out, "sku", view == ReportView::sku ? g.key : id.local_sku);
      put_text(out, "msku", id.msku);
      put_text(out, "pname", id.product_name);
      put_text(out, "mname", id.product_name);
      put_text(out, "ownername", id.owner);
      put_text(out, "asin", id.asin);
      put_text(out, "parentasin", id.parent_asin);
      put_text(out, "categoryname", id.category);
      put_text(out, "groupname", id.store_name);
      put_text(out, "marketname", id.market_name);
      break;
  }
  put_figures(out, g.figures, g.profit, true);
  if (view != ReportView::store && view != ReportView::category) {
    // A local SKU, ASIN or parent sums every listing of it, in every store and marketplace.
    out["listingCount"] = g.listings.size();
    out["marketplaceCount"] = g.marketplaces.size();
    out["storeCount"] = g.stores.size();
    out["listings"] = g.listings;
    out["marketplaces"] = g.marketplaces;
    out["stores"] = g.stores;
  }
  // Sent only when some of the group's rows sold without a unit cost.
  if (g.without_cost) out["withoutCost"] = g.without_cost;
  return out;
}

void reply_list(const json& body, Response& res, const Caller& caller, db::Db& db) {
  auto q = read_query(body);
  if (!q) return http::reply_error(res, q.error());
  auto paging = http::read_paging(body, {.page_key = "currentpage", .size_key = "pagesize", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  auto report = build_report(db, caller.org_id, *q);
  if (!report) return http::reply_error(res, report.error());
  json records = json::array();
  const auto& groups = report->groups;
  // The page is cut from the whole grouped report in memory. The offset is clamped to the group
  // count, so a page past the end returns no records. With offset 40 and size 20 over 45 groups,
  // records 40 to 44 are sent.
  for (auto i = static_cast<std::size_t>(std::min<std::int64_t>(paging->offset(), static_cast<std::int64_t>(groups.size())));
       i < groups.size() && records.size() < static_cast<std::size_t>(paging->size); ++i)
    records.push_back(record_json(groups[i], q->view));
  // The totals ride on the first record of the page, so an empty page carries no summary.
  if (!records.empty()) {
    json summary = json::object();
    // The totals' money is left out unless every group shares one currency.
    put_figures(summary, report->totals.figures, report->totals.profit, report->one_currency);
    records[0]["summary"] = std::move(summary);
  }
  json answer = {{"records", std::move(records)},
                 {"total", static_cast<std::int64_t>(groups.size())},
                 {"currentpage", paging->page},
                 {"pagesize", paging->size},
                 {"withoutProfitRows", report->without_profit},
                 {"withoutCostRows", report->without_cost}};
  // The days that could not be converted are named in the answer.
  report->unconverted.put_into(answer);
  http::reply_json(res, 200, answer);
}

std::string first_column_label(ReportView view) {
  switch (view) {
    case ReportView::sku: return "SKU";
    case ReportView::msku: return "MSKU";
    case ReportView::asin: return "ASIN";
    case ReportView::parent_asin: return tr("父ASIN", "Parent ASIN");
    case ReportView::category: return tr("本地品类名称", "Local category name");
    case ReportView::store: return tr("店铺名称", "Store name");
  }
  return {};
}

void handle_export(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto q = read_query(*body);
  if (!q) return http::reply_error(res, q.error());
  auto report = build_report(db, caller.org_id, *q);
  if (!report) return http::reply_error(res, report.error());
  // The check uses >= so the sheet keeps room for the totals row after the groups.
  if (static_cast<std::int64_t>(report->groups.size()) >= xlsx::kMaxDataRows)
    return http::reply_error(res, too_large(tr("数据行数超过表格上限，请缩小月份范围", "Too many rows for one sheet; choose fewer months")));

  // The sheet holds what the page's columns show, every row of the query, and the totals last.
  const std::pair<std::string, Column> money_columns[] = {
      {tr("销售额", "Sales"), Column::principal},
      {tr("FBA费用", "FBA fee"), Column::fba},
      {tr("销售佣金", "Sales commission"), Column::commission},
      {tr("买家运费", "Buyer shipping"), Column::shipping},
      {tr("促销费", "Promotion fee"), Column::promotion},
      {tr("其它收支", "Other income/expense"), Column::other},
      {tr("店铺分摊·仓储费", "Store allocation · Storage fee"), Column::share_storage},
      {tr("店铺分摊·长期仓储费", "Store allocation · Long-term storage fee"), Column::share_long_storage},
      {tr("店铺分摊·折扣券", "Store allocation · Coupon"), Column::share_coupon},
      {tr("店铺分摊·广告花费", "Store allocation · Ad spend"), Column::share_adv_spend},
      {tr("店铺分摊·预留金", "Store allocation · Reserve"), Column::share_reserve},
      {tr("店铺分摊·赔偿金", "Store allocation · Reimbursement"), Column::share_reimbursement},
      {tr("店铺分摊·移除费", "Store allocation · Disposal fee"), Column::share_disposal},
      {tr("店铺分摊·其它收支", "Store allocation · Other income/expense"), Column::share_shop_other},
      {tr("采购成本", "Procurement cost"), Column::cost_of_goods},
  };
  // Eight fixed columns, then the 15 money columns, the two settlements, profit and margin: 27 in
  // all, matching the 27 cells add writes for a row with money.
  std::vector<xlsx::Column> columns = {{first_column_label(q->view), 24}, {tr("店铺", "Store"), 20}, {tr("站点", "Marketplace"), 10},
                                       {tr("币种", "Currency"), 8},       {tr("销量", "Units sold"), 10}, {tr("订单量", "Orders"), 10},
                                       {tr("退款数量", "Refund qty"), 10}, {tr("退款金额", "Refund amount"), 14}};
  for (const auto& [label, column] : money_columns) columns.push_back({label, 16});
  for (auto label : {tr("SKU结算", "SKU settlement"), tr("店铺结算", "Store settlement"), tr("毛利润", "Gross profit")}) columns.push_back({label, 16});
  columns.push_back({tr("毛利润率", "Gross profit margin"), 12});
  auto sheet = xlsx::SheetWriter::create(tr("利润报告", "Profit report"), std::move(columns));
  if (!sheet) return http::reply_error(res, sheet.error());

  // A null id writes the store, marketplace and currency cells blank; with_money false stops the
  // row after the three counts.
  auto add = [&](const std::string& name, const RowIdentity* id, const Figures& f, const std::optional<Money>& profit,
                 bool with_money) -> Result<void> {
    std::vector<xlsx::Cell> cells = {name};
    cells.emplace_back(id ? xlsx::Cell(id->store_name) : xlsx::Cell());
    // The store view leaves the marketplace blank, since its groups are stores.
    cells.emplace_back(id && q->view != ReportView::store ? xlsx::Cell(id->market_name) : xlsx::Cell());
    cells.emplace_back(id ? xlsx::Cell(id->currency) : xlsx::Cell());
    cells.emplace_back(f.units);
    cells.emplace_back(f.orders);
    cells.emplace_back(f.refund_units);
    if (!with_money) return (*sheet)->add_row(cells);
    cells.emplace_back(Money{f[Column::refund]});
    for (const auto& [label, column] : money_columns) cells.emplace_back(Money{f[column]});
    cells.emplace_back(Money{f.settlement()});
    cells.emplace_back(Money{f.store_settlement()});
    // A row without a profit, such as one whose formula divides by zero, shows a dash in both the
    // profit cell and the margin cell.
    cells.emplace_back(profit ? xlsx::Cell(*profit) : xlsx::Cell(std::string("—")));
    cells.emplace_back(profit ? percent_text(profit->cents, f[Column::principal]).value_or("") : "—");
    return (*sheet)->add_row(cells);
  };
  for (const auto& g : report->groups) {
    // The store view names a row by its store; the other views by the group key.
    const std::string name = q->view == ReportView::store ? g.lead.store_name : g.key;
    if (auto ok = add(name, &g.lead, g.figures, g.profit, true); !ok) return http::reply_error(res, ok.error());
  }
  // The totals row has no identity, and shows money only when the groups share one currency.
  if (auto ok = add(tr("合计", "Total"), nullptr, report->totals.figures, report->totals.profit, report->one_currency); !ok)
    return http::reply_error(res, ok.error());
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  http::reply_file(res, *file, xlsx::kContentType, tr("利润报告.xlsx", "profit-report.xlsx"));
}

void handle_load_formula(const Request&, Response& res, const Caller& caller, db::Db& db) {
  auto saved = load_formula(db, caller.org_id);
  if (!saved) return http::reply_error(res, saved.error());
  // An organisation with no saved formula gets the default SavedFormula.
  const SavedFormula f = saved->value_or(SavedFormula{});
  http::reply_json(res, 200, {{"formulaData", f.text}, {"pricetype", f.price_type}});
}

// A GET that saves, because that is how the page calls it; like every call it needs the token.
// Saving changes the books' profit figures, so it is a POST with the formula in its body, as every
// other change is: a GET could be set off by a link or a prefetch.
void handle_save_formula(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto price_type = http::optional_integer(*body, "pricetype");
  if (!price_type) return http::reply_error(res, price_type.error());
  // pricetype, when given, must be 1 to 3; a missing one is saved as 1.
  if (*price_type && (**price_type < 1 || **price_type > 3))
    return http::reply_error(res, invalid(tr("字段 pricetype 无效：", "Field pricetype is not valid: ") + std::to_string(**price_type)));
  // A missing formuladata compiles as empty text, which is refused with the message to fill in the
  // formula.
  auto text = http::optional_text(*body, "formuladata", 2000);
  if (!text) return http::reply_error(res, text.error());
  // The organisation's custom fee item names are read first, so they compile as words of the
  // formula.
  auto items = custom_fee_item_names(db, caller.org_id);
  if (!items) return http::reply_error(res, items.error());
  auto formula = compile_profit_formula(text->value_or(""), *items);
  if (!formula) return http::reply_error(res, formula.error());
  // Applied only on save; reports compile the stored text without this check.
  if (auto ok = refuse_words_without_amounts(*formula); !ok) return http::reply_error(res, ok.error());
  const SavedFormula saved{formula->text, static_cast<int>(price_type->value_or(1))};
  if (auto ok = save_formula(db, caller.org_id, caller.user_id, saved, now_ms()); !ok) return http::reply_error(res, ok.error());
  // The answer echoes the trimmed text as it was stored.
  http::reply_json(res, 200, {{"formulaData", saved.text}, {"pricetype", saved.price_type}});
}

template <class F>
http::Handler with_db(db::Db& db, F f) {
  // db is captured by reference, so it must outlive the router's handlers.
  return [&db, f](const Request& req, Response& res, const Caller& caller) { f(req, res, caller, db); };
}

}  // namespace

// A JSON object with a "currency" key is taken as this report's list query.
bool is_profit_report_query(const json& body) { return body.is_object() && body.contains("currency"); }

void reply_profit_report(const json& body, Response& res, const Caller& caller, db::Db& db) { reply_list(body, res, caller, db); }

// Only the export and the formula's load and save are registered here; the list is answered
// through reply_profit_report.
void register_profit_report_routes(http::Router& router, db::Db& db) {
  router.post("finance/erp/settlementSummarySkuMonth/downloadList", with_db(db, handle_export));
  router.get("finance/erp/fin/settlementFormula/loadformula", with_db(db, handle_load_formula));
  router.post("finance/erp/fin/settlementFormula/formulaSave", with_db(db, handle_save_formula));
}

}  // namespace tovrel::profit
