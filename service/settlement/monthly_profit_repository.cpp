#include "settlement/monthly_profit_repository.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "date.h"
#include "errors.h"
#include "funds/journal/journal_rules.h"
#include "i18n.h"
#include "rates/rate_rules.h"
#include "settlement/day_converter.h"
#include "settlement/day_figures.h"
#include "settlement/line_kinds.h"

namespace tovrel::settlement {

namespace {

constexpr std::string_view kMarket = "market";

std::string upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

Date first_of(const std::string& month) { return *Date::parse(month + "-01"); }

// Into the report's currency at the day's rate; for "market" amounts stay as they are and their
// currencies are noted, since one column can only add up amounts of one currency.
class ReportConverter {
 public:
  ReportConverter(db::Sql& sql, std::int64_t org_id, const std::string& currency)
      : market_(currency == kMarket), day_(sql, org_id, market_ ? std::string() : currency) {}

  // The amount in the report's currency, or nullopt when a rate is missing (noted in `left_out`).
  Result<std::optional<BucketSums>> convert(const BucketSums& sums, const std::string& currency, const Date& day) {
    if (!market_) return day_.convert_or_note(sums, currency, day, left_out);
    seen_.insert(upper(currency));
    return std::optional<BucketSums>{sums};
  }
  Result<std::optional<Money>> convert(Money amount, const std::string& currency, const Date& day) {
    if (!market_) return day_.convert_or_note(amount, currency, day, left_out);
    seen_.insert(upper(currency));
    return std::optional<Money>{amount};
  }
  bool market() const { return market_; }
  const std::string& target() const { return day_.target(); }
  void saw(const std::string& currency) { seen_.insert(upper(currency)); }

  // The one currency every amount was in, or a refusal that names them all.
  Result<std::string> currency() const {
    if (!market_) return day_.target();
    if (seen_.size() <= 1) return seen_.empty() ? std::string(rates::kBookCurrency) : *seen_.begin();
    std::string names;
    for (const auto& c : seen_) names += (names.empty() ? "" : ", ") + c;
    return invalid(tr("按站点币种只能查看一种币种的月份，所选月份含 ", "The marketplace currency can show months of one currency only; the months chosen hold ") +
                   names + tr("。请选择人民币或美元。", ". Choose CNY or USD."));
  }

 private:
  bool market_;
  DayConverter day_;
  std::set<std::string> seen_;

 public:
  Unconverted left_out;
};

Result<void> add_to(Money& total, Money more) {
  auto sum = checked_add(total, more);
  if (!sum) return sum.error();
  total = *sum;
  return {};
}

// The nets of the buckets from column `first` on, then their positive parts.
BucketSums sums_at(const db::Row& r, std::size_t first) {
  BucketSums s;
  for (std::size_t i = 0; i < kBucketCount; ++i) {
    s.cents[i] = r.integer(first + i);
    s.gains[i] = r.integer(first + kBucketCount + i);
  }
  return s;
}

constexpr const char* kSummedBuckets =
    "SUM(principal_cents), SUM(commission_cents), SUM(fba_cents), SUM(advertising_cents), SUM(refund_cents), SUM(other_cents),"
    " SUM(transfer_cents), SUM(principal_in_cents), SUM(commission_in_cents), SUM(fba_in_cents), SUM(advertising_in_cents),"
    " SUM(refund_in_cents), SUM(other_in_cents), SUM(transfer_in_cents)";

// Lines by the day they were posted: in a currency, the stored day figures (the same cents every
// page sums); in each marketplace's own currency, the day sums as imported.
Result<void> read_posted(db::Sql& sql, std::int64_t org_id, const std::string& from, const std::string& end, ReportConverter& to,
                         MonthlyProfit& out) {
  if (!to.market()) {
    auto read = sql.each_row(
        [&](const db::Row& r) -> Result<void> { return out.figures[r.text(0)].sums.add(sums_at(r, 1)); },
        std::string("SELECT month, ") + kSummedBuckets +
            " FROM settlement_month_figures WHERE org_id = ? AND target_currency = ? AND month >= ? AND month < ? GROUP BY month",
        org_id, to.target(), from, end);
    if (!read) return read;
    return note_unconverted(sql, org_id, to.target(), from + "-01", end + "-01", to.left_out);
  }
  return sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        const std::string day = r.text(0);
        to.saw(r.text(1));
        return out.figures[day.substr(0, 7)].sums.add(sums_at(r, 2));
      },
      std::string("SELECT day, currency_code, ") + kSummedBuckets +
          " FROM settlement_currency_day_sums WHERE org_id = ? AND day >= ? AND day < ? GROUP BY day, currency_code",
      org_id, from + "-01", end + "-01");
}

