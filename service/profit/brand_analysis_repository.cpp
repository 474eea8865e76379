#include "profit/brand_analysis_repository.h"

#include <tuple>

#include "date.h"
#include "settlement/day_converter.h"
#include "settlement/listing_costs.h"

namespace tovrel::profit {

namespace {

constexpr std::string_view kReportCurrency = "USD";

}  // namespace

Result<std::map<std::string, BrandFigures>> load_brand_figures(db::Sql& sql, std::int64_t org_id) {
  auto listings = settlement::load_listings(sql, org_id);
  if (!listings) return listings.error();
  settlement::DayConverter converter(sql, org_id, std::string(kReportCurrency));
  // A day sum of lines with no date at all (no posted time, deposit or start) has no rate of its own.
  const Date today = today_local();
  std::map<std::string, BrandFigures> out;
  auto read = sql.each_row(
      [&](const db::Row& r) -> Result<void> {
        const Date day = Date::parse(r.text(0)).value_or(today);
        const std::string currency = r.text(1), marketplace = r.text(3), msku = r.text(4);
        const auto* listing = settlement::find_listing(*listings, r.integer(2), marketplace, msku);
        settlement::BucketSums raw;
        for (std::size_t i = 0; i < settlement::kBucketCount; ++i) raw.cents[i] = r.integer(7 + i);
        auto sums = converter.convert(raw, currency, day);
        if (!sums) return sums.error();
        auto cost = settlement::cost_of_goods(converter, listing, r.integer(6), day);
        if (!cost) return cost.error();
        const std::string brand = listing ? listing->brand : "";
        const std::string sku = listing && !listing->local_sku.empty() ? listing->local_sku : msku;
        return out[brand].add(sku, r.integer(5), {*sums, *cost});
      },
      "SELECT day, currency_code, shop_id, marketplace_code, msku, orders, units, principal_cents, commission_cents, fba_cents,"
      " advertising_cents, refund_cents, other_cents, transfer_cents FROM settlement_day_sums WHERE org_id = ? AND msku <> ''",
      org_id);
  if (!read) return read.error();
  return out;
}

}  // namespace tovrel::profit
