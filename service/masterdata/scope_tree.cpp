/*
 * Nests flat shop, marketplace and owner rows into a JSON array of platform, shop, then
 * marketplaces and owners. Shop nodes are built first in a map keyed by shop id, and child rows
 * are appended to the node of their shop. A second pass over the shops then copies each node under
 * its platform, in the order platforms are first seen.
 */
#include "masterdata/scope_tree.h"

#include <map>

namespace tovrel::masterdata {

nlohmann::json build_scope_tree(const std::vector<ShopRow>& shops, const std::vector<MarketplaceRow>& marketplaces,
                                const std::vector<OwnerRow>& owners) {
  using nlohmann::json;
  std::map<std::int64_t, json> shop_nodes;
  for (const auto& shop : shops) {
    shop_nodes[shop.id] = {{"id", std::to_string(shop.id)}, {"name", shop.name}, {"marketplaces", json::array()}, {"owners", json::array()}};
  }
  for (const auto& m : marketplaces) {
    auto node = shop_nodes.find(m.shop_id);
    if (node == shop_nodes.end()) continue;
    node->second["marketplaces"].push_back(
        {{"id", m.code}, {"name", m.name}, {"countryCode", m.country_code}, {"currencyCode", m.currency_code}});
  }
  for (const auto& o : owners) {
    auto node = shop_nodes.find(o.shop_id);
    if (node == shop_nodes.end()) continue;
    node->second["owners"].push_back({{"id", std::to_string(o.owner_id)}, {"name", o.name}});
  }

  json tree = json::array();
  std::map<std::string, std::size_t> platform_at;
  for (const auto& shop : shops) {
    // try_emplace stores the platform's index in tree only the first time it appears: shops
    // amazon, walmart, amazon give amazon index 0 and walmart index 1, and the third shop joins
    // index 0.
    auto [at, fresh] = platform_at.try_emplace(shop.platform_type, tree.size());
    if (fresh) {
      json platform = {{"platformType", shop.platform_type}, {"shops", json::array()}};
      if (!shop.platform_label.empty()) platform["label"] = shop.platform_label;
      tree.push_back(std::move(platform));
    }
    tree[at->second]["shops"].push_back(shop_nodes[shop.id]);
  }
  return tree;
}

}  // namespace tovrel::masterdata
