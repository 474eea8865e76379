#include "profit/fee_source_repository.h"

#include <map>
#include <tuple>

#include "date.h"
#include "settlement/day_converter.h"

namespace tovrel::profit {

namespace {

using settlement::Bucket;

constexpr std::string_view kReportCurrency = "USD";

Result<void> add_to(Money& sum, Money more) {
  auto next = checked_add(sum, more);
  if (!next) return next.error();
  sum = *next;
  return {};
}

}  // namespace

Result<FeeSourceReport> load_fee_sources(db::Sql& sql, std::int64_t org_id) {
  using Kind = std::tuple<std::string, std::string, std::string>;  // transaction type, amount type, description
  struct Source {
    Money total;
    std::int64_t lines = 0;
  };
  settlement::DayConverter converter(sql, org_id, std::string(kReportCurrency));
  std::map<Kind, Source> kinds;
  FeeSourceReport out;
  // Grouped in the database so a million lines come back as a row per day, currency and kind. A line
  // without a posted time is converted at its settlement's deposit (else start, else import) day, as
  // the day sums place it.
  const std::string day = "COALESCE(l.posted_at, s.deposit_at, s.start_at, s.created_at) / 86400000";
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        const Kind kind{r.text(2), r.text(3), r.text(4)};
        const Bucket bucket = settlement::classify({std::get<0>(kind), std::get<1>(kind), std::get<2>(kind)});
        if (bucket == Bucket::transfer) return {};
        auto usd = converter.convert(Money{r.integer(5)}, r.text(1), date_at_days(r.integer(0)));
        if (!usd) return usd.error();
        if (bucket == Bucket::principal) return add_to(out.income, *usd);
        auto& source = kinds[kind];
        source.lines += r.integer(6);
        return add_to(source.total, *usd);
      },
      "SELECT " + day +
          ", s.currency_code, l.transaction_type, l.amount_type, l.amount_description, SUM(l.amount_cents), COUNT(*)"
          " FROM amazon_settlement_lines l JOIN amazon_settlements s ON s.id = l.settlement_ref AND s.org_id = l.org_id"
          " WHERE l.org_id = ? GROUP BY " +
          day + ", s.currency_code, l.transaction_type, l.amount_type, l.amount_description",
      org_id);
  if (!read) return read.error();

  for (const auto& [kind, source] : kinds) {
    const auto& [type, amount_type, description] = kind;
    out.sources.push_back({fee_source_name({type, amount_type, description}), source.lines, source.total});
    if (auto ok = add_to(out.fees, source.total); !ok) return ok.error();
    out.fee_lines += source.lines;
  }
  sort_fee_sources(out.sources);
  return out;
}

}  // namespace tovrel::profit