// Whole settlements by the day they were paid out, each converted at that day's rate. Lines of one
// kind are summed in the database first, so a settlement gives a few rows however many orders it has.
Result<void> read_deposited(db::Sql& sql, std::int64_t org_id, const std::string& from, const std::string& end, ReportConverter& to,
                            MonthlyProfit& out) {
  struct Paid {
    std::int64_t deposit_at = 0;
    std::string currency;
    BucketSums sums;
  };
  std::map<std::int64_t, Paid> settlements;
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        auto& s = settlements[r.integer(0)];
        s.deposit_at = r.integer(1);
        s.currency = r.text(2);
        // The bucket's positive and negative lines added apart, so a bucket's income stays its own.
        const Bucket bucket = kept_bucket(r.text(3));
        if (auto ok = s.sums.add(bucket, r.integer(4)); !ok) return ok;
        return s.sums.add(bucket, r.integer(5));
      },
      std::string("SELECT s.id, s.deposit_at, s.currency_code, k.bucket, SUM(CASE WHEN l.amount_cents > 0 THEN l.amount_cents ELSE 0 END),"
                  " SUM(CASE WHEN l.amount_cents < 0 THEN l.amount_cents ELSE 0 END)"
                  " FROM amazon_settlements s JOIN amazon_settlement_lines l ON l.settlement_ref = s.id AND l.org_id = s.org_id") +
          kKindJoin + " WHERE s.org_id = ? AND s.deposit_at >= ? AND s.deposit_at < ? GROUP BY s.id, s.deposit_at, s.currency_code, k.bucket",
      org_id, utc_ms_of(first_of(from)), utc_ms_of(first_of(end)));
  if (!read) return read.error();
  for (const auto& [id, s] : settlements) {
    const Date day = utc_date_of(s.deposit_at);
    auto converted = to.convert(s.sums, s.currency, day);
    if (!converted) return converted.error();
    if (!*converted) continue;
    if (auto ok = out.figures[day.to_string().substr(0, 7)].sums.add(**converted); !ok) return ok.error();
  }
  return {};
}

Result<void> read_payouts(db::Sql& sql, std::int64_t org_id, const std::string& from, const std::string& end, ReportConverter& to,
                          MonthlyProfit& out) {
  return sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        const Date day = utc_date_of(r.integer(0));
        auto converted = to.convert(Money{r.integer(2)}, r.text(1), day);
        if (!converted) return converted.error();
        if (!*converted) return {};
        return add_to(out.figures[day.to_string().substr(0, 7)].received, **converted);
      },
      "SELECT deposit_at, currency_code, total_cents FROM amazon_settlements WHERE org_id = ? AND deposit_at >= ? AND deposit_at < ?",
      org_id, utc_ms_of(first_of(from)), utc_ms_of(first_of(end)));
}

// Invoiced advertising by the months of its billing period: the invoices Amazon did not deduct in a
// settlement, each spread evenly over the days it bills for.
Result<void> read_ad_invoices(db::Sql& sql, std::int64_t org_id, const std::string& from, const std::string& end, ReportConverter& to,
                              MonthlyProfit& out) {
  auto by_day = invoiced_advertising(
      sql, org_id, [&](Money amount, const std::string& currency, const Date& day) { return to.convert(amount, currency, day); },
      first_of(from), add_days(first_of(end), -1));
  if (!by_day) return by_day.error();
  for (const auto& [day, amount] : *by_day)
    if (auto ok = add_to(out.figures[day.substr(0, 7)].ad_invoiced, amount); !ok) return ok;
  return {};
}

