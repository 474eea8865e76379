-- The gross-profit formula of an organisation's profit report: the expression subtracted from the
-- SKU settlement income, as the user wrote it (checked when saved and read again on every report,
-- since a custom fee item it names may be renamed later), and the price basis chosen with it.
CREATE TABLE profit_formulas (
  org_id BIGINT NOT NULL PRIMARY KEY REFERENCES organizations (id),
  formula_text TEXT NOT NULL,
  price_type INTEGER NOT NULL DEFAULT 1,       -- 1 selling price (incl. promo), 2 list price, 3 actual paid
  updated_by BIGINT NOT NULL,
  updated_at BIGINT NOT NULL
);
