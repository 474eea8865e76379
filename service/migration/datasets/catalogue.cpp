/*
 * Holds the catalogue of every data set and looks one up by its id. datasets() builds each data
 * set once into a function-local static vector, in the order the page lists them. dataset_defs()
 * copies their definitions once into a second static. find_dataset and find_store search these
 * vectors linearly and return pointers into them, or null for an unknown id. ms_of also turns a
 * normalised time field into milliseconds, read in UTC.
 */
#include <algorithm>

#include "migration/datasets/datasets.h"
#include "migration/datasets/dataset_support.h"
#include "migration/source_time.h"

namespace tovrel::migration {

// Built on first call. C++ runs function-local static initialisation once, even across threads,
// and the vector lives until the program exits.
const std::vector<Dataset>& datasets() {
  static const std::vector<Dataset> all = {products_dataset(),         listings_dataset(),     stores_dataset(),
                                           warehouses_dataset(),       suppliers_dataset(),    opening_balances_dataset(),
                                           vouchers_dataset(),         fund_postings_dataset(), payment_requests_dataset(),
                                           exchange_rates_dataset(),
                                           amazon_settlement_dataset(),
                                           purchase_orders_dataset(),  amazon_coupons_dataset(),
                                           amazon_promotions_dataset(),
                                           opening_stock_dataset(),    stock_batches_dataset(),  stock_shipments_dataset(),
                                           stock_movements_dataset(),  fba_inventory_dataset(),
                                           fba_inventory_ledger_dataset()};
  return all;
}

const std::vector<DatasetDef>& dataset_defs() {
  // The immediately invoked lambda copies each definition from datasets() once, keeping the same
  // order.
  static const std::vector<DatasetDef> defs = [] {
    std::vector<DatasetDef> out;
    for (const auto& d : datasets()) out.push_back(d.def);
    return out;
  }();
  return defs;
}

// Returns the first definition whose id matches exactly, or nullptr when none does.
const DatasetDef* find_dataset(std::string_view id) {
  const auto& defs = dataset_defs();
  auto it = std::find_if(defs.begin(), defs.end(), [&](const DatasetDef& d) { return d.id == id; });
  return it == defs.end() ? nullptr : &*it;
}

// Returns the store of the matching data set; the pointer stays valid for the program's life
// because it points into the static vector.
const DatasetStore* find_store(std::string_view id) {
  const auto& all = datasets();
  auto it = std::find_if(all.begin(), all.end(), [&](const Dataset& d) { return d.def.id == id; });
  return it == all.end() ? nullptr : &it->store;
}

// Returns nullopt when the key is absent or its text does not parse as a time. get<std::string>
// throws if the value is not a JSON string.
std::optional<std::int64_t> ms_of(const nlohmann::json& data, const char* key) {
  auto it = data.find(key);
  if (it == data.end()) return std::nullopt;
  // The UTC zone is loaded once, on first use, and shared by later calls.
  static const auto utc = SourceZone::load("UTC");
  auto ms = parse_source_time(it->get<std::string>(), *utc);
  return ms ? std::optional<std::int64_t>(*ms) : std::nullopt;
}

}  // namespace tovrel::migration
