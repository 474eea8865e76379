#pragma once
// The profit report's rules as plain functions over plain rows: which column a settlement line
// feeds, how a store's own lines are spread over its SKUs, how rows are grouped by the report's
// view, and the gross profit of a row. No database, no HTTP.
//
// Money keeps the settlement report's signs: income positive, costs negative, and so does the cost
// of goods (`local_price`), so that a row's SKU settlement is the sum of the columns before it and
// the default profit is that settlement plus the cost of goods. The formula's labels are the other
// way round: a cost label is the positive amount of the cost, the way the formula subtracts it.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "money.h"
#include "profit/profit_report_formula.h"
#include "settlement/settlement_rules.h"

namespace tovrel::profit {

enum class ReportView { sku, msku, asin, parent_asin, category, store };
std::optional<ReportView> report_view_from(std::string_view charttype);

enum class SearchField { msku, asin, parent_asin, sku, name };
std::optional<SearchField> search_field_from(std::string_view fatype);

// The money columns the books have a source for, in the page's column order.
enum class Column {
  principal, commission, fba, shipping, promotion, refund, other,  // the SKU's own lines
  share_storage, share_long_storage, share_coupon, share_adv_spend, share_reserve, share_reimbursement, share_disposal,
  share_shop_other,  // the store's lines allocated to the SKU
  cost_of_goods,
};
inline constexpr std::size_t kColumnCount = 16;
inline constexpr Column kFirstShare = Column::share_storage;
inline constexpr Column kLastShare = Column::share_shop_other;

struct Figures {
  std::array<std::int64_t, kColumnCount> cents{};
  std::int64_t orders = 0, units = 0, refund_units = 0;
  // The expense book's custom fee items by name, as costs (positive): they are no settlement line,
  // so only a formula naming the item takes them off the profit.
  std::map<std::string, std::int64_t, std::less<>> custom_fees;

  std::int64_t operator[](Column c) const { return cents[static_cast<std::size_t>(c)]; }
  // Refused when a sum would go beyond Money's range, never wrapped.
  Result<void> add(Column c, std::int64_t amount);
  Result<void> add(const Figures& other);
  Result<void> add_custom_fee(const std::string& item, std::int64_t cost);
  std::int64_t settlement() const;   // setincome: the SKU's own lines
  std::int64_t store_shares() const;
  std::int64_t store_settlement() const { return settlement() + store_shares(); }  // income
};

// The column a line of the store itself (no seller SKU) feeds, from its kind's store part; a
// transfer (no part) feeds none.
std::optional<Column> store_line_column(std::string_view store_part);
// The finer column a line of a SKU feeds instead of its bucket's (buyer shipping out of the sales,
// promotions out of the other lines), from its kind's SKU part; nullopt when the bucket's column is right.
std::optional<Column> sku_line_column(std::string_view sku_part);
// The column a bucket of a SKU's day sums feeds.
std::optional<Column> bucket_column(settlement::Bucket bucket);

// amount split in proportion to weights, each share rounded toward zero and the cents left over
// put on the row with the largest weight (the first of equals), so the shares add up to amount.
// Weights below zero count as zero; when none is above zero every row weighs the same.
std::vector<std::int64_t> allocate(std::int64_t amount, std::span<const std::int64_t> weights);

// What a row is: a store's marketplace seller SKU and what its listing says about it.
struct RowIdentity {
  std::string currency;  // the currency the row's money is in
  std::int64_t shop_id = 0;
  std::string marketplace, msku;
  std::string local_sku, product_name, asin, parent_asin, category, owner, store_name, market_name;
};

struct ReportRow {
  RowIdentity id;
  Figures figures;
  std::optional<Money> profit;  // none when the formula divides by zero for the row
  bool without_cost = false;    // sold, but its listing has no product with a unit cost
};

// The label values the formula reads for a row's figures.
LabelValues formula_labels_of(const Figures& f);
// SKU settlement less the formula's amount; without a formula, less the cost of goods. Refused with
// code kUndefinedProfit when the formula divides by zero for these figures.
Result<Money> gross_profit(const Figures& f, const ProfitFormula* formula);

bool matches_search(const RowIdentity& id, SearchField field, std::string_view text);

// The key a row is grouped under in a view (rows in different currencies never share one).
std::string group_key(const RowIdentity& id, ReportView view);

struct ReportGroup {
  std::string key;
  RowIdentity lead;  // the group's row with the largest sales: what its first column shows
  Figures figures;
  std::optional<Money> profit;        // none when a row of it has none: a part would pass for the whole
  std::int64_t without_profit = 0;    // its rows without a profit
  std::int64_t without_cost = 0;      // its rows sold without a unit cost
  // What it sums, named: the seller SKUs, the marketplaces (store · country) and the stores.
  std::set<std::string> listings, marketplaces, stores;
};
// Rows gathered by the view, largest sales first (then by key).
Result<std::vector<ReportGroup>> group_rows(const std::vector<ReportRow>& rows, ReportView view);

// In the store view, a store shown in more than one currency (each marketplace in its own) has
// each of its rows named with the currency, "云帆美国店 (USD)", so no two rows read alike.
void name_currencies_of_split_stores(std::vector<ReportGroup>& groups);

// part / whole as a percentage with one decimal, half away from zero: "12.3%", "(12.3)%" below zero; nullopt when whole
// is zero.
std::optional<std::string> percent_text(std::int64_t part, std::int64_t whole);
// cents / units rounded half away from zero; nullopt without units.
std::optional<Money> average_price(std::int64_t cents, std::int64_t units);

}  // namespace tovrel::profit
