/*
 * Reads settlement data for reports and lists: a month board, a summary grouped by a chosen
 * dimension, paged settlement lines, paged settlement heads, and the bucket sums of one
 * settlement. board and summary both resolve their months through range_of, read the stored month
 * figures in the book currency and note what could not be converted; board also adds payouts
 * converted at their arrival day. Each list method builds one db::ListQuery for both its count and
 * its page, so a count always matches the filter of its pages.
 */
#include "settlement/settlement_repository.h"

#include <algorithm>
#include <map>
#include <unordered_map>

#include "clock.h"
#include "errors.h"
#include "i18n.h"
#include "db/sql_text.h"
#include "funds/receivables/receivable_repository.h"
#include "rates/rate_repository.h"
#include "settlement/listing_costs.h"
#include "settlement/line_facts.h"
#include "settlement/line_kinds.h"

namespace tovrel::settlement {

namespace {

// Reads kBucketCount consecutive integer columns starting at first, so every SELECT feeding it
// must list the bucket columns in BucketSums order, as kSumTotals and the summary query do.
BucketSums sums_at(const db::Row& r, std::size_t first) {
  BucketSums s;
  for (std::size_t i = 0; i < kBucketCount; ++i) s.cents[i] = r.integer(first + i);
  return s;
}

// The bucket sums in the order sums_at reads them; board puts the month column first, hence
// sums_at(r, 1).
constexpr const char* kSumTotals =
    "SUM(principal_cents), SUM(commission_cents), SUM(fba_cents), SUM(advertising_cents), SUM(refund_cents),"
    " SUM(other_cents), SUM(transfer_cents)";

struct Range {
  std::string from_month, to_month;
};

// The months asked for, else the twelve up to the latest posted day (or this month when none).
Result<Range> range_of(db::Sql& sql, std::int64_t org_id, std::optional<std::string> from, std::optional<std::string> to) {
  if (!to) {
    auto latest = sql.query_one("SELECT MAX(day) FROM settlement_currency_day_sums WHERE org_id = ?", org_id);
    if (!latest) return latest.error();
    // The latest stored day is cut to its seven-character month; with no rows MAX gives NULL and
    // the local current month is used.
    to = !(*latest)->is_null(0) ? (*latest)->text(0).substr(0, 7) : today_local().to_string().substr(0, 7);
  }
  // The default start is eleven months before the end, so the range spans twelve months; months
  // compare as text, which orders the zero-padded year-month form correctly.
  if (!from) from = add_months(*to, -11);
  if (*from > *to) return invalid(tr("起始月份不能晚于结束月份", "The first month cannot be after the last"));
  return Range{*from, *to};
}

}  // namespace

// Matched exactly against these lowercase names; any other text gives nullopt.
std::optional<Dimension> dimension_from(std::string_view v) {
  static const std::pair<std::string_view, Dimension> known[] = {
      {"sku", Dimension::sku},       {"msku", Dimension::msku},   {"asin", Dimension::asin},   {"parentasin", Dimension::parent_asin},
      {"categoryid", Dimension::category}, {"owner", Dimension::owner}, {"groupid", Dimension::group}, {"month", Dimension::month}};
  for (const auto& [name, d] : known)
    if (name == v) return d;
  return std::nullopt;
}

// Net of all bucket sums less cost of goods, in cents.
Money SummaryRow::profit() const { return Money{sums.net()} - cost_of_goods; }

Result<Board> SettlementRepository::board(std::int64_t org_id, std::optional<std::string> from_month,
                                          std::optional<std::string> to_month) {
  auto range = range_of(sql_, org_id, from_month, to_month);
  if (!range) return range.error();
  Board board;
  // Every month of the range gets an entry, even one without figures, and the loop stops at 240
  // months.
  for (std::string m = range->from_month; m <= range->to_month && board.months.size() < 240; m = add_months(m, 1)) {
    board.months.push_back(m);
    board.figures[m];
  }
  // Sums of the stored day figures, so a month here is the same to the cent as the summary's and
  // every other page's over the same days. Ad invoices kept by hand stay out: settlement income is
  // what Amazon paid, and its own advertising lines are already among the sums.
  const std::string first = range->from_month + "-01", end = add_months(range->to_month, 1) + "-01";
  // Each month row adds its sums through a checked add, so an overflowing month stops the read
  // with its error.
  auto read = sql_.each_row(
      [&](const db::Row& r) -> Result<void> { return board.figures[r.text(0)].sums.add(sums_at(r, 1)); },
      std::string("SELECT month, ") + kSumTotals +
          " FROM settlement_month_figures WHERE org_id = ? AND target_currency = ? AND month >= ? AND month <= ? GROUP BY month",
      org_id, std::string(rates::kBookCurrency), range->from_month, range->to_month);
  if (!read) return read.error();
  // Covers the half-open span from the first day of the first month to the first day of the month
  // after the last.
  if (auto ok = note_unconverted(sql_, org_id, std::string(rates::kBookCurrency), first, end, board.unconverted); !ok)
    return ok.error();
  // Received: payouts matched to a settlement (confirmed receipts and matched platform records), by
  // the month and at the rate of the day they arrived, as the receivable report counts them.
  YuanConverter yuan(sql_, org_id);
  // All payouts are fetched (nullopt) and filtered to the range by their month here.
  auto payouts = funds::ReceivableRepository(sql_).payouts(org_id, std::nullopt);
  if (!payouts) return payouts.error();
  for (const auto& p : *payouts) {
    const std::string month = p.day.to_string().substr(0, 7);
    if (month < range->from_month || month > range->to_month) continue;
    // A payout that cannot be converted is noted in board.unconverted and left out instead of
    // failing the board.
    auto cny = yuan.convert_or_note(p.amount, p.currency, p.day, board.unconverted);
    if (!cny) return cny.error();
    if (!*cny) continue;
    auto& received = board.figures[month].received;
    // checked_sum returns an error rather than a sum when the total cannot be held, and that error
    // ends the board.
    auto sum = checked_sum(std::vector<Money>{received, **cny});
    if (!sum) return sum.error();
    received = *sum;
  }
  return board;
}

namespace {

// Adds into total through checked_sum; on failure total is left as it was.
Result<void> add_cost(Money& total, Money more) {
  auto sum = checked_sum(std::vector<Money>{total, more});
  if (!sum) return sum.error();
  total = *sum;
  return {};
}

}  // namespace

Result<SummaryPage> SettlementRepository::summary(std::int64_t org_id, Dimension dimension,
                                                  std::optional<std::string> from_month, std::optional<std::string> to_month,
                                                  const db::Paging& paging) {
  auto range = range_of(sql_, org_id, from_month, to_month);
  if (!range) return range.error();
  auto listings = load_listings(sql_, org_id);
  if (!listings) return listings.error();
  std::unordered_map<std::int64_t, std::string> shop_names;
  auto shops = sql_.query("SELECT id, shop_name FROM shops WHERE org_id = ?", org_id);
  if (!shops) return shops.error();
  for (const auto& r : *shops) shop_names[r.integer(0)] = r.text(1);

  // The row a store's marketplace seller SKU of a month belongs to.
  auto key_of = [&](const std::string& month, std::int64_t shop_id, const std::string& marketplace, const std::string& msku) {
    const Listed* l = find_listing(*listings, shop_id, marketplace, msku);
    switch (dimension) {
      // sku falls back to the seller SKU when there is no listing or no local SKU; the other
      // listing-based dimensions put unmatched SKUs under the empty key.
      case Dimension::sku: return l && !l->local_sku.empty() ? l->local_sku : msku;
      case Dimension::msku: return msku;
      case Dimension::asin: return l ? l->asin : std::string();
      case Dimension::parent_asin: return l ? l->parent_asin : std::string();
      case Dimension::category: return l ? l->category : std::string();
      case Dimension::owner: return l ? l->owner : std::string();
      // Keyed by store name, so two stores with the same name share one row; an unknown store
      // gives the empty key.
      case Dimension::group: {
        auto shop = shop_names.find(shop_id);
        return shop == shop_names.end() ? std::string() : shop->second;
      }
      case Dimension::month: return month;
    }
    return std::string();
  };

  std::unordered_map<std::string, SummaryRow> rows;
  SummaryPage page;
  page.total.dimension = tr("合计", "Total");
  auto read = sql_.each_row(
      [&](const db::Row& r) -> Result<void> {
        // Each figure row goes into both its keyed row and the total, so the total's sums and cost
        // are those of all rows together.
        for (SummaryRow* row : {&rows[key_of(r.text(0), r.integer(1), r.text(2), r.text(3))], &page.total}) {
          row->orders += r.integer(4);
          row->units += r.integer(5);
          if (auto ok = row->sums.add(sums_at(r, 6)); !ok) return ok;
          if (auto ok = add_cost(row->cost_of_goods, Money{r.integer(13)}); !ok) return ok;
        }
        return {};
      },
      std::string("SELECT month, shop_id, marketplace_code, msku, orders, units, principal_cents, commission_cents, fba_cents,"
                  " advertising_cents, refund_cents, other_cents, transfer_cents, cost_cents FROM settlement_month_figures"
                  " WHERE org_id = ? AND target_currency = ? AND month >= ? AND month <= ?"),
      org_id, std::string(rates::kBookCurrency), range->from_month, range->to_month);
  if (!read) return read.error();
  // A seller SKU's row counts its distinct orders of each day; the store, month and total rows count
  // an order of several SKUs or days once, from the orders counted at import.
  if (dimension == Dimension::group || dimension == Dimension::month) for (auto& [key, row] : rows) row.orders = 0;
  page.total.orders = 0;
  auto counted = each_month_orders(sql_, org_id, range->from_month, range->to_month, [&](const MonthOrders& o) -> Result<void> {
    // key_of ignores the SKU for group and month, so an empty SKU still finds the store or month
    // row; counts for rows that had no figures are dropped.
    if (dimension == Dimension::group || dimension == Dimension::month)
      if (auto row = rows.find(key_of(o.month, o.shop_id, o.marketplace, "")); row != rows.end()) row->second.orders += o.orders;
    page.total.orders += o.orders;
    return {};
  });
  if (!counted) return counted.error();
  if (auto ok = note_unconverted(sql_, org_id, std::string(rates::kBookCurrency), range->from_month + "-01",
                                 add_months(range->to_month, 1) + "-01", page.unconverted);
      !ok)
    return ok.error();
  std::vector<SummaryRow> all;
  all.reserve(rows.size());
  for (auto& [key, row] : rows) {
    row.dimension = key;
    all.push_back(std::move(row));
  }
  // Months read in order; anything else biggest sales first.
  std::sort(all.begin(), all.end(), [&](const SummaryRow& a, const SummaryRow& b) {
    if (dimension == Dimension::month) return a.dimension < b.dimension;
    // Equal income falls back to the key text, so the order and thus the pages are stable.
    if (a.sums.income() != b.sums.income()) return a.sums.income() > b.sums.income();
    return a.dimension < b.dimension;
  });
  // count is every grouped row; the page is cut from the sorted vector, and an offset past the end
  // gives an empty page.
  page.count = static_cast<std::int64_t>(all.size());
  const auto begin = std::min<std::size_t>(all.size(), static_cast<std::size_t>(paging.offset()));
  const auto end = std::min<std::size_t>(all.size(), begin + static_cast<std::size_t>(paging.size));
  page.rows.assign(std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(begin)),
                   std::make_move_iterator(all.begin() + static_cast<std::ptrdiff_t>(end)));
  return page;
}

