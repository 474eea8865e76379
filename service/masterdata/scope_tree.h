#pragma once
// The business-scope tree (platform → store → marketplaces and owners) built from flat rows, as
// the scope picker of every report reads it.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tovrel::masterdata {

struct ShopRow {
  std::int64_t id = 0;
  std::string platform_type, platform_label, name;
};

struct MarketplaceRow {
  std::int64_t shop_id = 0;
  std::string code, name, country_code, currency_code;
};

struct OwnerRow {
  std::int64_t shop_id = 0;
  std::int64_t owner_id = 0;
  std::string name;
};

// Platforms in the order their first store comes in `shops`, stores in that order too. Rows that
// name a store not in `shops` are left out rather than invented.
nlohmann::json build_scope_tree(const std::vector<ShopRow>& shops, const std::vector<MarketplaceRow>& marketplaces,
                                const std::vector<OwnerRow>& owners);

}  // namespace tovrel::masterdata
