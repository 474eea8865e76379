/*
 * Implements the profit report's plain rules. Settlement lines are mapped to columns by their
 * store part, SKU part or bucket, and summed into Figures with a range check on every add. Store
 * lines are spread over SKUs by allocate, and gross_profit takes either the default cost of goods
 * or a compiled formula. group_rows then sums rows and their profits under each view's key, and
 * name_currencies_of_split_stores relabels stores that lead groups in more than one currency. The
 * only state is function-local constant tables.
 */
#include "profit/profit_report_rules.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "errors.h"
#include "i18n.h"

namespace tovrel::profit {

namespace {

using settlement::Bucket;

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

Error beyond_range() { return invalid(tr("利润报告金额超出金额范围", "The profit report's amounts go beyond the amount limit")); }

// q rounded half away from zero.
std::int64_t rounded_quotient(__int128 num, __int128 den) {
  // Making the divisor positive lets num's sign decide the direction. Division truncates toward
  // zero and the remainder takes num's sign, so twice |r| at or above den steps one away from
  // zero: 7/2 gives 3 r 1, so 4; -7/2 gives -3 r -1, so -4. den must not be zero, and both callers
  // here check it first.
  if (den < 0) num = -num, den = -den;
  __int128 q = num / den;
  const __int128 r = num % den;
  if ((r < 0 ? -r : r) * 2 >= den) q += num < 0 ? -1 : 1;
  return static_cast<std::int64_t>(q);
}

}  // namespace

// Exact, case-sensitive match on the request's name; any other text gives nullopt.
std::optional<ReportView> report_view_from(std::string_view v) {
  static const std::pair<std::string_view, ReportView> known[] = {
      {"sku", ReportView::sku},      {"msku", ReportView::msku},         {"asin", ReportView::asin},
      {"parentasin", ReportView::parent_asin}, {"categoryid", ReportView::category}, {"groupid", ReportView::store}};
  for (const auto& [name, view] : known)
    if (name == v) return view;
  return std::nullopt;
}

std::optional<SearchField> search_field_from(std::string_view v) {
  static const std::pair<std::string_view, SearchField> known[] = {{"msku", SearchField::msku},
                                                                   {"asin", SearchField::asin},
                                                                   {"parentasin", SearchField::parent_asin},
                                                                   {"sku", SearchField::sku},
                                                                   {"name", SearchField::name}};
  for (const auto& [name, field] : known)
    if (name == v) return field;
  return std::nullopt;
}

// __builtin_add_overflow catches int64 wrap-around before the Money bound is checked; on refusal
// the slot keeps its old value.
Result<void> Figures::add(Column c, std::int64_t amount) {
  auto& slot = cents[static_cast<std::size_t>(c)];
  std::int64_t sum = 0;
  if (__builtin_add_overflow(slot, amount, &sum) || sum > Money::kMaxCents || sum < -Money::kMaxCents) return beyond_range();
  slot = sum;
  return {};
}

// On a refusal, the columns and custom fees before the refused one have already been added to this
// object.
Result<void> Figures::add(const Figures& other) {
  for (std::size_t i = 0; i < kColumnCount; ++i)
    if (auto ok = add(static_cast<Column>(i), other.cents[i]); !ok) return ok;
  for (const auto& [item, cost] : other.custom_fees)
    if (auto ok = add_custom_fee(item, cost); !ok) return ok;
  // Counts stay far below these bounds: every one of them is a settlement line or less.
  orders += other.orders;
  units += other.units;
  refund_units += other.refund_units;
  return {};
}

Result<void> Figures::add_custom_fee(const std::string& item, std::int64_t cost) {
  // operator[] inserts the item at zero when absent, so a refused first add still leaves a zero
  // entry.
  auto& slot = custom_fees[item];
  std::int64_t sum = 0;
  if (__builtin_add_overflow(slot, cost, &sum) || sum > Money::kMaxCents || sum < -Money::kMaxCents) return beyond_range();
  slot = sum;
  return {};
}

std::int64_t Figures::settlement() const {
  std::int64_t sum = 0;
  // Sums the seven SKU columns, principal through other, by their order in the enum.
  for (auto c = static_cast<std::size_t>(Column::principal); c <= static_cast<std::size_t>(Column::other); ++c) sum += cents[c];
  return sum;
}

std::int64_t Figures::store_shares() const {
  std::int64_t sum = 0;
  // Relies on the share columns being contiguous from kFirstShare to kLastShare.
  for (auto c = static_cast<std::size_t>(kFirstShare); c <= static_cast<std::size_t>(kLastShare); ++c) sum += cents[c];
  return sum;
}

std::optional<Column> store_line_column(std::string_view store_part) {
  static const std::pair<std::string_view, Column> parts[] = {
      {"storage", Column::share_storage},       {"long_storage", Column::share_long_storage},
      {"coupon", Column::share_coupon},         {"adv_spend", Column::share_adv_spend},
      {"reserve", Column::share_reserve},       {"reimbursement", Column::share_reimbursement},
      {"disposal", Column::share_disposal},     {"shop_other", Column::share_shop_other}};
  for (const auto& [name, column] : parts)
    if (name == store_part) return column;
  return std::nullopt;
}

std::optional<Column> sku_line_column(std::string_view sku_part) {
  if (sku_part == "shipping") return Column::shipping;
  if (sku_part == "promotion") return Column::promotion;
  return std::nullopt;
}

std::optional<Column> bucket_column(Bucket bucket) {
  switch (bucket) {
    case Bucket::principal: return Column::principal;
    case Bucket::commission: return Column::commission;
    case Bucket::fba: return Column::fba;
    case Bucket::refund: return Column::refund;
    // A SKU's own advertising and other lines are what its settlement shows as other income and
    // expense; the store's advertising has a column of its own.
    case Bucket::advertising:
    case Bucket::other: return Column::other;
    // A transfer feeds no column, so its amount stays out of every row.
    case Bucket::transfer: return std::nullopt;
  }
  // Reached only for a value outside the enum's named buckets.
  return std::nullopt;
}

// Products are taken in __int128 so amount times weight cannot overflow. Example: 100 over {1,1,1}
// gives 33 each, 99 given, and the leftover 1 goes to index 0: {34,33,33}. Weights {-5,0} total
// zero, so each counts as 1: {50,50}.
std::vector<std::int64_t> allocate(std::int64_t amount, std::span<const std::int64_t> weights) {
  std::vector<std::int64_t> shares(weights.size(), 0);
  if (weights.empty()) return shares;
  std::vector<__int128> w(weights.size());
  __int128 total = 0;
  for (std::size_t i = 0; i < weights.size(); ++i) total += w[i] = std::max<std::int64_t>(weights[i], 0);
  if (total == 0) {
    std::fill(w.begin(), w.end(), 1);
    total = static_cast<__int128>(w.size());
  }
  std::size_t largest = 0;
  std::int64_t given = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    // Truncates toward zero, so for a negative amount the leftover is negative too and still lands
    // on the largest row.
    shares[i] = static_cast<std::int64_t>(static_cast<__int128>(amount) * w[i] / total);
    given += shares[i];
    // The strict comparison keeps the first of equal weights.
    if (w[i] > w[largest]) largest = i;
  }
  shares[largest] += amount - given;
  return shares;
}

