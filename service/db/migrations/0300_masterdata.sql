-- The lists the pickers and the business-scope filter read: stores with their marketplaces and
-- listing owners, fund accounts, warehouses and the auxiliary accounting types and items.
-- Their maintenance pages come later and extend these tables with new migrations.

-- A store (seller account) on a selling platform. platform_type is the platform's id
-- ("amazon", "walmart"); platform_label its display name.
CREATE TABLE shops (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  platform_type TEXT NOT NULL,
  platform_label TEXT NOT NULL DEFAULT '',
  shop_name TEXT NOT NULL,
  status INTEGER NOT NULL DEFAULT 1,           -- 1 enabled, 0 disabled
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, platform_type, shop_name)
);

-- A marketplace a store sells on. marketplace_code is the platform's own id of the marketplace
-- ("ATVPDKIKX0DER" for amazon.com), the same for every store on it.
CREATE TABLE shop_marketplaces (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  shop_id BIGINT NOT NULL REFERENCES shops (id),
  marketplace_code TEXT NOT NULL,
  marketplace_name TEXT NOT NULL,
  country_code TEXT NOT NULL,                  -- two letters, "US", "DE"
  currency_code TEXT NOT NULL,                 -- "USD", "EUR"
  UNIQUE (org_id, shop_id, marketplace_code)
);

-- The people responsible for listings, and the stores they look after.
CREATE TABLE listing_owners (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  owner_name TEXT NOT NULL,
  UNIQUE (org_id, owner_name)
);
CREATE TABLE shop_owners (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  shop_id BIGINT NOT NULL REFERENCES shops (id),
  owner_id BIGINT NOT NULL REFERENCES listing_owners (id),
  PRIMARY KEY (shop_id, owner_id)
);

CREATE TABLE fund_accounts (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  account_name TEXT NOT NULL,
  account_no TEXT NOT NULL DEFAULT '',
  bank_name TEXT NOT NULL DEFAULT '',
  currency_code TEXT NOT NULL,
  balance_cents BIGINT NOT NULL DEFAULT 0,
  status INTEGER NOT NULL DEFAULT 1,
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, account_name)
);

CREATE TABLE warehouses (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  warehouse_code TEXT NOT NULL,
  warehouse_name TEXT NOT NULL,
  warehouse_type TEXT NOT NULL,                -- "self", "fba", "overseas"
  status INTEGER NOT NULL DEFAULT 1,
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, warehouse_code)
);

CREATE TABLE auxiliary_types (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  type_code TEXT NOT NULL,
  type_name TEXT NOT NULL,
  status INTEGER NOT NULL DEFAULT 1,
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, type_code)
);
CREATE TABLE auxiliary_items (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  type_id BIGINT NOT NULL REFERENCES auxiliary_types (id),
  item_code TEXT NOT NULL,
  item_name TEXT NOT NULL,
  status INTEGER NOT NULL DEFAULT 1,
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, type_id, item_code)
);
CREATE INDEX auxiliary_items_by_type ON auxiliary_items (org_id, type_id);
