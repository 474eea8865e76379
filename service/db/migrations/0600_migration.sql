-- Data migration: files from other systems arrive as batches. A preview classifies every row and
-- stores the batch; a commit inserts its valid rows into the business tables and remembers, per
-- source record, which row it became, so the same export imported again is skipped, never doubled.

-- One uploaded file with its inputs and the outcome of its preview and commit. preview_token_hash
-- is the SHA-256 of the single-use token a commit must present; it is cleared when spent.
CREATE TABLE migration_batches (
  id TEXT PRIMARY KEY,                         -- random, unguessable ("mb" + hex)
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  user_id BIGINT NOT NULL,
  dataset TEXT NOT NULL,
  source TEXT NOT NULL,
  source_account TEXT NOT NULL,
  timezone TEXT NOT NULL,
  file_name TEXT NOT NULL,
  mapping_json TEXT NOT NULL,
  status TEXT NOT NULL,                        -- ready, invalid, committed
  preview_token_hash TEXT,
  total_rows BIGINT NOT NULL DEFAULT 0,
  valid_rows BIGINT NOT NULL DEFAULT 0,
  invalid_rows BIGINT NOT NULL DEFAULT 0,
  duplicate_rows BIGINT NOT NULL DEFAULT 0,
  conflict_rows BIGINT NOT NULL DEFAULT 0,
  inserted_rows BIGINT NOT NULL DEFAULT 0,
  original_file {{blob}} NOT NULL,
  created_at BIGINT NOT NULL,
  committed_at BIGINT
);
CREATE INDEX migration_batches_by_org ON migration_batches (org_id, created_at);

-- Each row of a batch as the preview read it: data_json holds the normalised field values (a
-- blank value is absent, never 0), errors_json the reasons it cannot be imported.
CREATE TABLE migration_batch_rows (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  batch_id TEXT NOT NULL REFERENCES migration_batches (id),
  row_number BIGINT NOT NULL,                  -- the row in the file, the header being row 1
  status TEXT NOT NULL,                        -- valid, invalid, duplicate, conflict, inserted
  source_key TEXT NOT NULL,
  content_hash TEXT NOT NULL,
  data_json TEXT NOT NULL,
  errors_json TEXT NOT NULL,
  target_id BIGINT,
  PRIMARY KEY (batch_id, row_number)
);

-- Which business row each imported source record became. The key is the source's own stable id
-- of the record within (organisation, data set, source system, source account).
CREATE TABLE migration_source_records (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  dataset TEXT NOT NULL,
  source TEXT NOT NULL,
  source_account TEXT NOT NULL,
  source_key TEXT NOT NULL,
  content_hash TEXT NOT NULL,
  target_id BIGINT NOT NULL,
  batch_id TEXT NOT NULL REFERENCES migration_batches (id),
  PRIMARY KEY (org_id, dataset, source, source_account, source_key)
);

-- Products by local SKU. unit_cost_cents is NULL when the source left it blank.
CREATE TABLE products (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  sku TEXT NOT NULL,
  product_name TEXT NOT NULL,
  category TEXT NOT NULL DEFAULT '',
  brand TEXT NOT NULL DEFAULT '',
  unit_cost_cents BIGINT,
  currency_code TEXT,
  status INTEGER NOT NULL DEFAULT 1,
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, sku)
);

-- A platform listing: the platform SKU a store sells on a marketplace and the local SKU it is.
CREATE TABLE listings (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  shop_id BIGINT NOT NULL REFERENCES shops (id),
  marketplace_code TEXT NOT NULL,
  platform_sku TEXT NOT NULL,
  local_sku TEXT NOT NULL,
  asin TEXT NOT NULL DEFAULT '',
  parent_asin TEXT NOT NULL DEFAULT '',
  category TEXT NOT NULL DEFAULT '',
  brand TEXT NOT NULL DEFAULT '',
  owner_name TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, shop_id, marketplace_code, platform_sku)
);

-- Amazon settlements as the V2 flat-file settlement report states them: one row per settlement
-- (its period, deposit and total) and its amount lines. seller_account is the source account the
-- report was imported under; linking it to a store is the settlement area's step. Times are
-- milliseconds since 1970 (UTC); amounts integer minor units of currency_code.
CREATE TABLE amazon_settlements (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  seller_account TEXT NOT NULL,
  settlement_id TEXT NOT NULL,
  start_at BIGINT,
  end_at BIGINT,
  deposit_at BIGINT,
  total_cents BIGINT NOT NULL,
  currency_code TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, settlement_id)
);

-- One amount of a settlement: what happened (transaction_type, amount_type, amount_description),
-- to which order and SKU, when (posted_at; posted_date keeps the report's own text), and how much.
CREATE TABLE amazon_settlement_lines (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  settlement_ref BIGINT NOT NULL REFERENCES amazon_settlements (id),
  line_no BIGINT NOT NULL,                     -- order within the settlement, from 1
  transaction_type TEXT NOT NULL DEFAULT '',
  order_id TEXT NOT NULL DEFAULT '',
  merchant_order_id TEXT NOT NULL DEFAULT '',
  adjustment_id TEXT NOT NULL DEFAULT '',
  shipment_id TEXT NOT NULL DEFAULT '',
  marketplace_name TEXT NOT NULL DEFAULT '',
  amount_type TEXT NOT NULL DEFAULT '',
  amount_description TEXT NOT NULL DEFAULT '',
  amount_cents BIGINT NOT NULL,
  fulfillment_id TEXT NOT NULL DEFAULT '',
  posted_at BIGINT,
  posted_date TEXT NOT NULL DEFAULT '',
  order_item_code TEXT NOT NULL DEFAULT '',
  merchant_order_item_id TEXT NOT NULL DEFAULT '',
  merchant_adjustment_item_id TEXT NOT NULL DEFAULT '',
  sku TEXT NOT NULL DEFAULT '',
  quantity_purchased BIGINT,
  promotion_id TEXT NOT NULL DEFAULT '',
  UNIQUE (settlement_ref, line_no)
);
CREATE INDEX amazon_settlement_lines_by_org ON amazon_settlement_lines (org_id, settlement_ref);