LabelValues formula_labels_of(const Figures& f) {
  // Cost columns are negated here, because the formula reads costs as positive amounts.
  LabelValues values = {{std::string(kSettlementIncome), Money{f.settlement()}},
                        {std::string(kProcurementCost), Money{-f[Column::cost_of_goods]}},
                        {std::string(kAdSpend), Money{-f[Column::share_adv_spend]}},
                        {std::string(kStorageFee), Money{-f[Column::share_storage]}},
                        {std::string(kLongStorageFee), Money{-f[Column::share_long_storage]}}};
  // A custom item may not take a label's name, so none of these replaces a label's value.
  for (const auto& [item, cost] : f.custom_fees) values.emplace(item, Money{cost});
  return values;
}

Result<Money> gross_profit(const Figures& f, const ProfitFormula* formula) {
  if (!formula) {
    // Without a formula, the cost of goods is already negative: settlement 10000 plus cost -4000
    // gives 6000.
    auto profit = checked_add(Money{f.settlement()}, Money{f[Column::cost_of_goods]});
    if (!profit) return beyond_range();
    return *profit;
  }
  auto deducted = evaluate_profit_formula(*formula, formula_labels_of(f));
  // The formula's own error, such as a division by zero, is passed on unchanged.
  if (!deducted) return deducted.error();
  auto profit = checked_add(Money{f.settlement()}, Money{-deducted->cents});
  if (!profit) return beyond_range();
  return *profit;
}

