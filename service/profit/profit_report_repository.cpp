#include "profit/profit_report_repository.h"

#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "date.h"
#include "errors.h"
#include "i18n.h"
#include "rates/rate_rules.h"
#include "settlement/day_converter.h"
#include "settlement/day_figures.h"
#include "settlement/line_kinds.h"
#include "settlement/listing_costs.h"

namespace tovrel::profit {

namespace {

using settlement::Bucket;
using settlement::DayConverter;

constexpr char kSep = '\x1f';
constexpr std::int64_t kDayMs = 86'400'000;

std::string store_key(const std::string& currency, std::int64_t shop_id, const std::string& marketplace) {
  return currency + kSep + std::to_string(shop_id) + kSep + marketplace;
}

std::string upper(std::string text) {
  for (auto& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> split(const std::string& key) {
  std::vector<std::string> parts;
  for (std::size_t from = 0;;) {
    const auto cut = key.find(kSep, from);
    parts.push_back(key.substr(from, cut - from));
    if (cut == std::string::npos) return parts;
    from = cut + 1;
  }
}

// The currencies the rows are shown in: the one asked for, or in the marketplace currency each
// settlement currency of the months (each its own target, so its figures are its own amounts).
Result<std::vector<std::string>> targets_of(db::Sql& sql, std::int64_t org_id, const std::string& currency, const std::string& from_day,
                                            const std::string& end_day) {
  if (currency != kMarketCurrency) return std::vector<std::string>{currency};
  auto found = sql.query("SELECT DISTINCT currency_code FROM settlement_day_sums WHERE org_id = ? AND day >= ? AND day < ?", org_id,
                         from_day, end_day);
  if (!found) return found.error();
  std::vector<std::string> out;
  for (const auto& r : *found)
    if (rates::currency_code(r.text(0))) out.push_back(r.text(0));
  return out;
}

// A line the day figures cannot tell apart from its bucket, in its own currency, before converting.
struct LineMove {
  std::string day, currency, marketplace, msku;
  std::int64_t shop_id = 0;
  Figures raw;
};

// Reads the lines the report splits out of the buckets, by their kinds: buyer shipping, promotions,
// refunded units and the store's own lines that have a part of their own. Dated lines come through
// the posted-time index; the undated ones (counted on their settlement's deposit, else start, day
// as the day sums count them) apart. Columns: bucket, store part, SKU part, cents, instant, SKU,
// quantity, currency, store, marketplace, refunded unit.
Result<void> each_split_line(db::Sql& sql, std::int64_t org_id, std::int64_t from_ms, std::int64_t end_ms,
                             const std::function<Result<void>(const db::Row&)>& visit) {
  const std::string select =
      std::string("SELECT k.bucket, k.store_part, k.sku_part, l.amount_cents, %AT%, l.sku, l.quantity_purchased,"
                  " s.currency_code, s.shop_id, s.marketplace_code, k.refunded_unit FROM amazon_settlement_lines l"
                  " JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id") +
      settlement::kKindJoin +
      " WHERE l.org_id = ? AND %RANGE%"
      " AND ((l.sku = '' AND k.store_part NOT IN ('', 'adv_spend', 'shop_other'))"
      " OR (l.sku <> '' AND (k.sku_part <> '' OR k.refunded_unit = 1)))";
  auto with = [&](std::string at, std::string range) {
    std::string q = select;
    q.replace(q.find("%AT%"), 4, at);
    q.replace(q.find("%RANGE%"), 7, range);
    return q;
  };
  if (auto ok = sql.each_row(visit, with("l.posted_at", "l.posted_at >= ? AND l.posted_at < ?"), org_id, from_ms, end_ms); !ok) return ok;
  return sql.each_row(visit,
                      with("COALESCE(s.deposit_at, s.start_at)",
                           "l.posted_at IS NULL AND COALESCE(s.deposit_at, s.start_at) >= ? AND COALESCE(s.deposit_at, s.start_at) < ?"),
                      org_id, from_ms, end_ms);
}

// A cost booked in the expense book under a custom fee item, on a SKU, a store or both, in its
// account's currency; income under the item (a refund of the cost) counts against it.
struct CustomFeeCost {
  std::string item, currency, sku, day;
  std::optional<std::int64_t> shop_id;
  std::int64_t cost = 0;
};

Result<std::vector<CustomFeeCost>> custom_fee_costs(db::Sql& sql, std::int64_t org_id, const std::string& from_day,
                                                    const std::string& end_day) {
  std::map<std::string, CustomFeeCost> by_key;  // item, currency, sku, store, day
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        CustomFeeCost c{r.text(0), upper(r.text(1)), r.text(2), r.text(4), std::nullopt, 0};
        if (!r.is_null(3)) c.shop_id = r.integer(3);
        const std::string key = c.item + kSep + c.currency + kSep + c.sku + kSep + (c.shop_id ? std::to_string(*c.shop_id) : "") + kSep + c.day;
        auto& kept = by_key.try_emplace(key, c).first->second;
        const std::int64_t signed_cents = r.text(5) == "out" ? r.integer(6) : -r.integer(6);
        std::int64_t sum = 0;
        if (__builtin_add_overflow(kept.cost, signed_cents, &sum) || sum > Money::kMaxCents || sum < -Money::kMaxCents)
          return invalid(tr("自定义费用项金额超出金额范围", "A custom fee item's amounts go beyond the amount limit"));
        kept.cost = sum;
        return {};
      },
      "SELECT ci.name, a.currency_code, p.sku, p.shop_id, COALESCE(p.cost_day, p.day), p.direction, p.amount_cents"
      " FROM fund_postings p JOIN custom_fee_items ci ON ci.id = p.custom_fee_item_id AND ci.org_id = p.org_id"
      " JOIN fund_accounts a ON a.id = p.account_id AND a.org_id = p.org_id"
      " WHERE p.org_id = ? AND p.custom_fee_item_id IS NOT NULL AND p.cancelled_at IS NULL"
      " AND COALESCE(p.cost_day, p.day) >= ? AND COALESCE(p.cost_day, p.day) < ?",
      org_id, from_day, end_day);
  if (!read) return read.error();
  std::vector<CustomFeeCost> out;
  for (auto& [key, c] : by_key)
    if (c.cost != 0) out.push_back(std::move(c));
  return out;
}

using RowAt = std::function<ReportRow&(const std::string&, std::int64_t, const std::string&, const std::string&)>;

// Each custom fee cost goes on the rows of its SKU (a seller or local SKU) and store, shared by
// sales the way a store's own lines are, the cents left over on the best seller, so the rows add
// up to exactly what was booked. Rows shown in several currencies (the marketplace view) are
// weighed by their sales in the cost's own currency. A cost on something that sold nothing in the
// months keeps a row of its own rather than vanish from the profit.
Result<void> add_custom_fees(db::Sql& sql, std::int64_t org_id, const ReportQuery& q, const std::string& from_day,
                             const std::string& end_day, const settlement::Listings& listings,
                             std::map<std::string, ReportRow>& rows, const RowAt& row_at,
                             std::map<std::string, DayConverter>& converters, settlement::Unconverted& unconverted) {
  auto costs = custom_fee_costs(sql, org_id, from_day, end_day);
  if (!costs) return costs.error();
  if (costs->empty()) return {};
  auto converter = [&](const std::string& target) -> DayConverter& {
    return converters.try_emplace(target, sql, org_id, target).first->second;
  };
  auto local_sku_of = [&](const RowIdentity& id) -> std::string {
    const auto* listed = settlement::find_listing(listings, id.shop_id, id.marketplace, id.msku);
    return listed ? listed->local_sku : std::string();
  };
  for (const auto& c : *costs) {
    const Date day = *Date::parse(c.day);
    std::vector<ReportRow*> on;
    std::set<std::string> currencies;
    for (auto& [key, row] : rows) {
      if (c.shop_id && row.id.shop_id != *c.shop_id) continue;
      if (!c.sku.empty() && (row.id.msku.empty() || (row.id.msku != c.sku && local_sku_of(row.id) != c.sku))) continue;
      on.push_back(&row);
      currencies.insert(row.id.currency);
    }
    if (on.empty()) {
      const std::string target = q.currency == kMarketCurrency ? c.currency : q.currency;
      on.push_back(&row_at(target, c.shop_id.value_or(0), "", c.sku));
      currencies.insert(target);
    }
    std::vector<std::int64_t> weights;
    std::vector<std::int64_t> shares;
    if (currencies.size() == 1) {
      auto cost = converter(*currencies.begin()).convert_or_note(Money{c.cost}, c.currency, day, unconverted);
      if (!cost) return cost.error();
      if (!*cost) continue;
      for (const auto* row : on) weights.push_back(row->figures[Column::principal]);
      shares = allocate((*cost)->cents, weights);
    } else {
      bool left_out = false;
      for (const auto* row : on) {
        auto sales = converter(c.currency).convert_or_note(Money{row->figures[Column::principal]}, row->id.currency, day, unconverted);
        if (!sales) return sales.error();
        if (!*sales) left_out = true;
        weights.push_back(*sales ? (*sales)->cents : 0);
      }
      if (left_out) continue;
      shares = allocate(c.cost, weights);
      for (std::size_t i = 0; i < on.size(); ++i) {
        auto share = converter(on[i]->id.currency).convert_or_note(Money{shares[i]}, c.currency, day, unconverted);
        if (!share) return share.error();
        shares[i] = *share ? (*share)->cents : 0;
      }
    }
    for (std::size_t i = 0; i < on.size(); ++i)
      if (auto ok = on[i]->figures.add_custom_fee(c.item, shares[i]); !ok) return ok;
  }
  return {};
}

}  // namespace

Result<ReportRows> load_report_rows(db::Db& db, std::int64_t org_id, const ReportQuery& q, const ProfitFormula* formula) {
  const auto first = Date::parse(q.from_month + "-01"), last_month = Date::parse(q.to_month + "-01");
  if (!first || !last_month) return invalid(tr("月份须是 YYYY-MM", "A month must be YYYY-MM"));
  const Date end = add_days(last_day_of_month(last_month->year, last_month->month), 1);
  const std::string from_day = first->to_string(), end_day = end.to_string();

  auto targets = targets_of(db, org_id, q.currency, from_day, end_day);
  if (!targets) return targets.error();
  for (const auto& target : *targets)
    if (auto ok = settlement::ensure_day_figures(db, org_id, target); !ok) return ok.error();
  auto listings = settlement::load_listings(db, org_id);
  if (!listings) return listings.error();

  ReportRows out;
  // Rows by currency, store, marketplace and seller SKU; a map, so the rows come out in one order.
  std::map<std::string, ReportRow> rows;
  auto row_at = [&](const std::string& currency, std::int64_t shop_id, const std::string& marketplace, const std::string& msku) -> ReportRow& {
    auto [it, fresh] = rows.try_emplace(store_key(currency, shop_id, marketplace) + kSep + msku);
    if (fresh) it->second.id.currency = currency, it->second.id.shop_id = shop_id, it->second.id.marketplace = marketplace, it->second.id.msku = msku;
    return it->second;
  };

  // The settlement figures as every page has them: each day's buckets and cost of goods, converted
  // once. A store's own lines (no seller SKU) are kept apart here and split into the report's
  // columns below. The days whose money has no rate are named, never counted 1:1.
  std::map<std::string, Figures> store_totals;   // shown currency, store, marketplace: the store lines' buckets
  std::set<std::string> converted_days;          // day, source currency, shown currency: what the lines may split
  std::map<std::string, settlement::SoldWithoutCost> without_cost;  // by shown currency
  for (const auto& target : *targets) {
    auto& uncosted = without_cost.try_emplace(target, *listings).first->second;
    auto read = settlement::each_day_figure(db, org_id, target, from_day, end_day, [&](const settlement::DayFigure& f) -> Result<void> {
      // In the marketplace currency only a settlement's own currency is shown in itself.
      if (q.currency == kMarketCurrency && f.currency != target) return {};
      if (!f.missing_currency.empty()) out.unconverted.note(f.missing_currency, f.day);
      // A row whose own currency or the shown one lacks a rate holds no money; one whose product
      // cost lacks it still holds its sums.
      if (settlement::money_left_out(f, target)) return {};
      uncosted.add(f, target);
      converted_days.insert(f.day + kSep + f.currency + kSep + target);
      Figures figures;
      for (std::size_t b = 0; b < settlement::kBucketCount; ++b) {
        const auto bucket = static_cast<Bucket>(b);
        if (bucket == Bucket::transfer) continue;
        const std::int64_t cents = f.figures.sums.cents[b];
        if (f.msku.empty()) {
          auto ok = figures.add(bucket == Bucket::advertising ? Column::share_adv_spend : Column::share_shop_other, cents);
          if (!ok) return ok;
        } else if (auto column = bucket_column(bucket)) {
          if (auto ok = figures.add(*column, cents); !ok) return ok;
        }
      }
      if (f.msku.empty()) return store_totals[store_key(target, f.shop_id, f.marketplace)].add(figures);
      figures.orders = f.figures.orders;
      figures.units = f.figures.units;
      if (auto ok = figures.add(Column::cost_of_goods, -f.figures.cost_of_goods.cents); !ok) return ok;
      return row_at(target, f.shop_id, f.marketplace, f.msku).figures.add(figures);
    });
    if (!read) return read.error();
  }

  // The lines the buckets cannot tell apart, gathered per day in their own currency first, so each
  // day converts once like the figures; a move out of a bucket is converted once and taken from the
  // bucket's column as it is added to the finer one, so a row still adds up to its figures.
  std::map<std::string, LineMove> moves;  // day, currency, store, marketplace, msku
  auto lines = each_split_line(db, org_id, utc_ms_of(*first), utc_ms_of(end), [&](const db::Row& r) -> Result<void> {
    const Bucket bucket = settlement::kept_bucket(r.text(0));
    const std::string day = utc_date_of(r.integer(4)).to_string(), msku = r.text(5);
    auto [it, fresh] = moves.try_emplace(day + kSep + store_key(r.text(7), r.integer(8), r.text(9)) + kSep + msku);
    LineMove& m = it->second;
    if (fresh) m.day = day, m.currency = r.text(7), m.shop_id = r.integer(8), m.marketplace = r.text(9), m.msku = msku;
    if (msku.empty()) {
      auto column = store_line_column(r.text(1));
      // Advertising has its own bucket; the rest of the store's lines leave share_shop_other.
      if (!column || *column == Column::share_adv_spend || *column == Column::share_shop_other) return {};
      if (auto ok = m.raw.add(*column, r.integer(3)); !ok) return ok;
      return m.raw.add(Column::share_shop_other, -r.integer(3));
    }
    if (r.integer(10) != 0) m.raw.refund_units += r.is_null(6) || r.integer(6) <= 0 ? 1 : r.integer(6);
    auto finer = sku_line_column(r.text(2));
    auto usual = bucket_column(bucket);
    if (!finer || !usual) return {};
    if (auto ok = m.raw.add(*finer, r.integer(3)); !ok) return ok;
    return m.raw.add(*usual, -r.integer(3));
  });
  if (!lines) return lines.error();

  std::map<std::string, DayConverter> converters;
  for (const auto& [key, m] : moves) {
    const std::string target = q.currency == kMarketCurrency ? m.currency : q.currency;
    // Only days whose figures converted: a day left out for want of a rate is left out whole.
    if (!converted_days.contains(m.day + kSep + m.currency + kSep + target)) continue;
    DayConverter& c = converters.try_emplace(target, db, org_id, target).first->second;
    Figures converted;
    converted.refund_units = m.raw.refund_units;
    const Date day = *Date::parse(m.day);
    for (std::size_t i = 0; i < kColumnCount; ++i) {
      if (!m.raw.cents[i]) continue;
      auto amount = c.convert(Money{m.raw.cents[i]}, m.currency, day);
      if (!amount) return amount.error();
      converted.cents[i] = amount->cents;
    }
    if (m.msku.empty()) {
      if (auto ok = store_totals[store_key(target, m.shop_id, m.marketplace)].add(converted); !ok) return ok.error();
    } else if (auto ok = row_at(target, m.shop_id, m.marketplace, m.msku).figures.add(converted); !ok) {
      return ok.error();
    }
  }

  // A store's own lines (storage, advertising, subscriptions …) belong to no SKU: they are spread
  // over the store's SKUs on the marketplace in proportion to their sales over the months asked
  // for, the cents left over on the best seller, so the store's rows add up to its settlement.
  // A store that sold nothing keeps them on a row of its own.
  for (const auto& [key, fees] : store_totals) {
    std::vector<ReportRow*> of_store;
    for (auto it = rows.lower_bound(key + kSep); it != rows.end() && it->first.starts_with(key + kSep); ++it)
      if (!it->second.id.msku.empty()) of_store.push_back(&it->second);
    if (of_store.empty()) {
      const auto p = split(key);
      of_store.push_back(&row_at(p[0], std::stoll(p[1]), p[2], ""));
    }
    std::vector<std::int64_t> weights;
    for (const auto* row : of_store) weights.push_back(row->figures[Column::principal]);
    for (auto c = static_cast<std::size_t>(kFirstShare); c <= static_cast<std::size_t>(kLastShare); ++c) {
      const auto shares = allocate(fees.cents[c], weights);
      for (std::size_t i = 0; i < of_store.size(); ++i)
        if (auto ok = of_store[i]->figures.add(static_cast<Column>(c), shares[i]); !ok) return ok.error();
    }
  }

  if (auto ok = add_custom_fees(db, org_id, q, from_day, end_day, *listings, rows, row_at, converters, out.unconverted); !ok)
    return ok.error();

  // What each row is, from its listing, product, store and marketplace.
  std::unordered_map<std::string, std::string> product_names;
  auto products = db.each_row(
      [&](const db::Row& r) -> Result<void> {
        product_names[r.text(0)] = r.text(1);
        return {};
      },
      "SELECT sku, product_name FROM products WHERE org_id = ?", org_id);
  if (!products) return products.error();
  std::unordered_map<std::int64_t, std::string> store_names;
  std::unordered_map<std::string, std::string> market_names;  // shop \x1f marketplace code
  auto shops = db.query("SELECT id, shop_name FROM shops WHERE org_id = ?", org_id);
  if (!shops) return shops.error();
  for (const auto& r : *shops) store_names[r.integer(0)] = r.text(1);
  auto markets = db.query("SELECT shop_id, marketplace_code, country_code FROM shop_marketplaces WHERE org_id = ?", org_id);
  if (!markets) return markets.error();
  for (const auto& r : *markets) market_names[std::to_string(r.integer(0)) + kSep + r.text(1)] = r.text(2);

  out.rows.reserve(rows.size());
  for (auto& [key, row] : rows) {
    RowIdentity& id = row.id;
    const auto* listed = settlement::find_listing(*listings, id.shop_id, id.marketplace, id.msku);
    if (listed) {
      id.local_sku = listed->local_sku, id.asin = listed->asin, id.parent_asin = listed->parent_asin, id.category = listed->category,
      id.owner = listed->owner;
      if (auto p = product_names.find(listed->local_sku); p != product_names.end()) id.product_name = p->second;
    }
    if (auto s = store_names.find(id.shop_id); s != store_names.end()) id.store_name = s->second;
    if (auto m = market_names.find(std::to_string(id.shop_id) + kSep + id.marketplace); m != market_names.end()) id.market_name = m->second;
    // Sold with no unit cost: its cost of goods reads 0 and its margin is not a margin.
    if (auto u = without_cost.find(id.currency); u != without_cost.end()) row.without_cost = u->second.marks(id.shop_id, id.marketplace, id.msku);
    if (q.search && q.search_field && !matches_search(id, *q.search_field, *q.search)) continue;
    auto profit = gross_profit(row.figures, formula);
    if (!profit && profit.error().code != kUndefinedProfit)
      return invalid(profit.error().message + tr("（", " (") + (id.msku.empty() ? id.store_name : id.msku) + tr("）", ")"));
    if (profit) row.profit = *profit;
    out.rows.push_back(std::move(row));
  }
  return out;
}

Result<std::optional<SavedFormula>> load_formula(db::Sql& sql, std::int64_t org_id) {
  auto row = sql.query_one("SELECT formula_text, price_type FROM profit_formulas WHERE org_id = ?", org_id);
  if (!row) return row.error();
  if (!*row) return std::optional<SavedFormula>{};
  return std::optional<SavedFormula>{SavedFormula{(*row)->text(0), static_cast<int>((*row)->integer(1))}};
}

Result<void> save_formula(db::Sql& sql, std::int64_t org_id, std::int64_t user_id, const SavedFormula& formula, std::int64_t now_ms) {
  auto saved = sql.execute(
      "INSERT INTO profit_formulas (org_id, formula_text, price_type, updated_by, updated_at) VALUES (?, ?, ?, ?, ?)"
      " ON CONFLICT (org_id) DO UPDATE SET formula_text = excluded.formula_text, price_type = excluded.price_type,"
      " updated_by = excluded.updated_by, updated_at = excluded.updated_at",
      org_id, formula.text, static_cast<std::int64_t>(formula.price_type), user_id, now_ms);
  if (!saved) return saved.error();
  return {};
}

Result<std::vector<std::string>> custom_fee_item_names(db::Sql& sql, std::int64_t org_id) {
  auto rows = sql.query("SELECT name FROM custom_fee_items WHERE org_id = ?", org_id);
  if (!rows) return rows.error();
  std::vector<std::string> names;
  for (const auto& r : *rows) names.push_back(r.text(0));
  return names;
}

Result<std::optional<ProfitFormula>> current_formula(db::Sql& sql, std::int64_t org_id) {
  auto saved = load_formula(sql, org_id);
  if (!saved) return saved.error();
  if (!*saved) return std::optional<ProfitFormula>{};
  auto items = custom_fee_item_names(sql, org_id);
  if (!items) return items.error();
  auto compiled = compile_profit_formula((*saved)->text, *items);
  if (!compiled)
    return invalid(tr("已保存的毛利润公式需要修改：", "The saved gross-profit formula needs changing: ") + compiled.error().message);
  return std::optional<ProfitFormula>{std::move(*compiled)};
}

}  // namespace tovrel::profit
