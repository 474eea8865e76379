#include "profit/fee_source_repository.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <tuple>
#include <unordered_map>

#include "date.h"
#include "settlement/day_converter.h"
#include "settlement/day_figures.h"
#include "settlement/line_kinds.h"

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

// The kinds summed per day and currency, kept per organisation until its settlements change (an
// import adds one or replaces one with a new id, a deletion lowers the count), so a second call
// reads nothing but the version.
struct KindDay {
  std::string day;  // "0000-00-00" for lines with no posted time, deposit or start
  std::string currency, type, amount_type, description;
  std::int64_t cents = 0, lines = 0;
  Bucket bucket = Bucket::other;  // as the kind was classified when its first line was kept
  std::string fee_source;         // the kind's name as a fee source
};
struct LineSums {
  std::string version;
  std::shared_ptr<const std::vector<KindDay>> rows;
};
std::mutex cache_mutex;
std::unordered_map<std::int64_t, LineSums> cache;

Result<std::string> settlements_version(db::Sql& sql, std::int64_t org_id) {
  auto row = sql.query_one("SELECT COUNT(*), COALESCE(MAX(id), 0) FROM amazon_settlements WHERE org_id = ?", org_id);
  if (!row) return row.error();
  return std::to_string((*row)->integer(0)) + "." + std::to_string((*row)->integer(1));
}

Result<std::shared_ptr<const std::vector<KindDay>>> line_sums(db::Sql& sql, std::int64_t org_id) {
  auto version = settlements_version(sql, org_id);
  if (!version) return version.error();
  {
    std::lock_guard lock(cache_mutex);
    if (auto it = cache.find(org_id); it != cache.end() && it->second.version == *version) return it->second.rows;
  }
  auto rows = std::make_shared<std::vector<KindDay>>();
  // The kinds' day sums kept at import (a line without a posted time on its settlement's deposit,
  // else start, day, as the day sums place it; "0000-00-00" when it has none), never the lines.
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        rows->push_back({r.text(0), r.text(1), r.text(2), r.text(3), r.text(4), r.integer(5), r.integer(6),
                         settlement::kept_bucket(r.text(7)), r.text(8)});
        return {};
      },
      "SELECT s.day, s.currency_code, s.transaction_type, s.amount_type, s.amount_description, SUM(s.amount_cents), SUM(s.line_count),"
      " k.bucket, k.fee_source FROM settlement_kind_sums s JOIN settlement_line_kinds k ON k.org_id = s.org_id"
      " AND k.transaction_type = s.transaction_type AND k.amount_type = s.amount_type AND k.amount_description = s.amount_description"
      " WHERE s.org_id = ? GROUP BY s.day, s.currency_code, s.transaction_type, s.amount_type, s.amount_description, k.bucket, k.fee_source",
      org_id);
  if (!read) return read.error();
  std::shared_ptr<const std::vector<KindDay>> kept = std::move(rows);
  std::lock_guard lock(cache_mutex);
  cache[org_id] = {*version, kept};
  return kept;
}

}  // namespace

Result<FeeSourceReport> load_fee_sources(db::Db& db, std::int64_t org_id) {
  using Kind = std::tuple<std::string, std::string, std::string>;  // transaction type, amount type, description
  struct Source {
    std::string name;
    Money total;
    std::int64_t lines = 0;
    Bucket bucket = Bucket::other;
  };
  const std::string currency(kReportCurrency);
  if (auto ok = settlement::ensure_day_figures(db, org_id, currency); !ok) return ok.error();
  // The buckets as every page has them (the month sums of the figures); the sources of a bucket are
  // brought to its figure below.
  settlement::BucketSums figures;
  FeeSourceReport out;
  auto stored = db.query_one(
      "SELECT COALESCE(SUM(principal_cents), 0), COALESCE(SUM(commission_cents), 0), COALESCE(SUM(fba_cents), 0),"
      " COALESCE(SUM(advertising_cents), 0), COALESCE(SUM(refund_cents), 0), COALESCE(SUM(other_cents), 0),"
      " COALESCE(SUM(transfer_cents), 0) FROM settlement_month_figures WHERE org_id = ? AND target_currency = ?",
      org_id, currency);
  if (!stored) return stored.error();
  for (std::size_t b = 0; b < settlement::kBucketCount; ++b) figures.cents[b] = (*stored)->integer(b);
  if (auto ok = settlement::note_unconverted(db, org_id, currency, "", "", out.unconverted); !ok) return ok.error();

  auto rows = line_sums(db, org_id);
  if (!rows) return rows.error();
  settlement::DayConverter converter(db, org_id, currency);
  std::map<Kind, Source> kinds;
  settlement::BucketSums converted;
  for (const auto& r : **rows) {
    const Kind kind{r.type, r.amount_type, r.description};
    const Bucket bucket = r.bucket;
    if (bucket == Bucket::transfer) continue;
    // A line with no day at all is what the figures keep on no day: left out like money without a rate.
    const auto day = Date::parse(r.day);
    if (!day) {
      out.unconverted.note(r.currency, "0000-00-00");
      continue;
    }
    auto usd = converter.convert_or_note(Money{r.cents}, r.currency, *day, out.unconverted);
    if (!usd) return usd.error();
    if (!*usd) continue;
    if (auto ok = converted.add(bucket, (*usd)->cents); !ok) return ok.error();
    if (bucket == Bucket::principal) {
      if (auto ok = add_to(out.income, **usd); !ok) return ok.error();
      continue;
    }
    auto& source = kinds[kind];
    source.bucket = bucket;
    source.name = r.fee_source;
    source.lines += r.lines;
    if (auto ok = add_to(source.total, **usd); !ok) return ok.error();
  }
  // Each kind's day amounts are converted on their own and the figures' per SKU and day: the cents
  // that rounding leaves between them go to the bucket's largest source, so the report's fees are
  // the fees every other page shows.
  if (auto ok = add_to(out.income, Money{figures[Bucket::principal] - converted[Bucket::principal]}); !ok) return ok.error();
  for (std::size_t b = 0; b < settlement::kBucketCount; ++b) {
    const auto bucket = static_cast<Bucket>(b);
    if (bucket == Bucket::principal || bucket == Bucket::transfer) continue;
    Source* largest = nullptr;
    for (auto& [kind, source] : kinds)
      if (source.bucket == bucket && (!largest || std::llabs(source.total.cents) > std::llabs(largest->total.cents))) largest = &source;
    if (largest)
      if (auto ok = add_to(largest->total, Money{figures.cents[b] - converted.cents[b]}); !ok) return ok.error();
  }

  for (const auto& [kind, source] : kinds) {
    out.sources.push_back({source.name, source.lines, source.total});
    if (auto ok = add_to(out.fees, source.total); !ok) return ok.error();
    out.fee_lines += source.lines;
  }
  sort_fee_sources(out.sources);
  return out;
}

}  // namespace tovrel::profit
