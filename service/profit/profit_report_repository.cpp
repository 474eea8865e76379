#include "profit/profit_report_repository.h"

#include <map>
#include <unordered_map>

#include "date.h"
#include "errors.h"
#include "i18n.h"
#include "settlement/day_converter.h"
#include "settlement/listing_costs.h"

namespace tovrel::profit {

namespace {

using settlement::Bucket;
using settlement::DayConverter;

constexpr char kSep = '\x1f';

std::string store_key(const std::string& currency, std::int64_t shop_id, const std::string& marketplace) {
  return currency + kSep + std::to_string(shop_id) + kSep + marketplace;
}

// One DayConverter per target currency: in the marketplace currency every source is its own target,
// and the cost of goods (in yuan) still converts into it.
class Converters {
 public:
  Converters(db::Sql& sql, std::int64_t org_id, std::string currency) : sql_(sql), org_id_(org_id), currency_(std::move(currency)) {}
  std::string target_of(const std::string& source) const { return currency_ == kMarketCurrency ? source : currency_; }
  DayConverter& into(const std::string& target) { return by_target_.try_emplace(target, sql_, org_id_, target).first->second; }

  // Each column converted on its own, like the day sums' buckets.
  Result<Figures> convert(const Figures& raw, const std::string& source, const Date& day) {
    Figures out = raw;
    DayConverter& c = into(target_of(source));
    for (std::size_t i = 0; i < kColumnCount; ++i) {
      auto m = c.convert(Money{raw.cents[i]}, source, day);
      if (!m) return m.error();
      out.cents[i] = m->cents;
    }
    return out;
  }

