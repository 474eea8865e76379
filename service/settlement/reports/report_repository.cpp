/*
 * Runs the reads behind the settlement reports, each scoped to one organisation. One private
 * builder per report (settlement lines, settlements, shipments) returns a db::ListQuery carrying
 * the org filter and any search. The count, page and summary methods of that report all reuse it,
 * so they always apply the same filter. Page methods map each row into a plain struct. Summary
 * methods stream every matching row through a DayConverter, convert each amount at its own day
 * into the report or book currency, note any amount with no rate, and add the rest with
 * overflow-checked sums.
 */
#include "settlement/reports/report_repository.h"

#include <algorithm>
#include <cctype>

#include "errors.h"
#include "i18n.h"
#include "rates/rate_repository.h"

namespace tovrel::settlement::reports {

namespace {

// Each byte goes through unsigned char before std::tolower, because passing a negative char, such
// as any byte of a UTF-8 sequence, is undefined behaviour.
std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The total is written only when checked_add succeeds. On overflow the error is returned and sum
// keeps its old value.
Result<void> add_to(Money& sum, Money amount) {
  auto next = checked_add(sum, amount);
  if (!next) return next.error();
  sum = *next;
  return {};
}

// A line's ASIN is its seller SKU's listing's; looked up only for the lines a search reaches or a
// page shows, never joined over the whole book.
constexpr const char* kAsinOf =
    "COALESCE((SELECT MIN(li.asin) FROM listings li WHERE li.org_id = l.org_id AND li.platform_sku = l.sku AND l.sku <> ''), '')";

// Marketplaces spell the deferred types differently ("other-transaction", "Other Transaction"); the
// spellings are listed rather than folded so that the kind index finds them by a seek.
const std::vector<std::string>& refund_spellings() {
  // A function-local static is built once, on the first call, and every later query shares it
  // read-only.
  static const std::vector<std::string> all = {"Refund", "refund", "REFUND"};
  return all;
}
const std::vector<std::string>& other_spellings() {
  static const std::vector<std::string> all = {"other-transaction", "Other-Transaction", "Other-transaction", "OtherTransaction",
                                               "Other Transaction", "other transaction", "othertransaction",
                                               "OTHER-TRANSACTION", "Other_Transaction", "other_transaction"};
  return all;
}

// Builds the filter that count_lines, lines and line_summary share. Each caller supplies its own
// SELECT and FROM, so every clause here must name the lines table by the alias l. The org filter
// is always present, the set picks either an IN list of types or the tax sub-select, and a search
// narrows either one.
db::ListQuery line_query(std::int64_t org_id, const LineFilter& f, db::Dialect dialect) {
  db::ListQuery q("l.org_id", org_id);
  if (f.set == LineSet::deferred) {
    std::vector<std::string> wanted;
    // With no types asked for, both groups of spellings are wanted.
    const bool all = f.types.empty();
    bool refunds = all, others = all;
    // A type that folds to "refund" turns on the refund spellings, and any other type turns on the
    // other-transaction spellings. For example, {"Refund", "x"} turns on both, giving 3 + 10 = 13
    // placeholders.
    for (const auto& t : f.types) (lower(t) == "refund" ? refunds : others) = true;
    if (refunds) wanted.insert(wanted.end(), refund_spellings().begin(), refund_spellings().end());
    if (others) wanted.insert(wanted.end(), other_spellings().begin(), other_spellings().end());
    std::string in;
    std::vector<db::Value> params;
    // One placeholder per spelling, each bound as a parameter rather than spliced into the SQL.
    // The refund group alone gives "?, ?, ?".
    for (const auto& w : wanted) {
      in += in.empty() ? "?" : ", ?";
      params.emplace_back(w);
    }
    // The list is never empty: an empty types list turns on both groups, and a non-empty one turns
    // on at least one.
    q.where("l.transaction_type IN (" + in + ")", std::move(params));
  } else {
    // Sales taxes, shipping and gift-wrap taxes, the marketplace's withheld taxes and their
    // refunds all name themselves a tax, in the amount type or in the description, in any case.
    // SQLite's LIKE ignores the case of ASCII letters; PostgreSQL's needs ILIKE. The lines are
    // picked from the kind index alone before any line itself is read: over a book of millions of
    // lines that halves the time of reading every line and testing it.
    const char* like = dialect == db::Dialect::postgres ? "ILIKE" : "LIKE";
    // The sub-select reads the table again under the alias k, so it repeats the org filter with
    // its own placeholder bound to org_id. The '%tax%' pattern is a fixed literal.
    q.where(std::string("l.id IN (SELECT k.id FROM amazon_settlement_lines k WHERE k.org_id = ? AND (k.amount_type ") + like +
                " '%tax%' OR k.amount_description " + like + " '%tax%'))",
            {org_id});
  }
  // A line matches when its order id, its SKU or its looked-up ASIN contains the search text.
  if (f.search) q.where_any_contains({"l.order_id", "l.sku", kAsinOf}, *f.search);
  return q;
}

// The day an amount counts on: its posted day, else its settlement's deposit, else its start. A line
// with none of these has no day: its money converts only where no rate is needed.
std::optional<Date> line_day(const db::Row& r, std::size_t posted_at, std::size_t deposit_at, std::size_t start_at) {
  // Columns are tried in the order given and the first non-null one wins. That timestamp becomes
  // its UTC calendar date.
  for (auto column : {posted_at, deposit_at, start_at})
    if (auto at = r.optional_integer(column)) return utc_date_of(*at);
  return std::nullopt;
}

// An amount in the report currency, or nullopt with its currency and day noted when it has no rate.
Result<std::optional<Money>> report_amount(DayConverter& to, Money amount, const std::string& currency, const std::optional<Date>& day,
                                           Unconverted& left_out) {
  // A line without a day has no rate to look up. A zero amount, or one already in the target
  // currency, needs no rate and passes through unchanged. For example, 0 cents of any currency
  // gives 0, while 500 cents in another currency is noted with an empty day and left out.
  if (day) return to.convert_or_note(amount, currency, *day, left_out);
  if (amount.cents == 0 || currency == to.target()) return std::optional<Money>{amount};
  left_out.note(currency, "");
  return std::optional<Money>{};
}

// A blank description falls back to the amount type, so a tax line is grouped by its description
// when it has one.
std::string tax_kind(const std::string& amount_type, const std::string& description) {
  return description.empty() ? amount_type : description;
}

// A settlement's marketplace as its lines name it: the first line that names one, found through
// the (settlement, line) key instead of reading all of a settlement's lines.
const char* const kMarketplaceOf =
    "COALESCE((SELECT ml.marketplace_name FROM amazon_settlement_lines ml WHERE ml.settlement_ref = s.id AND ml.org_id = s.org_id"
    " AND ml.marketplace_name <> '' ORDER BY ml.line_no LIMIT 1), s.marketplace_code)";

// Both joins are LEFT, so a settlement with no shop or no voucher row still appears. Each join
// also matches on org_id.
constexpr const char* kSettlementFrom =
    "FROM amazon_settlements s LEFT JOIN shops sh ON sh.id = s.shop_id AND sh.org_id = s.org_id"
    " LEFT JOIN vouchers v ON v.id = s.voucher_id AND v.org_id = s.org_id";

// Shared by count_settlements and settlements. The search reaches the shop name through the sh
// join, so both must read from kSettlementFrom.
db::ListQuery settlement_query(std::int64_t org_id, const std::optional<std::string>& search) {
  db::ListQuery q("s.org_id", org_id);
  if (search) q.where_any_contains({"s.settlement_id", "s.marketplace_code", "sh.shop_name", kMarketplaceOf}, *search);
  return q;
}

// Paid out once the deposit day has come; a settlement still open has paid nothing yet.
Money payout_of(const std::optional<std::int64_t>& deposit_at, Money total, std::int64_t paid_by) {
  // For example, with deposit_at 1000, paid_by 1000 pays the whole total and paid_by 999 pays
  // zero. A null deposit always pays zero.
  return deposit_at && *deposit_at <= paid_by ? total : Money{};
}

// Here sh is the shipment table, not shops as in the settlement queries.
db::ListQuery shipment_query(std::int64_t org_id, const std::optional<std::string>& search) {
  db::ListQuery q("sh.org_id", org_id);
  if (search) q.where_any_contains({"sh.ship_no", "sh.channel_name", "sh.carrier_name"}, *search);
  return q;
}

}  // namespace

Result<std::int64_t> ReportRepository::count_lines(std::int64_t org_id, const LineFilter& f) {
  // The FROM names the lines table l, the alias every clause of line_query expects.
  return line_query(org_id, f, sql_.dialect()).count(sql_, "FROM amazon_settlement_lines l");
}

Result<std::vector<ReportLine>> ReportRepository::lines(std::int64_t org_id, const LineFilter& f, const db::Paging& paging) {
  // Newest posted first. A line without posted_at sorts as 0, after every dated line, and l.id
  // breaks ties so the pages do not overlap.
  auto rows = line_query(org_id, f, sql_.dialect()).page(
      sql_,
      std::string("SELECT l.id, l.posted_at, l.posted_date, l.transaction_type, l.amount_description, l.order_id, l.sku, ") +
          kAsinOf +
          ", l.marketplace_name, (SELECT s.currency_code FROM amazon_settlements s WHERE s.id = l.settlement_ref AND s.org_id = l.org_id),"
          " l.amount_cents, l.amount_type FROM amazon_settlement_lines l",
      "COALESCE(l.posted_at, 0) DESC, l.id DESC", paging);
  if (!rows) return rows.error();
  std::vector<ReportLine> out;
  out.reserve(rows->size());
  for (const auto& r : *rows) {
    ReportLine line;
    line.id = r.integer(0);
    // A posted timestamp is shown as its UTC date. Without one, the posted_date text is shown as
    // it was imported.
    line.posted_date = r.optional_integer(1) ? utc_date_of(r.integer(1)).to_string() : r.text(2);
    line.transaction_type = r.text(3);
    // A tax line whose description is blank is named by its amount type.
    line.amount_description = f.set == LineSet::tax ? tax_kind(r.text(11), r.text(4)) : r.text(4);
    line.order_id = r.text(5);
    line.sku = r.text(6);
    line.asin = r.text(7);
    line.marketplace = r.text(8);
    line.currency = r.text(9);
    line.amount = Money{r.integer(10)};
    out.push_back(std::move(line));
  }
  return out;
}

// Reads every matching line, not just one page, and joins its settlement for the currency and the
// fallback days. A line is counted even when it has no rate, but its money then stays out of both
// the kind total and the overall total.
Result<LineSummary> ReportRepository::line_summary(std::int64_t org_id, const LineFilter& f) {
  const auto q = line_query(org_id, f, sql_.dialect());
  DayConverter usd(sql_, org_id, std::string(kReportCurrency));
  LineSummary summary;
  // Keying by kind merges repeated kinds and leaves them in name order, which the stable sort
  // below keeps among kinds with equal counts.
  std::map<std::string, KindTotal> kinds;
  auto read = sql_.each_row_values(
      std::string("SELECT l.posted_at, s.deposit_at, s.start_at, s.currency_code, l.amount_cents, l.transaction_type,"
                  " l.amount_type, l.amount_description ") +
          "FROM amazon_settlement_lines l JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id " + q.sql(),
      q.params(), [&](const db::Row& r) -> Result<void> {
        auto amount = report_amount(usd, Money{r.integer(4)}, r.text(3), line_day(r, 0, 1, 2), summary.unconverted);
        if (!amount) return amount.error();
        // Tax lines are grouped by the tax they name, and deferred lines by their transaction
        // type.
        const std::string kind = f.set == LineSet::tax ? tax_kind(r.text(6), r.text(7)) : r.text(5);
        auto& k = kinds[kind];
        k.kind = kind;
        ++k.count;
        ++summary.count;
        // A line with no rate stops here: it is already counted and noted, but adds no money.
        if (!*amount) return {};
        if (auto ok = add_to(k.total, **amount); !ok) return ok;
        return add_to(summary.total, **amount);
      });
  if (!read) return read.error();
  for (auto& [name, k] : kinds) summary.kinds.push_back(std::move(k));
  // Largest count first. For example, A(5), B(9), C(5) become B, A, C.
  std::stable_sort(summary.kinds.begin(), summary.kinds.end(),
                   [](const KindTotal& a, const KindTotal& b) { return a.count > b.count; });
  return summary;
}

Result<std::int64_t> ReportRepository::count_settlements(std::int64_t org_id, const std::optional<std::string>& search) {
  return settlement_query(org_id, search).count(sql_, kSettlementFrom);
}

Result<std::vector<SettlementRow>> ReportRepository::settlements(std::int64_t org_id, const std::optional<std::string>& search,
                                                                 const db::Paging& paging, std::int64_t paid_by) {
  // Newest deposit first, falling back to the period end and then 0. v.id is null when the linked
  // voucher row does not exist, which is what posted reports.
  auto rows = settlement_query(org_id, search).page(
      sql_,
      std::string("SELECT s.id, s.settlement_id, ") + kMarketplaceOf +
          ", s.currency_code, s.start_at, s.end_at, s.deposit_at, s.total_cents, v.id " + kSettlementFrom,
      "COALESCE(s.deposit_at, s.end_at, 0) DESC, s.id DESC", paging);
  if (!rows) return rows.error();
  std::vector<SettlementRow> out;
  out.reserve(rows->size());
  for (const auto& r : *rows) {
    SettlementRow s;
    s.id = r.integer(0);
    s.settlement_id = r.text(1);
    s.marketplace = r.text(2);
    s.currency = r.text(3);
    s.start_at = r.optional_integer(4);
    s.end_at = r.optional_integer(5);
    s.deposit_at = r.optional_integer(6);
    s.total = Money{r.integer(7)};
    // The payout is the raw total in the settlement's own currency. Nothing is converted on this
    // page.
    s.payout = payout_of(s.deposit_at, s.total, paid_by);
    s.posted = !r.is_null(8);
    out.push_back(std::move(s));
  }
  return out;
}

// Reads every settlement of the organisation without paging and groups them by (month,
// marketplace). Each total is converted to USD at its own day before it is added.
Result<Months> ReportRepository::monthly(std::int64_t org_id, std::int64_t paid_by) {
  DayConverter usd(sql_, org_id, std::string(kReportCurrency));
  Months out;
  std::map<std::pair<std::string, std::string>, MonthRow> months;
  auto read = sql_.each_row(
      [&](const db::Row& r) -> Result<void> {
        const auto deposit_at = r.optional_integer(2);
        // The deposit day is used, else the period end, else the creation time.
        const Date day = utc_date_of(deposit_at ? *deposit_at : r.optional_integer(3).value_or(r.integer(4)));
        auto total = usd.convert_or_note(Money{r.integer(5)}, r.text(1), day, out.unconverted);
        if (!total) return total.error();
        // The first seven characters of a YYYY-MM-DD date give YYYY-MM.
        const std::string month = day.to_string().substr(0, 7);
        auto& m = months[{month, r.text(0)}];
        m.month = month;
        m.marketplace = r.text(0);
        ++m.count;
        if (!*total) return {};
        if (auto ok = add_to(m.total, **total); !ok) return ok;
        // The converted total counts as payout only once its deposit day has come. A settlement
        // with no rate adds to neither sum, though it is counted.
        return add_to(m.payout, payout_of(deposit_at, **total, paid_by));
      },
      std::string("SELECT ") + kMarketplaceOf +
          ", s.currency_code, s.deposit_at, s.end_at, s.created_at, s.total_cents FROM amazon_settlements s WHERE s.org_id = ?",
      org_id);
  if (!read) return read.error();
  out.rows.reserve(months.size());
  for (auto& [key, m] : months) out.rows.push_back(std::move(m));
  // The map yields (month, marketplace) in ascending order. The stable sort by month descending
  // keeps the marketplaces in name order within each month.
  std::stable_sort(out.rows.begin(), out.rows.end(), [](const MonthRow& a, const MonthRow& b) { return a.month > b.month; });
  return out;
}

Result<std::int64_t> ReportRepository::count_shipments(std::int64_t org_id, const std::optional<std::string>& search) {
  return shipment_query(org_id, search).count(sql_, "FROM shipment_settlements sh");
}

Result<std::vector<Shipment>> ReportRepository::shipments(std::int64_t org_id, const std::optional<std::string>& search,
                                                          const db::Paging& paging) {
  // Newest shipping first, with the creation time standing in for a shipment not yet shipped, and
  // id breaking ties.
  auto rows = shipment_query(org_id, search).page(
      sql_,
      "SELECT sh.id, sh.ship_no, sh.channel_name, sh.carrier_name, sh.currency_code, sh.status, sh.total_quantity,"
      " sh.freight_cents, sh.customs_cents, sh.actual_ship_at, sh.actual_arrival_at FROM shipment_settlements sh",
      "COALESCE(sh.actual_ship_at, sh.created_at) DESC, sh.id DESC", paging);
  if (!rows) return rows.error();
  std::vector<Shipment> out;
  out.reserve(rows->size());
  // Brace initialisation follows Shipment's member order, so the column order of the SELECT must
  // match it.
  for (const auto& r : *rows)
    out.push_back({r.integer(0), r.text(1), r.text(2), r.text(3), r.text(4), r.text(5), r.integer(6), Money{r.integer(7)},
                   Money{r.integer(8)}, r.optional_integer(9), r.optional_integer(10)});
  return out;
}

// Converts each shipment's freight and customs into the book currency at its ship day, or at its
// creation day when it has not shipped. The settlement figure is the sum of both.
Result<ShipmentSummary> ReportRepository::shipment_summary(std::int64_t org_id, const std::optional<std::string>& search) {
  const auto q = shipment_query(org_id, search);
  DayConverter yuan(sql_, org_id, std::string(rates::kBookCurrency));
  ShipmentSummary summary;
  auto read = sql_.each_row_values(
      "SELECT sh.currency_code, sh.total_quantity, sh.freight_cents, sh.customs_cents, COALESCE(sh.actual_ship_at, sh.created_at)"
      " FROM shipment_settlements sh " +
          q.sql(),
      q.params(), [&](const db::Row& r) -> Result<void> {
        // The COALESCE in the SELECT already chose the ship time or the creation time, so column 4
        // is read as a plain integer.
        const Date day = utc_date_of(r.integer(4));
        auto freight = yuan.convert_or_note(Money{r.integer(2)}, r.text(0), day, summary.unconverted);
        if (!freight) return freight.error();
        auto customs = yuan.convert_or_note(Money{r.integer(3)}, r.text(0), day, summary.unconverted);
        if (!customs) return customs.error();
        ++summary.count;
        // The quantity is summed with a checked add before the conversions are looked at. An
        // overflow fails the whole summary.
        if (__builtin_add_overflow(summary.quantity, r.integer(1), &summary.quantity))
          return invalid(tr("发货数量合计超出范围", "The total quantity goes beyond the limit"));
        // If either amount has no rate, neither is added, which keeps settlement equal to freight
        // plus customs.
        for (const auto& amount : {*freight, *customs})
          if (!amount) return {};
        if (auto ok = add_to(summary.freight, **freight); !ok) return ok;
        if (auto ok = add_to(summary.customs, **customs); !ok) return ok;
        if (auto ok = add_to(summary.settlement, **freight); !ok) return ok;
        return add_to(summary.settlement, **customs);
      });
  if (!read) return read.error();
  return summary;
}

}  // namespace tovrel::settlement::reports