namespace {

// Lines alone are filtered and ordered (the index on posted time serves both); the settlement's
// currency and the listing's ASIN are looked up for the page's rows only.
db::ListQuery transaction_query(std::int64_t org_id, const TransactionFilter& f) {
  db::ListQuery q("l.org_id", org_id);
  if (f.from) q.where("l.posted_at >= ?", {utc_ms_of(*f.from)});
  // The end day is inclusive: one day of milliseconds is added to its UTC midnight, so lines
  // posted at any time that day match.
  if (f.to) q.where("l.posted_at < ?", {utc_ms_of(*f.to) + 86'400'000});
  q.where_contains("l.transaction_type", f.kind);
  if (f.search) {
    const std::string part = db::like_contains(*f.search);
    // One escaped pattern is tried on the order id, the SKU, and the SKUs whose listing ASIN
    // contains the text.
    q.where("l.order_id LIKE ? ESCAPE '\\' OR l.sku LIKE ? ESCAPE '\\' OR l.sku IN (SELECT li.platform_sku FROM listings li"
            " WHERE li.org_id = ? AND li.asin LIKE ? ESCAPE '\\')",
            {part, part, org_id, part});
  }
  return q;
}

constexpr const char* kTransactionFrom = "FROM amazon_settlement_lines l";

}  // namespace

