#pragma once
// The settlement reports' reads: deferred transactions and taxes out of the imported settlement
// lines, the settlements with their monthly totals, and the shipments with their freight. Totals
// across currencies are converted through the one rate function at each amount's own day, never
// added raw; money without a rate for its day is left out of the totals and named, never guessed
// and never a reason to answer nothing. Every read is scoped to one organisation.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "date.h"
#include "db/db.h"
#include "db/list_query.h"
#include "money.h"
#include "settlement/day_converter.h"

namespace tovrel::settlement::reports {

// Which settlement lines a report reads.
enum class LineSet { deferred, tax };

struct LineFilter {
  LineSet set = LineSet::deferred;
  // Transaction types as the settlement report writes them; empty means every type of the set.
  std::vector<std::string> types;
  std::optional<std::string> search;  // order, seller SKU or ASIN, literally
};

struct ReportLine {
  std::int64_t id = 0;
  std::string posted_date, transaction_type, amount_description, order_id, sku, asin, marketplace, currency;
  Money amount;
};

// A figure per kind, in the report currency.
struct KindTotal {
  std::string kind;
  std::int64_t count = 0;
  Money total;
};

struct LineSummary {
  std::int64_t count = 0;
  Money total;                  // in the report currency
  std::vector<KindTotal> kinds; // by transaction type (deferred) or by the tax (tax), largest count first
  Unconverted unconverted;      // lines counted whose money has no rate for its day: left out of the totals
};

struct SettlementRow {
  std::int64_t id = 0;
  std::string settlement_id, marketplace, currency;
  std::optional<std::int64_t> start_at, end_at, deposit_at;
  Money total, payout;
  bool posted = false;  // summarised as a voucher that still exists
};

struct MonthRow {
  std::string month, marketplace;
  std::int64_t count = 0;
  Money total, payout;  // in the report currency
};

struct Months {
  std::vector<MonthRow> rows;
  Unconverted unconverted;  // settlements counted whose money has no rate for their day
};

struct Shipment {
  std::int64_t id = 0;
  std::string ship_no, channel, carrier, currency, status;
  std::int64_t quantity = 0;
  Money freight, customs;
  std::optional<std::int64_t> shipped_at, arrived_at;
};

struct ShipmentSummary {
  std::int64_t count = 0, quantity = 0;
  Money freight, customs, settlement;  // in yuan
  Unconverted unconverted;
};

inline constexpr std::string_view kReportCurrency = "USD";

class ReportRepository {
 public:
  explicit ReportRepository(db::Sql& sql) : sql_(sql) {}

  Result<std::int64_t> count_lines(std::int64_t org_id, const LineFilter& f);
  Result<std::vector<ReportLine>> lines(std::int64_t org_id, const LineFilter& f, const db::Paging& paging);
  Result<LineSummary> line_summary(std::int64_t org_id, const LineFilter& f);

  Result<std::int64_t> count_settlements(std::int64_t org_id, const std::optional<std::string>& search);
  // paid_by: a settlement whose deposit day is at or before it counts as paid out.
  Result<std::vector<SettlementRow>> settlements(std::int64_t org_id, const std::optional<std::string>& search,
                                                 const db::Paging& paging, std::int64_t paid_by);
  // Every settlement by its deposit month (the period's end when it has none) and marketplace,
  // newest month first.
  Result<Months> monthly(std::int64_t org_id, std::int64_t paid_by);

  Result<std::int64_t> count_shipments(std::int64_t org_id, const std::optional<std::string>& search);
  Result<std::vector<Shipment>> shipments(std::int64_t org_id, const std::optional<std::string>& search, const db::Paging& paging);
  Result<ShipmentSummary> shipment_summary(std::int64_t org_id, const std::optional<std::string>& search);

 private:
  db::Sql& sql_;
};

}  // namespace tovrel::settlement::reports
