#pragma once
// The small book the figures' step-by-step tests import their random settlements into: a company
// with one US store selling listings A-US and B-US of products A (12.34 CNY) and B (0.99 EUR).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "auth/identity_repository.h"
#include "db/migrate.h"
#include "tests/unit/temp_db.h"

namespace tovrel::settlement {

inline void open_us_store_book(testing::TempDb& t, const std::string& company, std::int64_t& org) {
  ASSERT_TRUE(t.open());
  ASSERT_TRUE(db::migrate(t.db(), db::all_migrations(), 1));
  org = *auth::create_organization(t.db(), company, 1);
  const std::int64_t shop =
      (**t.db().query_one("INSERT INTO shops (org_id, platform_type, shop_name, created_at) VALUES (?, 'amazon', 'Home', 0) RETURNING id", org))
          .integer(0);
  ASSERT_TRUE(t.db().execute("INSERT INTO shop_marketplaces (org_id, shop_id, marketplace_code, marketplace_name, country_code,"
                             " currency_code) VALUES (?, ?, 'ATVPDKIKX0DER', 'Amazon.com', 'US', 'USD')",
                             org, shop));
  for (auto [sku, local] : {std::pair{"A-US", "A"}, std::pair{"B-US", "B"}})
    ASSERT_TRUE(t.db().execute("INSERT INTO listings (org_id, shop_id, marketplace_code, platform_sku, local_sku, created_at)"
                               " VALUES (?, ?, 'ATVPDKIKX0DER', ?, ?, 0)",
                               org, shop, sku, local));
  ASSERT_TRUE(t.db().execute("INSERT INTO products (org_id, sku, product_name, unit_cost_cents, currency_code, created_at)"
                             " VALUES (?, 'A', 'a', 1234, 'CNY', 0), (?, 'B', 'b', 99, 'EUR', 0)",
                             org, org));
}

}  // namespace tovrel::settlement