// What went out of the company's own accounts, per fee item: live expense postings of the fund
// journal. Marketplace fees are taken out of the settlements before the payout, so none of these
// is counted twice with the rows above.
Result<void> read_local_fees(db::Sql& sql, std::int64_t org_id, const std::string& from, const std::string& end,
                             const std::string& currency, MonthlyProfit& out) {
  DayConverter to(sql, org_id, currency);
  Unconverted& left_out = out.unconverted;
  std::map<std::string, Money> totals;
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        const std::string day = r.text(0);
        auto parsed = Date::parse(day);
        if (!parsed) return {};
        const auto kind = r.is_null(4) ? std::nullopt : std::optional{funds::fee_item_kind_from(r.text(4))};
        if (!funds::is_local_cost(funds::Direction::out, kind)) return {};
        auto converted = to.convert_or_note(Money{r.integer(3)}, r.text(1), *parsed, left_out);
        if (!converted) return converted.error();
        if (!*converted) return {};
        const std::string name = r.text(2).empty() ? tr("未分类", "Unclassified") : r.text(2);
        if (auto ok = add_to(out.local_fees[name][day.substr(0, 7)], **converted); !ok) return ok;
        return add_to(totals[name], **converted);
      },
      "SELECT p.day, a.currency_code, COALESCE(i.item_name, ''), SUM(p.amount_cents), i.item_kind FROM fund_postings p"
      " JOIN fund_accounts a ON a.id = p.account_id AND a.org_id = p.org_id"
      " LEFT JOIN fund_fee_items i ON i.id = p.fee_item_id AND i.org_id = p.org_id"
      " WHERE p.org_id = ? AND p.direction = 'out' AND p.cancelled_at IS NULL AND p.day >= ? AND p.day < ?"
      " GROUP BY p.day, a.currency_code, i.item_name, i.item_kind",
      org_id, from + "-01", end + "-01");
  if (!read) return read.error();
  for (const auto& [name, total] : totals) out.local_names.push_back(name);
  std::stable_sort(out.local_names.begin(), out.local_names.end(),
                   [&](const std::string& a, const std::string& b) { return totals.at(a) > totals.at(b); });
  return {};
}

}  // namespace

Result<MonthlyProfit> read_monthly_profit(db::Sql& sql, std::int64_t org_id, const MonthlyProfitQuery& query) {
  MonthlyProfit out;
  for (std::string m = query.from_month; m <= query.to_month; m = add_months(m, 1)) out.months.push_back(m);
  // A year before the first month too, for the growth over the same month a year earlier.
  const std::string read_from = add_months(query.from_month, -12), end = add_months(query.to_month, 1);
  ReportConverter to(sql, org_id, query.currency);
  auto sums = query.basis == DateBasis::posted ? read_posted(sql, org_id, read_from, end, to, out)
                                               : read_deposited(sql, org_id, read_from, end, to, out);
  if (!sums) return sums.error();
  if (auto ok = read_payouts(sql, org_id, query.from_month, end, to, out); !ok) return ok.error();
  if (auto ok = read_ad_invoices(sql, org_id, query.from_month, end, to, out); !ok) return ok.error();
  auto currency = to.currency();
  if (!currency) return currency.error();
  out.currency = *currency;
  out.unconverted = to.left_out;
  for (const auto& m : out.months)
    if (auto it = out.figures.find(m); it != out.figures.end()) {
      const auto& f = it->second;
      if (f.sums.cents != BucketSums{}.cents || f.received.cents != 0 || f.ad_invoiced.cents != 0) out.has_settlements = true;
    }
  if (auto ok = read_local_fees(sql, org_id, query.from_month, end, out.currency, out); !ok) return ok.error();
  return out;
}

}  // namespace tovrel::settlement
