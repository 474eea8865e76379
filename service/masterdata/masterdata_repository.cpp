/*
 * Runs the organisation-scoped reads behind the store scope tree and the warehouse list and turns
 * their rows into JSON. scope_tree fetches shops, marketplaces and owner links in three queries.
 * It copies them into plain row structs and leaves the nesting to build_scope_tree, while
 * warehouses shapes its rows directly.
 */
#include "masterdata/masterdata_repository.h"

#include "masterdata/scope_tree.h"
#include "money.h"

namespace tovrel::masterdata {

using nlohmann::json;

Result<json> MasterdataRepository::scope_tree(std::int64_t org_id) {
  auto shop_rows = sql_.query(
      "SELECT id, platform_type, platform_label, shop_name FROM shops WHERE org_id = ? AND status = 1 ORDER BY id", org_id);
  if (!shop_rows) return shop_rows.error();
  auto market_rows = sql_.query(
      "SELECT shop_id, marketplace_code, marketplace_name, country_code, currency_code FROM shop_marketplaces"
      " WHERE org_id = ? ORDER BY id",
      org_id);
  if (!market_rows) return market_rows.error();
  // The join also matches org_id, so a link can only reach an owner of the same organisation.
  auto owner_rows = sql_.query(
      "SELECT so.shop_id, o.id, o.owner_name FROM shop_owners so JOIN listing_owners o ON o.id = so.owner_id AND o.org_id = so.org_id"
      " WHERE so.org_id = ? ORDER BY so.shop_id, o.id",
      org_id);
  if (!owner_rows) return owner_rows.error();

  std::vector<ShopRow> shops;
  for (const auto& r : *shop_rows) shops.push_back({r.integer(0), r.text(1), r.text(2), r.text(3)});
  std::vector<MarketplaceRow> marketplaces;
  for (const auto& r : *market_rows) marketplaces.push_back({r.integer(0), r.text(1), r.text(2), r.text(3), r.text(4)});
  std::vector<OwnerRow> owners;
  for (const auto& r : *owner_rows) owners.push_back({r.integer(0), r.integer(1), r.text(2)});
  return build_scope_tree(shops, marketplaces, owners);
}

Result<json> MasterdataRepository::warehouses(std::int64_t org_id, const std::string& type) {
  // Both placeholders take the same type as a bound value; when it is empty the first comparison
  // is true and every active warehouse is returned.
  auto rows = sql_.query(
      "SELECT id, warehouse_code, warehouse_name, warehouse_type FROM warehouses"
      " WHERE org_id = ? AND status = 1 AND (CAST(? AS TEXT) = '' OR warehouse_type = ?) ORDER BY id",
      org_id, type, type);
  if (!rows) return rows.error();
  json list = json::array();
  for (const auto& r : *rows) {
    list.push_back({{"id", std::to_string(r.integer(0))}, {"code", r.text(1)}, {"name", r.text(2)}, {"warehouseType", r.text(3)}});
  }
  return list;
}

}  // namespace tovrel::masterdata
