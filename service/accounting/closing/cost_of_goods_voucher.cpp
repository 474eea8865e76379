/*
 * Turns the period's day figures into one cost-of-goods voucher. store_costs sums units and cost
 * per shop over the period's days, cost_of_goods_lines turns each shop with a cost into a
 * debit/credit pair, and generate_cost_of_goods ties them together. The books and the figures are
 * refreshed first; everything after that runs in one retried transaction: the period is locked, an
 * earlier unposted voucher of this kind is dropped (a posted one refuses), and the lines go
 * through write_month_end_voucher. The route answers the per-store figures plus the shared voucher
 * fields.
 */
#include "accounting/closing/cost_of_goods_voucher.h"

#include <map>

#include "accounting/closing/month_end_route.h"
#include "accounting/setup/period_repository.h"
#include "db/concurrency.h"
#include "errors.h"
#include "http/body.h"
#include "http/reply.h"
#include "i18n.h"
#include "rates/rate_rules.h"
#include "settlement/day_figures.h"

namespace tovrel::accounting {

namespace {

using nlohmann::json;

constexpr std::string_view kKind = kCostOfGoodsKind;

// A code absent from the chart is a conflict that names the code, so the caller stops instead of
// booking against no subject.
Result<std::int64_t> subject_by_code(db::Sql& sql, std::int64_t org_id, std::string_view code) {
  auto row = sql.query_one("SELECT id FROM accounting_subjects WHERE org_id = ? AND subject_code = ?", org_id, code);
  if (!row) return row.error();
  if (!*row) return conflict(tr("科目表中没有科目 ", "The chart has no subject ") + std::string(code));
  return (*row)->integer(0);
}

}  // namespace

Result<std::vector<StoreCost>> store_costs(db::Sql& sql, std::int64_t org_id, const Period& period) {
  // Keyed by shop_id, so the stores come out in ascending shop-id order.
  std::map<std::int64_t, StoreCost> by_store;
  // The upper bound passed is the day after the period's last day; a period ending on the 30th
  // passes the next month's 1st.
  auto read = settlement::each_day_figure(sql, org_id, std::string(rates::kBookCurrency), period.start.to_string(),
                                          add_days(period.end, 1).to_string(), [&](const settlement::DayFigure& f) -> Result<void> {
                                            // operator[] creates a zeroed entry on a shop's first
                                            // figure; the id is set again on every figure, which
                                            // is harmless.
                                            auto& store = by_store[f.shop_id];
                                            store.shop_id = f.shop_id;
                                            store.units += f.figures.units;
                                            // The cost total is summed with checked_add, and an
                                            // overflow ends the whole read with that error. Units
                                            // are added directly.
                                            auto sum = checked_add(store.cost, f.figures.cost_of_goods);
                                            if (!sum) return sum.error();
                                            store.cost = *sum;
                                            return {};
                                          });
  if (!read) return read.error();
  // Names are read for every shop of the org, but only shops that already have figures get one. A
  // figure whose shop has no row keeps the empty name.
  auto names = sql.query("SELECT id, shop_name FROM shops WHERE org_id = ?", org_id);
  if (!names) return names.error();
  for (const auto& r : *names)
    if (auto it = by_store.find(r.integer(0)); it != by_store.end()) it->second.shop_name = r.text(1);
  std::vector<StoreCost> out;
  for (auto& [id, store] : by_store) out.push_back(std::move(store));
  return out;
}

std::vector<EntryLine> cost_of_goods_lines(std::span<const StoreCost> stores, std::int64_t cost_subject_id,
                                           std::int64_t stock_subject_id, const std::string& summary) {
  std::vector<EntryLine> lines;
  for (const auto& s : stores) {
    // Stores with zero cost book nothing. If every store is zero, the list is empty and
    // write_month_end_voucher writes no voucher.
    if (s.cost.cents == 0) continue;
    // For example, a summary followed by " Shop A 3 units", or just " 3 units" when the name is
    // empty. The singular word is used only when units is exactly 1.
    const std::string text = summary + (s.shop_name.empty() ? "" : " " + s.shop_name) + " " + std::to_string(s.units) +
                             tr(" 件", s.units == 1 ? " unit" : " units");
    EntryLine cost, stock;
    cost.summary = stock.summary = text;
    cost.subject_id = cost_subject_id;
    stock.subject_id = stock_subject_id;
    // Returns can leave a store's month negative: the lines keep their sides and carry the sign.
    cost.debit = s.cost;
    stock.credit = s.cost;
    lines.push_back(std::move(cost));
    lines.push_back(std::move(stock));
  }
  return lines;
}

Result<CostOfGoodsResult> generate_cost_of_goods(db::Db& db, std::int64_t org_id, std::int64_t user_id,
                                                 const code::Actor& actor, std::int64_t period_id) {
  if (auto books = ensure_books(db, org_id, now_ms()); !books) return books.error();
  // The figures are brought up to date first, in their own transactions, as the profit pages do.
  if (auto fresh = settlement::ensure_day_figures(db, org_id, std::string(rates::kBookCurrency)); !fresh) return fresh.error();
  CostOfGoodsResult result;
  // The lambda may run more than once, so result is reset at its start; a retried attempt never
  // keeps stores or labels from a failed one.
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    result = {};
    auto locked = lock_open_period(tx, org_id, period_id);
    if (!locked) return locked.error();
    const Period period = std::move(*locked);
    // The earlier voucher is dealt with before any cost is read. A posted one is refused with its
    // label, because a second voucher would book the same flow twice.
    auto earlier = drop_unposted_month_end_voucher(tx, org_id, period, kKind);
    if (!earlier) return earlier.error();
    if (earlier->posted)
      return conflict(tr("本期的销售成本凭证 ", "This period's cost-of-goods voucher ") + *earlier->posted +
                      tr(" 已过账；如需重做，请先红冲", " is posted; reverse it first to make it again"));
    // The costs are read inside the transaction, after the lock, from the figures refreshed above.
    auto stores = store_costs(tx, org_id, period);
    if (!stores) return stores.error();
    result.stores = *stores;
    // 6401 is passed as the cost (debit) subject and 1405 as the stock (credit) subject. Either
    // missing refuses the whole generation.
    auto cost_subject = subject_by_code(tx, org_id, "6401");
    if (!cost_subject) return cost_subject.error();
    auto stock_subject = subject_by_code(tx, org_id, "1405");
    if (!stock_subject) return stock_subject.error();
    const std::string summary = tr("结转销售成本 ", "Cost of goods sold ") + period.code;
    // Vouchers of this kind use the word "转" and carry the summary as both original document
    // number and remark.
    MonthEndRequest request{std::string(kKind), "转", summary, summary};
    auto written = write_month_end_voucher(tx, org_id, user_id, actor, period, request,
                                           cost_of_goods_lines(*stores, *cost_subject, *stock_subject, summary));
    if (!written) return written.error();
    // This stays nullopt when no store had a cost.
    result.voucher = *written;
    result.earlier = *earlier;
    return {};
  });
  if (!done) return done.error();
  return result;
}

void register_cost_of_goods_routes(http::Router& router, db::Db& db) {
  register_month_end_route(router, db, "finance/accounting/closing/costOfGoods",
                           [](db::Db& d, const http::Caller& caller, const code::Actor& actor, std::int64_t period_id) -> Result<json> {
                             auto made = generate_cost_of_goods(d, caller.org_id, caller.user_id, actor, period_id);
                             if (!made) return made.error();
                             json stores = json::array();
                             for (const auto& s : made->stores)
                               stores.push_back({{"shopId", std::to_string(s.shop_id)},
                                                 {"shopName", s.shop_name},
                                                 {"units", s.units},
                                                 {"costOfGoods", s.cost.to_string()}});
                             json out{{"stores", stores}};
                             put_month_end_voucher(out, made->voucher, made->earlier);
                             return out;
                           });
}

}  // namespace tovrel::accounting
