-- A store's link to its Amazon seller account. The refresh token and the app's client secret are
-- kept sealed with the service's credentials key (never in the clear); the client id is sealed too,
-- since together with a leaked secret it is all that is needed to act for the seller.
CREATE TABLE amazon_connections (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  shop_id BIGINT NOT NULL,
  region TEXT NOT NULL,                         -- na, eu, fe, or stand-in
  marketplace_ids TEXT NOT NULL,                -- comma-separated
  client_id_sealed TEXT NOT NULL DEFAULT '',
  client_secret_sealed TEXT NOT NULL DEFAULT '',
  refresh_token_sealed TEXT NOT NULL DEFAULT '',
  schedule_on INTEGER NOT NULL DEFAULT 1,
  needs_reauth INTEGER NOT NULL DEFAULT 0,
  last_fetch_at BIGINT,
  last_error TEXT NOT NULL DEFAULT '',
  next_fetch_at BIGINT NOT NULL DEFAULT 0,      -- the schedule's claim: taken by a conditional update
  created_by BIGINT NOT NULL,
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, shop_id)
);

-- Every report a connection took from Amazon, so a settlement is fetched and imported once. A row
-- is claimed before the download starts; a failed download removes its claim so it is tried again.
CREATE TABLE amazon_fetched_reports (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  connection_id BIGINT NOT NULL REFERENCES amazon_connections (id),
  report_id TEXT NOT NULL,
  report_type TEXT NOT NULL,
  settlement_id TEXT NOT NULL DEFAULT '',
  batch_id TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL,                         -- fetching, imported, skipped, review
  fetched_at BIGINT NOT NULL,
  UNIQUE (org_id, connection_id, report_id)
);
CREATE INDEX amazon_fetched_reports_by_settlement ON amazon_fetched_reports (org_id, settlement_id);