// Uses the same filter as transactions, so the count matches the pages.
Result<std::int64_t> SettlementRepository::count_transactions(std::int64_t org_id, const TransactionFilter& f) {
  return transaction_query(org_id, f).count(sql_, kTransactionFrom);
}

Result<std::vector<Transaction>> SettlementRepository::transactions(std::int64_t org_id, const TransactionFilter& f,
                                                                    const db::Paging& paging) {
  // Newest first with the id breaking ties; the ASIN subquery matches the listing through the
  // settlement's store and marketplace, and gives an empty text for an empty or unmatched SKU.
  auto rows = transaction_query(org_id, f).page(
      sql_,
      std::string("SELECT l.id, l.posted_at, l.posted_date, l.transaction_type, l.amount_description, l.order_id, l.sku,"
                  " COALESCE((SELECT li.asin FROM listings li JOIN amazon_settlements s ON s.id = l.settlement_ref"
                  " AND s.org_id = l.org_id WHERE li.org_id = l.org_id AND li.shop_id = s.shop_id"
                  " AND li.marketplace_code = s.marketplace_code AND li.platform_sku = l.sku AND l.sku <> ''), ''),"
                  " l.quantity_purchased, l.amount_cents,"
                  " (SELECT s.currency_code FROM amazon_settlements s WHERE s.id = l.settlement_ref AND s.org_id = l.org_id),"
                  " l.marketplace_name ") +
          kTransactionFrom,
      "l.posted_at DESC, l.id DESC", paging);
  if (!rows) return rows.error();
  std::vector<Transaction> out;
  // The initializer takes columns 10 and 11 before 8 and 9; braces fill Transaction's members in
  // declaration order, not in the SELECT's order.
  for (const auto& r : *rows)
    out.push_back({r.integer(0), r.optional_integer(1), r.text(2), r.text(3), r.text(4), r.text(5), r.text(6), r.text(7), r.text(10),
                   r.text(11), r.optional_integer(8), Money{r.integer(9)}});
  return out;
}

