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
  auto read = settlement::each_day_figure(db, org_id, currency, "", "", [&](const settlement::DayFigure& f) -> Result<void> {
    if (!f.missing_currency.empty()) out.unconverted.note(f.missing_currency, f.day);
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
  });
  if (!read) return read.error();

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
