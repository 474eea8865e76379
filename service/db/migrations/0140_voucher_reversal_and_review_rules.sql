-- A reversal names the posted voucher it cancels: the original then shows who reversed it, and a
-- second reversal of the same voucher (two users pressing at once) is refused by the unique index.
ALTER TABLE vouchers ADD COLUMN reversal_of BIGINT REFERENCES vouchers (id);
CREATE UNIQUE INDEX vouchers_one_reversal ON vouchers (org_id, reversal_of);

-- Voucher rules an organisation chooses; a missing row means every rule is off.
CREATE TABLE voucher_settings (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  separate_preparer_reviewer INTEGER NOT NULL DEFAULT 0,   -- 1: the preparer may not review
  updated_at BIGINT NOT NULL,
  UNIQUE (org_id)
);