namespace {

// Columns in the order head_of reads them; the LEFT JOIN keeps settlements whose store row is
// gone, with an empty shop name.
constexpr const char* kHeadColumns =
    "SELECT s.id, s.settlement_id, s.seller_account, s.currency_code, s.marketplace_code, COALESCE(sh.shop_name, ''), s.shop_id,"
    " s.start_at, s.end_at, s.deposit_at, s.voucher_id, s.total_cents FROM amazon_settlements s"
    " LEFT JOIN shops sh ON sh.id = s.shop_id AND sh.org_id = s.org_id";

SettlementHead head_of(const db::Row& r) {
  return {r.integer(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.integer(6), r.optional_integer(7),
          r.optional_integer(8), r.optional_integer(9), r.optional_integer(10), Money{r.integer(11)}};
}

}  // namespace

// Looks the settlement up by its platform settlement_id within the organisation; no row gives an
// empty optional, not an error.
Result<std::optional<SettlementHead>> SettlementRepository::find(std::int64_t org_id, std::string_view settlement_id) {
  auto row = sql_.query_one(std::string(kHeadColumns) + " WHERE s.org_id = ? AND s.settlement_id = ?", org_id, settlement_id);
  if (!row) return row.error();
  if (!*row) return std::optional<SettlementHead>{};
  return std::optional<SettlementHead>{head_of(**row)};
}

namespace {

db::ListQuery settlement_query(std::int64_t org_id, const std::optional<std::string>& search,
                               const std::optional<std::string>& deposit_month, bool not_posted) {
  db::ListQuery q("s.org_id", org_id);
  if (search) q.where_any_contains({"s.settlement_id", "sh.shop_name"}, *search);
  if (deposit_month) {
    // Expects deposit_month as valid month text, since the parsed dates are used without a check.
    const Date first = *Date::parse(*deposit_month + "-01");
    const Date next = *Date::parse(add_months(*deposit_month, 1) + "-01");
    q.where("s.deposit_at >= ? AND s.deposit_at < ?", {utc_ms_of(first), utc_ms_of(next)});
  }
  // A deleted voucher leaves its settlement to be posted again.
  if (not_posted)
    q.where("s.voucher_id IS NULL OR NOT EXISTS (SELECT 1 FROM vouchers v WHERE v.org_id = s.org_id AND v.id = s.voucher_id)");
  return q;
}

// The count needs the same shops join as kHeadColumns, because search may filter on sh.shop_name.
constexpr const char* kHeadFrom = "FROM amazon_settlements s LEFT JOIN shops sh ON sh.id = s.shop_id AND sh.org_id = s.org_id";

}  // namespace

Result<std::int64_t> SettlementRepository::count_settlements(std::int64_t org_id, const std::optional<std::string>& search,
                                                            const std::optional<std::string>& deposit_month, bool not_posted) {
  return settlement_query(org_id, search, deposit_month, not_posted).count(sql_, kHeadFrom);
}

Result<std::vector<SettlementHead>> SettlementRepository::settlements(std::int64_t org_id, const std::optional<std::string>& search,
                                                                      const db::Paging& paging,
                                                                      const std::optional<std::string>& deposit_month,
                                                                      bool not_posted) {
  // Newest deposit first, with the id breaking ties.
  auto rows = settlement_query(org_id, search, deposit_month, not_posted).page(sql_, kHeadColumns, "s.deposit_at DESC, s.id DESC", paging);
  if (!rows) return rows.error();
  std::vector<SettlementHead> out;
  for (const auto& r : *rows) out.push_back(head_of(r));
  return out;
}

// Each row is one bucket from kKindJoin, mapped through kept_bucket; its positive sum and negative
// sum each go through a checked add, and a failure stops the read.
Result<BucketSums> SettlementRepository::sums_of(std::int64_t org_id, std::int64_t settlement_ref) {
  BucketSums sums;
  auto read = sql_.each_row(
      [&](const db::Row& r) -> Result<void> {
        // A bucket's positive and negative lines added apart, so its income stays its own.
        if (auto ok = sums.add(kept_bucket(r.text(0)), r.integer(1)); !ok) return ok;
        return sums.add(kept_bucket(r.text(0)), r.integer(2));
      },
      std::string("SELECT k.bucket, SUM(CASE WHEN l.amount_cents > 0 THEN l.amount_cents ELSE 0 END),"
                  " SUM(CASE WHEN l.amount_cents < 0 THEN l.amount_cents ELSE 0 END) FROM amazon_settlement_lines l") +
          kKindJoin + " WHERE l.org_id = ? AND l.settlement_ref = ? GROUP BY k.bucket",
      org_id, settlement_ref);
  if (!read) return read.error();
  return sums;
}

}  // namespace tovrel::settlement
