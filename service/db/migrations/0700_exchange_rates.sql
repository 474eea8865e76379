-- Exchange rates: how many yuan (CNY) one unit of a currency is worth on a day, in millionths
-- (7.1 is stored as 7100000), never as a binary float. The official rate arrives through the data
-- import; the company's own rate for the same day sits beside it and wins over it. A row exists
-- while it holds at least one of the two.
CREATE TABLE exchange_rates (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  currency_code TEXT NOT NULL,                 -- "USD", "EUR" … never "CNY"
  rate_day TEXT NOT NULL,                      -- "YYYY-MM-DD"
  official_micros BIGINT CHECK (official_micros > 0),
  official_at BIGINT,
  own_micros BIGINT CHECK (own_micros > 0),
  own_at BIGINT,
  own_by BIGINT REFERENCES users (id),
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, currency_code, rate_day)
);
-- The unique key also serves "the latest day on or before D" per currency.