 private:
  db::Sql& sql_;
  std::int64_t org_id_;
  std::string currency_;
  std::map<std::string, DayConverter> by_target_;
};

Date day_of(const std::string& text) { return Date::parse(text).value_or(Date{1970, 1, 1}); }

}  // namespace

Result<std::vector<ReportRow>> load_report_rows(db::Sql& sql, std::int64_t org_id, const ReportQuery& q, const ProfitFormula* formula) {
  const auto first = Date::parse(q.from_month + "-01"), last_month = Date::parse(q.to_month + "-01");
  if (!first || !last_month) return invalid(tr("月份须是 YYYY-MM", "A month must be YYYY-MM"));
  const Date end = add_days(last_day_of_month(last_month->year, last_month->month), 1);
  const std::string from_day = first->to_string(), end_day = end.to_string();

  Converters converters(sql, org_id, q.currency);
  auto listings = settlement::load_listings(sql, org_id);
  if (!listings) return listings.error();

  // Rows by currency, store, marketplace and seller SKU; a map, so the rows come out in one order.
  std::map<std::string, ReportRow> rows;
  auto row_at = [&](const std::string& currency, std::int64_t shop_id, const std::string& marketplace, const std::string& msku) -> ReportRow& {
    auto [it, fresh] = rows.try_emplace(store_key(currency, shop_id, marketplace) + kSep + msku);
    if (fresh) it->second.id.currency = currency, it->second.id.shop_id = shop_id, it->second.id.marketplace = marketplace, it->second.id.msku = msku;
    return it->second;
  };

  // The SKUs' day sums, each bucket at its day's rate, and the cost of the units sold that day.
  auto sums = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        const std::string source = r.text(1), marketplace = r.text(3), msku = r.text(4);
        const Date day = day_of(r.text(0));
        const std::int64_t shop_id = r.integer(2);
        Figures raw;
        for (std::size_t b = 0; b < settlement::kBucketCount; ++b)
          if (auto column = bucket_column(static_cast<Bucket>(b)))
            if (auto ok = raw.add(*column, r.integer(7 + b)); !ok) return ok;
        auto converted = converters.convert(raw, source, day);
        if (!converted) return converted.error();
        converted->orders = r.integer(5);
        converted->units = r.integer(6);
        const std::string target = converters.target_of(source);
        auto cost = settlement::cost_of_goods(converters.into(target), settlement::find_listing(*listings, shop_id, marketplace, msku),
                                              converted->units, day);
        if (!cost) return cost.error();
        if (auto ok = converted->add(Column::cost_of_goods, -cost->cents); !ok) return ok;
        return row_at(target, shop_id, marketplace, msku).figures.add(*converted);
      },
      "SELECT day, currency_code, shop_id, marketplace_code, msku, orders, units, principal_cents, commission_cents, fba_cents,"
      " advertising_cents, refund_cents, other_cents, transfer_cents FROM settlement_day_sums"
      " WHERE org_id = ? AND day >= ? AND day < ? AND msku <> ''",
      org_id, from_day, end_day);
  if (!sums) return sums.error();

  // The lines the day sums cannot tell apart, gathered per day in their own currency first, so each
  // day converts once like the sums. A line without a posted time counts on its settlement's deposit
  // (else start) day, as the day sums count it.
  std::map<std::string, Figures> sku_moves, store_lines;  // day, currency, store, marketplace[, msku]
  const std::int64_t from_ms = utc_ms_of(*first), end_ms = utc_ms_of(end);
  auto lines = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        const std::string type = r.text(0), amount_type = r.text(1), description = r.text(2);
        const settlement::LineKind kind{type, amount_type, description};
        const Bucket bucket = settlement::classify(kind);
        const std::string at = utc_date_of(r.integer(4)).to_string() + kSep + store_key(r.text(7), r.integer(8), r.text(9));
        const std::string msku = r.text(5);
        if (msku.empty()) {
          auto column = store_line_column(kind, bucket);
          return column ? store_lines[at].add(*column, r.integer(3)) : Result<void>{};
        }
        Figures& moved = sku_moves[at + kSep + msku];
        if (is_refunded_unit(kind, bucket)) moved.refund_units += r.is_null(6) || r.integer(6) <= 0 ? 1 : r.integer(6);
        auto finer = sku_line_column(kind, bucket);
        auto usual = bucket_column(bucket);
        if (!finer || !usual) return {};
        if (auto ok = moved.add(*finer, r.integer(3)); !ok) return ok;
        return moved.add(*usual, -r.integer(3));
      },
      "SELECT l.transaction_type, l.amount_type, l.amount_description, l.amount_cents, COALESCE(l.posted_at, s.deposit_at, s.start_at),"
      " l.sku, l.quantity_purchased, s.currency_code, s.shop_id, s.marketplace_code"
      " FROM amazon_settlement_lines l JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id"
      " WHERE l.org_id = ? AND COALESCE(l.posted_at, s.deposit_at, s.start_at) >= ? AND COALESCE(l.posted_at, s.deposit_at, s.start_at) < ?"
      " AND (l.sku = '' OR LOWER(l.amount_type) LIKE '%promotion%' OR LOWER(l.amount_description) LIKE '%shipping%'"
      " OR LOWER(l.transaction_type) = 'refund')",
      org_id, from_ms, end_ms);
  if (!lines) return lines.error();

  auto split = [](const std::string& key) {
    std::vector<std::string> parts;
    for (std::size_t from = 0;;) {
      const auto cut = key.find(kSep, from);
      parts.push_back(key.substr(from, cut - from));
      if (cut == std::string::npos) return parts;
      from = cut + 1;
    }
  };
  for (const auto& [key, raw] : sku_moves) {
    const auto p = split(key);  // day, currency, shop, marketplace, msku
    auto converted = converters.convert(raw, p[1], day_of(p[0]));
    if (!converted) return converted.error();
    if (auto ok = row_at(converters.target_of(p[1]), std::stoll(p[2]), p[3], p[4]).figures.add(*converted); !ok) return ok.error();
  }
  std::map<std::string, Figures> store_fees;  // shown currency, store, marketplace
  for (const auto& [key, raw] : store_lines) {
    const auto p = split(key);  // day, currency, shop, marketplace
    auto converted = converters.convert(raw, p[1], day_of(p[0]));
    if (!converted) return converted.error();
    if (auto ok = store_fees[store_key(converters.target_of(p[1]), std::stoll(p[2]), p[3])].add(*converted); !ok) return ok.error();
  }

  // A store's own lines (storage, advertising, subscriptions …) belong to no SKU: they are spread
  // over the store's SKUs on the marketplace in proportion to their sales over the months asked
  // for, the cents left over on the best seller, so the store's rows add up to its settlement.
  // A store that sold nothing keeps them on a row of its own.
  for (const auto& [key, fees] : store_fees) {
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

  // What each row is, from its listing, product, store and marketplace.
  std::unordered_map<std::string, std::string> product_names;
  auto products = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        product_names[r.text(0)] = r.text(1);
        return {};
      },
      "SELECT sku, product_name FROM products WHERE org_id = ?", org_id);
  if (!products) return products.error();
  std::unordered_map<std::int64_t, std::string> store_names;
  std::unordered_map<std::string, std::string> market_names;  // shop \x1f marketplace code
  auto shops = sql.query("SELECT id, shop_name FROM shops WHERE org_id = ?", org_id);
  if (!shops) return shops.error();
  for (const auto& r : *shops) store_names[r.integer(0)] = r.text(1);
  auto markets = sql.query("SELECT shop_id, marketplace_code, country_code FROM shop_marketplaces WHERE org_id = ?", org_id);
  if (!markets) return markets.error();
  for (const auto& r : *markets) market_names[std::to_string(r.integer(0)) + kSep + r.text(1)] = r.text(2);

  std::vector<ReportRow> out;
  out.reserve(rows.size());
  for (auto& [key, row] : rows) {
    RowIdentity& id = row.id;
    if (const auto* l = settlement::find_listing(*listings, id.shop_id, id.marketplace, id.msku)) {
      id.local_sku = l->local_sku, id.asin = l->asin, id.parent_asin = l->parent_asin, id.category = l->category, id.owner = l->owner;
      if (auto p = product_names.find(l->local_sku); p != product_names.end()) id.product_name = p->second;
    }
    if (auto s = store_names.find(id.shop_id); s != store_names.end()) id.store_name = s->second;
    if (auto m = market_names.find(std::to_string(id.shop_id) + kSep + id.marketplace); m != market_names.end()) id.market_name = m->second;
    if (q.search && q.search_field && !matches_search(id, *q.search_field, *q.search)) continue;
    auto profit = gross_profit(row.figures, formula);
    if (!profit)
      return invalid(profit.error().message + tr("（", " (") + (id.msku.empty() ? id.store_name : id.msku) + tr("）", ")"));
    row.profit = *profit;
    out.push_back(std::move(row));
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
