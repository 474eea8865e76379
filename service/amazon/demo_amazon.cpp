// When the stand-in's folder names a store in its file "demo-store" (as service/amazon/demo_stand_in
// does), that store of the demo company starts out connected to the stand-in, so a newcomer sees a
// connected store fetch its reports. Without the stand-in nothing is connected: a demo connection
// could reach nothing.
#include <fstream>

#include "amazon/amazon.h"
#include "auth/crypto.h"
#include "auth/identity_repository.h"
#include "clock.h"
#include "demo/demo_seed.h"
#include "http/body.h"

namespace tovrel::amazon {

Result<void> AmazonService::connect_demo_store() {
  if (settings_.stand_in_dir.empty()) return {};
  std::ifstream named(settings_.stand_in_dir / "demo-store");
  std::string store;
  if (!named || !std::getline(named, store) || http::trim(store).empty()) return {};
  auto org = auth::find_organization(db_, std::string(demo::kDemoCompany));
  if (!org) return org.error();
  if (!*org) return {};
  const std::int64_t org_id = (*org)->id;
  auto shop = db_.query_one(
      "SELECT s.id, (SELECT MIN(u.id) FROM users u WHERE u.org_id = s.org_id) FROM shops s "
      "WHERE s.org_id = ? AND s.platform_type = 'amazon' AND s.shop_name = ?",
      org_id, http::trim(store));
  if (!shop) return shop.error();
  if (!*shop || (*shop)->is_null(1)) return {};
  const std::int64_t shop_id = (*shop)->integer(0), admin_id = (*shop)->integer(1);
  auto markets = db_.query("SELECT marketplace_code FROM shop_marketplaces WHERE org_id = ? AND shop_id = ? ORDER BY id", org_id, shop_id);
  if (!markets) return markets.error();
  std::string marketplaces;
  for (const auto& m : *markets) marketplaces += (marketplaces.empty() ? "" : ",") + m.text(0);
  if (marketplaces.empty()) return {};
  // The stand-in takes any client and token; random ones keep anything that looks like a credential out of the code.
  const auto& key = settings_.credentials_key;
  // Only while the company has no connection at all: one the user removed is not brought back.
  auto any = db_.query_one("SELECT id FROM amazon_connections WHERE org_id = ? LIMIT 1", org_id);
  if (!any) return any.error();
  if (*any) return {};
  auto added = db_.execute(
      "INSERT INTO amazon_connections (org_id, shop_id, region, marketplace_ids, client_id_sealed, client_secret_sealed, "
      "refresh_token_sealed, schedule_on, created_by, created_at) VALUES (?, ?, 'stand-in', ?, ?, ?, ?, 1, ?, ?) ON CONFLICT DO NOTHING",
      org_id, shop_id, marketplaces, auth::seal(key, "amzn1.application-oa2-client.demo"), auth::seal(key, auth::random_hex(24)),
      auth::seal(key, "Atzr|demo-" + auth::random_hex(24)), admin_id, now_ms());
  if (!added) return added.error();
  return {};
}

}  // namespace tovrel::amazon