bool matches_search(const RowIdentity& id, SearchField field, std::string_view text) {
  const std::string* value = nullptr;
  switch (field) {
    case SearchField::msku: value = &id.msku; break;
    case SearchField::asin: value = &id.asin; break;
    case SearchField::parent_asin: value = &id.parent_asin; break;
    case SearchField::sku: value = &id.local_sku; break;
    case SearchField::name: value = &id.product_name; break;
  }
  // A literal part of the text, whatever characters it holds; letters without case.
  return lower(*value).find(lower(text)) != std::string::npos;
}

std::string group_key(const RowIdentity& id, ReportView view) {
  std::string key;
  switch (view) {
    // The SKU view falls back to the seller SKU when the listing has no local SKU.
    case ReportView::sku: key = id.local_sku.empty() ? id.msku : id.local_sku; break;
    case ReportView::msku: key = id.msku; break;
    case ReportView::asin: key = id.asin; break;
    case ReportView::parent_asin: key = id.parent_asin; break;
    case ReportView::category: key = id.category; break;
    case ReportView::store: key = std::to_string(id.shop_id); break;
  }
  // The currency is joined after a 0x1f separator, and group_rows cuts the key at its first 0x1f
  // to show only the view's part.
  return key + "\x1f" + id.currency;
}

Result<std::vector<ReportGroup>> group_rows(const std::vector<ReportRow>& rows, ReportView view) {
  // std::map yields groups in key order, so the later stable sort leaves equal sales in key order.
  std::map<std::string, ReportGroup> groups;
  std::map<std::string, std::int64_t> lead_sales;
  for (const auto& row : rows) {
    const std::string key = group_key(row.id, view);
    auto [it, fresh] = groups.try_emplace(key);
    ReportGroup& g = it->second;
    // A new group starts its profit at zero so rows can add to it. Once a row without a profit
    // resets it, the else-if below keeps it empty for the rest of the group.
    if (fresh) g.profit = Money{};
    // The lead is the row with the largest principal. A later row must be strictly larger to
    // replace it, so ties keep the earlier row.
    if (fresh || row.figures[Column::principal] > lead_sales[key]) g.lead = row.id, lead_sales[key] = row.figures[Column::principal];
    if (auto ok = g.figures.add(row.figures); !ok) return ok.error();
    if (!row.id.msku.empty()) g.listings.insert(row.id.msku);
    // Falls back to the marketplace code when the row has no market name.
    g.marketplaces.insert(row.id.store_name + " · " + (row.id.market_name.empty() ? row.id.marketplace : row.id.market_name));
    g.stores.insert(row.id.store_name);
    if (row.without_cost) ++g.without_cost;
    if (!row.profit) {
      ++g.without_profit;
      g.profit.reset();
    } else if (g.profit) {
      auto profit = checked_add(*g.profit, *row.profit);
      if (!profit) return beyond_range();
      g.profit = *profit;
    }
  }
  std::vector<ReportGroup> out;
  out.reserve(groups.size());
  for (auto& [key, g] : groups) {
    g.key = key.substr(0, key.find('\x1f'));
    out.push_back(std::move(g));
  }
  std::stable_sort(out.begin(), out.end(), [](const ReportGroup& a, const ReportGroup& b) {
    return a.figures[Column::principal] > b.figures[Column::principal];
  });
  return out;
}

void name_currencies_of_split_stores(std::vector<ReportGroup>& groups) {
  std::map<std::int64_t, int> rows_of;
  // Counts groups per lead store. In any view, a store leading more than one group gets the
  // currency suffix on each of them.
  for (const auto& g : groups) ++rows_of[g.lead.shop_id];
  for (auto& g : groups)
    if (rows_of[g.lead.shop_id] > 1) g.lead.store_name += " (" + g.lead.currency + ")";
}

std::optional<std::string> percent_text(std::int64_t part, std::int64_t whole) {
  if (whole == 0) return std::nullopt;
  // Tenths of a percent: part 123 of whole 1000 gives 123000/1000 = 123, so "12.3%"; part -5 gives
  // -5 tenths, so "(0.5)%".
  const std::int64_t tenths = rounded_quotient(static_cast<__int128>(part) * 1000, whole);
  const std::int64_t a = tenths < 0 ? -tenths : tenths;
  const std::string digits = std::to_string(a / 10) + "." + std::to_string(a % 10);
  // Negatives in brackets, as every amount and rate on the pages is written.
  return (tenths < 0 ? "(" + digits + ")" : digits) + "%";
}

std::optional<Money> average_price(std::int64_t cents, std::int64_t units) {
  if (units == 0) return std::nullopt;
  // Example: 1000 cents over 3 units gives 333.
  return Money{rounded_quotient(cents, units)};
}

}  // namespace tovrel::profit
