/*
 * Stores and reads an organisation's ad invoices and channel orders through the shared SQL handle,
 * and gathers the inputs that decide which invoices profit counts. Each row reader maps a fixed
 * column list by position, so a SELECT constant and its reader must change together. Counting and
 * listing build the same filtered query, so a page and its total agree. Every statement is scoped
 * by org_id, and an update or delete that touches no row becomes a not-found error.
 * profit_invoices runs four reads in order and hands their results to invoices_not_deducted.
 */
#include "settlement/ledgers/ledger_repository.h"

#include <algorithm>

#include "errors.h"
#include "i18n.h"

namespace tovrel::settlement::ledgers {

namespace {

// An absent date is written as SQL NULL rather than as text, so the COALESCE fallbacks in
// profit_invoices can reach another date column.
std::optional<std::string> day_text(const std::optional<Date>& day) {
  return day ? std::optional<std::string>{day->to_string()} : std::nullopt;
}

// A NULL column and a text that Date::parse rejects both read as no date, so one malformed stored
// day shows as empty instead of failing the whole read.
std::optional<Date> day_at(const db::Row& r, std::size_t i) {
  auto text = r.optional_text(i);
  return text ? Date::parse(*text) : std::nullopt;
}

// The position of each column here is the index invoice_of reads. Adding or reordering a column
// means renumbering the reader. The text is also the prefix of the single-invoice lookup.
constexpr const char* kInvoiceColumns =
    "SELECT id, invoice_number, marketplace_name, billing_period_start, billing_period_end, issue_date, due_date, amount_cents,"
    " currency_code, status, notes FROM ad_invoices";

AdInvoice invoice_of(const db::Row& r) {
  AdInvoice i;
  i.id = r.integer(0);
  i.invoice_number = r.text(1);
  i.marketplace_name = r.text(2);
  i.billing_period_start = day_at(r, 3);
  i.billing_period_end = day_at(r, 4);
  i.issue_date = day_at(r, 5);
  i.due_date = day_at(r, 6);
  i.amount = Money{r.integer(7)};
  i.currency = r.text(8);
  i.status = r.text(9);
  i.notes = r.text(10);
  return i;
}

// Shared by count_invoices and invoices so that the total and the page apply the same conditions.
// The search matches either column.
db::ListQuery invoice_query(std::int64_t org_id, const InvoiceFilter& f) {
  db::ListQuery q("org_id", org_id);
  if (f.search) q.where_any_contains({"invoice_number", "marketplace_name"}, *f.search);
  if (f.status) q.where("status = ?", {*f.status});
  return q;
}

// Column positions must match the indices read by order_of, just as kInvoiceColumns does for
// invoice_of.
constexpr const char* kOrderColumns =
    "SELECT id, channel, order_no, marketplace_name, order_date, amount_cents, currency_code, fee_cents, net_cents, status,"
    " settle_status, remark FROM channel_orders";

ChannelOrder order_of(const db::Row& r) {
  ChannelOrder o;
  o.id = r.integer(0);
  o.channel = r.text(1);
  o.order_no = r.text(2);
  o.marketplace_name = r.text(3);
  // An empty or unparsable order_date becomes 1970-01-01 instead of an error, so such an order
  // sorts last under order_date DESC.
  o.order_date = Date::parse(r.text(4)).value_or(Date{1970, 1, 1});
  o.amount = Money{r.integer(5)};
  o.currency = r.text(6);
  o.fee = Money{r.integer(7)};
  o.net = Money{r.integer(8)};
  o.status = r.text(9);
  o.settle_status = r.text(10);
  o.remark = r.text(11);
  return o;
}

db::ListQuery order_query(std::int64_t org_id, const std::optional<std::string>& search) {
  db::ListQuery q("org_id", org_id);
  if (search) q.where_any_contains({"order_no", "channel"}, *search);
  return q;
}

// Turns an affected-row count into a result. A database error passes through, zero rows becomes
// `missing`, and any other count is success. Every UPDATE and DELETE here also matches org_id, so
// an id belonging to another organisation reports not found, exactly like an id that never
// existed.
Result<void> changed_one(Result<std::int64_t> changed, Error missing) {
  if (!changed) return changed.error();
  if (*changed == 0) return missing;
  return {};
}

Error invoice_missing() { return not_found(tr("广告发票不存在", "Ad invoice not found")); }
Error order_missing() { return not_found(tr("渠道订单不存在", "Channel order not found")); }

}  // namespace

// ---- ad invoices ----------------------------------------------------------------------------

Result<std::int64_t> LedgerRepository::count_invoices(std::int64_t org_id, const InvoiceFilter& f) {
  // Reuses the list's conditions with only the FROM clause and no paging. The total is therefore
  // every match: two matches shown with limit 1 and page 2 still report 2.
  return invoice_query(org_id, f).count(sql_, "FROM ad_invoices");
}

Result<std::vector<AdInvoice>> LedgerRepository::invoices(std::int64_t org_id, const InvoiceFilter& f, const db::Paging& paging) {
  // '' sorts before any YYYY-MM-DD text, so under DESC the invoices with no issue date come last.
  // id DESC breaks ties, which keeps rows with the same date from moving between pages.
  auto rows = invoice_query(org_id, f).page(sql_, kInvoiceColumns, "COALESCE(issue_date, '') DESC, id DESC", paging);
  if (!rows) return rows.error();
  std::vector<AdInvoice> out;
  for (const auto& r : *rows) out.push_back(invoice_of(r));
  return out;
}

Result<std::optional<AdInvoice>> LedgerRepository::invoice(std::int64_t org_id, std::int64_t id) {
  auto row = sql_.query_one(std::string(kInvoiceColumns) + " WHERE org_id = ? AND id = ?", org_id, id);
  if (!row) return row.error();
  // A missing row, including another organisation's id, is a successful empty optional rather than
  // an error; the caller decides what that means.
  if (!*row) return std::optional<AdInvoice>{};
  return std::optional<AdInvoice>{invoice_of(**row)};
}

Result<bool> LedgerRepository::invoice_number_taken(std::int64_t org_id, const std::string& number, std::int64_t except_id) {
  // Rows with id except_id are excluded, so re-saving an invoice under its own number is not
  // reported as taken. The comparison is exact, so trimming must happen before this call.
  auto row = sql_.query_one("SELECT COUNT(*) FROM ad_invoices WHERE org_id = ? AND invoice_number = ? AND id <> ?", org_id, number,
                            except_id);
  if (!row) return row.error();
  // COUNT(*) always yields one row, so the row is dereferenced without an emptiness check.
  return (*row)->integer(0) > 0;
}

Result<std::int64_t> LedgerRepository::add_invoice(std::int64_t org_id, const AdInvoice& i, std::int64_t user_id, std::int64_t now_ms) {
  // created_at and updated_at both receive now_ms. Dates go in as text or NULL through day_text.
  // RETURNING id gives the new row's id within the same statement.
  auto row = sql_.query_one(
      "INSERT INTO ad_invoices (org_id, invoice_number, marketplace_name, billing_period_start, billing_period_end, issue_date,"
      " due_date, amount_cents, currency_code, status, notes, created_by, created_at, updated_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, i.invoice_number, i.marketplace_name, day_text(i.billing_period_start), day_text(i.billing_period_end),
      day_text(i.issue_date), day_text(i.due_date), i.amount.cents, i.currency, i.status, i.notes, user_id, now_ms, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

Result<void> LedgerRepository::update_invoice(std::int64_t org_id, const AdInvoice& i, std::int64_t now_ms) {
  // Overwrites every editable column, so a field the caller leaves empty is cleared rather than
  // kept. created_by and created_at are left untouched.
  return changed_one(
      sql_.execute("UPDATE ad_invoices SET invoice_number = ?, marketplace_name = ?, billing_period_start = ?, billing_period_end = ?,"
                   " issue_date = ?, due_date = ?, amount_cents = ?, currency_code = ?, status = ?, notes = ?, updated_at = ?"
                   " WHERE org_id = ? AND id = ?",
                   i.invoice_number, i.marketplace_name, day_text(i.billing_period_start), day_text(i.billing_period_end),
                   day_text(i.issue_date), day_text(i.due_date), i.amount.cents, i.currency, i.status, i.notes, now_ms, org_id, i.id),
      invoice_missing());
}

Result<void> LedgerRepository::delete_invoice(std::int64_t org_id, std::int64_t id) {
  return changed_one(sql_.execute("DELETE FROM ad_invoices WHERE org_id = ? AND id = ?", org_id, id), invoice_missing());
}

// ---- channel orders -------------------------------------------------------------------------

Result<std::int64_t> LedgerRepository::count_orders(std::int64_t org_id, const std::optional<std::string>& search) {
  return order_query(org_id, search).count(sql_, "FROM channel_orders");
}

Result<std::vector<ChannelOrder>> LedgerRepository::orders(std::int64_t org_id, const std::optional<std::string>& search,
                                                           const db::Paging& paging) {
  // id DESC breaks ties among orders of the same day, so paging stays stable.
  auto rows = order_query(org_id, search).page(sql_, kOrderColumns, "order_date DESC, id DESC", paging);
  if (!rows) return rows.error();
  std::vector<ChannelOrder> out;
  for (const auto& r : *rows) out.push_back(order_of(r));
  return out;
}

Result<std::optional<ChannelOrder>> LedgerRepository::order(std::int64_t org_id, std::int64_t id) {
  auto row = sql_.query_one(std::string(kOrderColumns) + " WHERE org_id = ? AND id = ?", org_id, id);
  if (!row) return row.error();
  if (!*row) return std::optional<ChannelOrder>{};
  return std::optional<ChannelOrder>{order_of(**row)};
}

Result<std::int64_t> LedgerRepository::add_order(std::int64_t org_id, const ChannelOrder& o, std::int64_t user_id, std::int64_t now_ms) {
  // order_date is always written as text; unlike the invoice dates it is never NULL.
  auto row = sql_.query_one(
      "INSERT INTO channel_orders (org_id, channel, order_no, marketplace_name, order_date, amount_cents, currency_code, fee_cents,"
      " net_cents, status, settle_status, remark, created_by, created_at, updated_at)"
      " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) RETURNING id",
      org_id, o.channel, o.order_no, o.marketplace_name, o.order_date.to_string(), o.amount.cents, o.currency, o.fee.cents, o.net.cents,
      o.status, o.settle_status, o.remark, user_id, now_ms, now_ms);
  if (!row) return row.error();
  return (*row)->integer(0);
}

Result<void> LedgerRepository::update_order(std::int64_t org_id, const ChannelOrder& o, std::int64_t now_ms) {
  return changed_one(
      sql_.execute("UPDATE channel_orders SET channel = ?, order_no = ?, marketplace_name = ?, order_date = ?, amount_cents = ?,"
                   " currency_code = ?, fee_cents = ?, net_cents = ?, status = ?, settle_status = ?, remark = ?, updated_at = ?"
                   " WHERE org_id = ? AND id = ?",
                   o.channel, o.order_no, o.marketplace_name, o.order_date.to_string(), o.amount.cents, o.currency, o.fee.cents,
                   o.net.cents, o.status, o.settle_status, o.remark, now_ms, org_id, o.id),
      order_missing());
}

Result<void> LedgerRepository::delete_order(std::int64_t org_id, std::int64_t id) {
  return changed_one(sql_.execute("DELETE FROM channel_orders WHERE org_id = ? AND id = ?", org_id, id), order_missing());
}

Result<std::vector<OrderSums>> LedgerRepository::order_sums(std::int64_t org_id) {
  // Returns one row per channel, currency and day, so each group can be converted at that day's
  // rate. Example: ebay USD orders of 100.00 and 50.00 on 2023-03-03 come back as one row with
  // count 2 and amount 150.00. The ORDER BY makes the output order deterministic.
  auto rows = sql_.query(
      "SELECT channel, currency_code, order_date, COUNT(*), SUM(amount_cents), SUM(fee_cents), SUM(net_cents) FROM channel_orders"
      " WHERE org_id = ? GROUP BY channel, currency_code, order_date ORDER BY channel, currency_code, order_date",
      org_id);
  if (!rows) return rows.error();
  std::vector<OrderSums> out;
  for (const auto& r : *rows)
    out.push_back({r.text(0), r.text(1), Date::parse(r.text(2)).value_or(Date{1970, 1, 1}), r.integer(3), Money{r.integer(4)},
                   Money{r.integer(5)}, Money{r.integer(6)}});
  return out;
}

// ---- invoiced advertising ---------------------------------------------------------------------

Result<std::vector<InvoiceCharge>> LedgerRepository::profit_invoices(std::int64_t org_id, const Date& from, const Date& to) {
  std::vector<InvoiceCharge> invoices;
  // first_charge starts above any real date text and last_charge starts at empty, below any. The
  // min and max over the rows therefore give the earliest and latest charge days, which bound the
  // advertising read below.
  std::string first_charge = "9999-99-99", last_charge;
  // Keeps only invoices whose billed span overlaps [from, to). The span must end on or after from
  // and start before to, and each end falls back to the issue date when the period side is
  // missing. Example: for from 2023-03-01 and to 2023-04-01, an invoice issued 2023-04-05 with no
  // period starts on 04-05, which is not before 04-01, so it is left out. Zero amounts are dropped
  // here too.
  auto read = sql_.each_row(
      [&](const db::Row& r) -> Result<void> {
        // The charge day is the issue date, else the period end, which is the charge_day rule. The
        // WHERE clause drops rows where both are NULL.
        const std::string day = r.text(0);
        // A missing period start falls back in SQL to the period end, and then to the charge day;
        // a missing end falls back to the charge day. Example: an invoice with only
        // billing_period_end 2023-03-02 gets day, first_day and last_day all equal to 2023-03-02.
        InvoiceCharge c{day, r.text(1), r.text(2), Money{r.integer(3)}, r.is_null(4) ? day : r.text(4), r.is_null(5) ? day : r.text(5)};
        // A period that ends before it starts collapses to its first day. Comparing the text is
        // valid because YYYY-MM-DD sorts chronologically.
        if (c.last_day < c.first_day) c.last_day = c.first_day;
        first_charge = std::min(first_charge, day);
        last_charge = std::max(last_charge, day);
        invoices.push_back(std::move(c));
        return {};
      },
      "SELECT COALESCE(issue_date, billing_period_end), currency_code, marketplace_name, amount_cents,"
      " COALESCE(billing_period_start, billing_period_end), billing_period_end FROM ad_invoices"
      " WHERE org_id = ? AND COALESCE(issue_date, billing_period_end) IS NOT NULL AND amount_cents <> 0"
      " AND COALESCE(billing_period_end, issue_date) >= ? AND COALESCE(billing_period_start, issue_date, billing_period_end) < ?",
      org_id, from.to_string(), to.to_string());
  if (!read) return read.error();
  // With no invoices there is nothing to match, so the three reads below are skipped.
  if (invoices.empty()) return invoices;

  // Shop names and marketplace names go into one list keyed by shop id, so an invoice that names
  // either one finds the same store.
  std::vector<StoreName> stores;
  auto named = sql_.each_row(
      [&](const db::Row& r) -> Result<void> {
        stores.push_back({r.integer(0), r.text(1)});
        return {};
      },
      "SELECT id, shop_name FROM shops WHERE org_id = ?", org_id);
  if (!named) return named.error();
  auto markets = sql_.each_row(
      [&](const db::Row& r) -> Result<void> {
        stores.push_back({r.integer(0), r.text(1)});
        return {};
      },
      "SELECT shop_id, marketplace_name FROM shop_marketplaces WHERE org_id = ?", org_id);
  if (!markets) return markets.error();

  std::vector<AdvertisingDay> advertising;
  // invoices_not_deducted only consults charge days, so the read is bounded by the earliest and
  // latest charge. DISTINCT leaves one entry per day, currency and store.
  auto days = sql_.each_row(
      [&](const db::Row& r) -> Result<void> {
        advertising.push_back({r.text(0), r.text(1), r.integer(2)});
        return {};
      },
      "SELECT DISTINCT day, currency_code, shop_id FROM settlement_day_sums WHERE org_id = ? AND day >= ? AND day <= ?"
      " AND advertising_cents <> 0",
      org_id, first_charge, last_charge);
  if (!days) return days.error();
  return invoices_not_deducted(invoices, stores, advertising);
}

}  // namespace tovrel::settlement::ledgers
