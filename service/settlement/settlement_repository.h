#pragma once
// The settlement centre's reads over imported Amazon settlements, in yuan: every figure is a
// day's sums converted at that day's rate through the one rate function, never added raw across
// currencies. Scoped to one organisation.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "date.h"
#include "db/db.h"
#include "db/list_query.h"
#include "money.h"
#include "rates/rate_rules.h"
#include "settlement/day_converter.h"
#include "settlement/day_figures.h"
#include "settlement/settlement_rules.h"

namespace tovrel::settlement {

// One month of the board, in CNY.
struct MonthFigures {
  BucketSums sums;      // converted bucket sums
  Money received;       // payouts matched to a settlement that arrived in the month
};

struct Board {
  std::vector<std::string> months;               // "YYYY-MM", oldest first
  std::map<std::string, MonthFigures> figures;   // by month
  Unconverted unconverted;                       // money left out for want of a rate
};

enum class Dimension { sku, msku, asin, parent_asin, category, owner, group, month };
std::optional<Dimension> dimension_from(std::string_view value);

struct SummaryRow {
  std::string dimension;
  std::int64_t orders = 0, units = 0;
  BucketSums sums;  // CNY
  Money cost_of_goods;  // units × the product's unit cost, CNY
  Money profit() const;
};

struct SummaryPage {
  std::vector<SummaryRow> rows;
  SummaryRow total;
  std::int64_t count = 0;
  Unconverted unconverted;
};

struct TransactionFilter {
  std::optional<Date> from, to;
  std::optional<std::string> kind, search;
};

struct Transaction {
  std::int64_t id = 0;
  std::optional<std::int64_t> posted_at;
  std::string posted_date, kind, description, order_id, sku, asin, currency, marketplace;
  std::optional<std::int64_t> quantity;
  Money amount;
};

struct SettlementHead {
  std::int64_t id = 0;
  std::string settlement_id, seller_account, currency, marketplace_code, shop_name;
  std::int64_t shop_id = 0;
  std::optional<std::int64_t> start_at, end_at, deposit_at, voucher_id;
  Money total;
};

class SettlementRepository {
 public:
  explicit SettlementRepository(db::Sql& sql) : sql_(sql) {}

  // Months from..to inclusive ("YYYY-MM"); without them the twelve months up to the latest posted day.
  // Reads the yuan day figures as ensure_day_figures left them.
  Result<Board> board(std::int64_t org_id, std::optional<std::string> from_month, std::optional<std::string> to_month);
  // Reads the yuan day figures as ensure_day_figures left them.
  Result<SummaryPage> summary(std::int64_t org_id, Dimension dimension,
                              std::optional<std::string> from_month, std::optional<std::string> to_month,
                              const db::Paging& paging);
  Result<std::int64_t> count_transactions(std::int64_t org_id, const TransactionFilter& f);
  Result<std::vector<Transaction>> transactions(std::int64_t org_id, const TransactionFilter& f, const db::Paging& paging);

  Result<std::optional<SettlementHead>> find(std::int64_t org_id, std::string_view settlement_id);
  // Newest deposit first; search matches the settlement id or the store name, literally. A deposit
  // month ("YYYY-MM") keeps those deposited in it; not_posted those without a voucher that still exists.
  Result<std::int64_t> count_settlements(std::int64_t org_id, const std::optional<std::string>& search,
                                         const std::optional<std::string>& deposit_month = {}, bool not_posted = false);
  Result<std::vector<SettlementHead>> settlements(std::int64_t org_id, const std::optional<std::string>& search,
                                                  const db::Paging& paging, const std::optional<std::string>& deposit_month = {},
                                                  bool not_posted = false);
  // The settlement's own lines summed per bucket, in its currency.
  Result<BucketSums> sums_of(std::int64_t org_id, std::int64_t settlement_ref);

 private:
  db::Sql& sql_;
};

// Converts amounts to yuan, the books' currency, at a day's rate.
class YuanConverter : public DayConverter {
 public:
  YuanConverter(db::Sql& sql, std::int64_t org_id) : DayConverter(sql, org_id, std::string(rates::kBookCurrency)) {}
};

}  // namespace tovrel::settlement
