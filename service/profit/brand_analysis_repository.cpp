#include "profit/brand_analysis_repository.h"

#include <tuple>
#include <vector>

#include "profit/profit_report_rules.h"
#include "settlement/day_figures.h"
#include "settlement/listing_costs.h"

namespace tovrel::profit {

namespace {

constexpr std::string_view kReportCurrency = "USD";

}  // namespace

Result<BrandAnalysis> load_brand_figures(db::Db& db, std::int64_t org_id) {
  const std::string currency(kReportCurrency);
  if (auto ok = settlement::ensure_day_figures(db, org_id, currency); !ok) return ok.error();
  auto listings = settlement::load_listings(db, org_id);
  if (!listings) return listings.error();

  BrandAnalysis out;
  using Place = std::pair<std::int64_t, std::string>;  // store, marketplace
  struct Sku {
    std::string brand, sku;
    settlement::SettlementFigures figures;
    std::int64_t orders = 0;
  };
  std::map<Place, std::map<std::string, Sku>> skus;               // by seller SKU
  std::map<Place, settlement::SettlementFigures> store_lines;     // the store's own lines
  // The month sums of the day figures: the same cents, a row per month instead of per day.
  auto read = db.each_row(
      [&](const db::Row& r) -> Result<void> {
        settlement::DayFigure f{"", "", r.integer(0), r.text(1), r.text(2), {}, ""};
        f.figures.orders = r.integer(3);
        f.figures.units = r.integer(4);
        for (std::size_t i = 0; i < settlement::kBucketCount; ++i) f.figures.sums.cents[i] = r.integer(5 + i);
        f.figures.cost_of_goods = Money{r.integer(12)};
        const Place place{f.shop_id, f.marketplace};
        if (f.msku.empty()) return store_lines[place].add(f.figures);
        auto [it, fresh] = skus[place].try_emplace(f.msku);
        if (fresh) {
          const auto* listing = settlement::find_listing(*listings, f.shop_id, f.marketplace, f.msku);
          it->second.brand = listing ? listing->brand : "";
          it->second.sku = listing && !listing->local_sku.empty() ? listing->local_sku : f.msku;
        }
        it->second.orders += f.figures.orders;
        return it->second.figures.add(f.figures);
      },
      "SELECT shop_id, marketplace_code, msku, orders, units, principal_cents, commission_cents, fba_cents, advertising_cents,"
      " refund_cents, other_cents, transfer_cents, cost_cents FROM settlement_month_figures WHERE org_id = ? AND target_currency = ?",
      org_id, currency);
  if (!read) return read.error();
  if (auto ok = settlement::note_unconverted(db, org_id, currency, "", "", out.unconverted); !ok) return ok.error();

  // A store's own lines (storage, subscriptions, advertising without a SKU) are shared over its
  // SKUs on the marketplace by their sales, as the profit report shares them; a store that sold
  // nothing keeps them under no brand.
  for (auto& [place, lines] : store_lines) {
    auto& of_store = skus[place];
    if (of_store.empty()) {
      if (auto ok = out.brands[""].add_shared(lines); !ok) return ok.error();
      continue;
    }
    std::vector<std::int64_t> weights;
    for (const auto& [msku, sku] : of_store) weights.push_back(sku.figures.sales().cents);
    for (std::size_t b = 0; b < settlement::kBucketCount; ++b) {
      const auto shares = allocate(lines.sums.cents[b], weights);
      std::size_t i = 0;
      for (auto& [msku, sku] : of_store) sku.figures.sums.cents[b] += shares[i++];
    }
  }
  for (const auto& [place, of_store] : skus)
    for (const auto& [msku, sku] : of_store)
      if (auto ok = out.brands[sku.brand].add(sku.sku, sku.orders, sku.figures); !ok) return ok.error();
  return out;
}

}  // namespace tovrel::profit
