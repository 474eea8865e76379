-- The user's own cost names that the profit report's gross-profit formula may use next to the
-- system labels. A name is trimmed, not blank, at most 10 characters (checked by the service; the
-- byte bound here only stops what no check let through) and unique in its organisation, because a
-- formula names an item by its name. Times are ms since 1970.

CREATE TABLE custom_fee_items (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  name TEXT NOT NULL CHECK (length(name) BETWEEN 1 AND 40),
  created_at BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id, name)
);
CREATE INDEX custom_fee_items_by_created ON custom_fee_items (org_id, created_at);
