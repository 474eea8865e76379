-- Days whose figures in a currency must be worked out again before that currency's next read,
-- so a new settlement or a changed rate rewrites only the days it touches. The import adds the
-- days of its lines, a rate change the days the rate serves, for every currency figures are kept in.
CREATE TABLE settlement_figure_dirty (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  target_currency TEXT NOT NULL,
  day TEXT NOT NULL,
  PRIMARY KEY (org_id, target_currency, day)
);

-- The rate of each currency and day (the company's own, else the official) the figures were last
-- worked out with: a rate that differs from it marks the days it serves.
CREATE TABLE settlement_figure_rates (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  currency_code TEXT NOT NULL,
  rate_day TEXT NOT NULL,
  micros BIGINT NOT NULL,
  PRIMARY KEY (org_id, currency_code, rate_day)
);

-- What the listings and product costs were when a currency's figures were built: a change there
-- still builds that currency's figures afresh.
ALTER TABLE settlement_figure_versions ADD COLUMN listings_version TEXT NOT NULL DEFAULT '';
