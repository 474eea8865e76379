/*
 * Streams the organisation's settlement lines for a period to a visitor, joining each line to its
 * settlement for the number, store, marketplace, currency and settlement day. Dated lines are
 * picked by posted time, and undated ones by their settlement's deposit time, else its start time.
 * Both reads use the same half-open millisecond range.
 */
#include "profit/profit_analysis_repository.h"

#include <string_view>

namespace tovrel::profit {

namespace {

constexpr std::int64_t kDayMs = 86'400'000;

constexpr std::string_view kColumns =
    "SELECT l.settlement_ref, s.settlement_id, s.shop_id, s.marketplace_code, s.currency_code, l.transaction_type, l.amount_type,"
    " l.amount_description, l.amount_cents, l.posted_at, l.order_id, l.sku, l.quantity_purchased,"
    " COALESCE(s.deposit_at, s.start_at) FROM amazon_settlement_lines l"
    " JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id WHERE l.org_id = ?";

}  // namespace

Result<void> each_analysis_line(db::Sql& sql, std::int64_t org_id, const Date& from, const Date& to,
                                const std::function<Result<void>(AnalysisLine)>& visit) {
  const auto read = [&](const db::Row& r) -> Result<void> {
    return visit(AnalysisLine{r.integer(0), r.text(1), r.integer(2), r.text(3), r.text(4), r.text(5), r.text(6), r.text(7), r.integer(8),
                              r.optional_integer(9), r.text(10), r.text(11), r.optional_integer(12), r.optional_integer(13)});
  };
  // The end is the start of the day after `to`, so the last day is covered whole; with from = to
  // the range spans 86,400,000 ms.
  const std::int64_t start = utc_ms_of(from), end = utc_ms_of(to) + kDayMs;
  // Two reads rather than one with an OR, so the dated lines come through the posted-time index.
  if (auto dated = sql.each_row(read, std::string(kColumns) + " AND l.posted_at >= ? AND l.posted_at < ?", org_id, start, end); !dated)
    return dated;
  // This read takes only lines with no posted time, so no line matches both reads; a visitor error
  // in the first read stops before this one.
  return sql.each_row(read,
                      std::string(kColumns) +
                          " AND l.posted_at IS NULL AND COALESCE(s.deposit_at, s.start_at) >= ? AND COALESCE(s.deposit_at, s.start_at) < ?",
                      org_id, start, end);
}

}  // namespace tovrel::profit
