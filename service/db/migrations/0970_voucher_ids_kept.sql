-- A voucher id names one voucher for good. A settlement keeps the id of the voucher it was posted
-- as; were the id handed to a later voucher, the settlement would open that unrelated voucher and
-- refuse a new posting in its name. SQLite gives a new row the highest id + 1, so deleting the
-- newest voucher freed its id: the highest id ever given is kept here and a new voucher takes the
-- next one. The table is in both stores, so a copy between them finds it; only SQLite fills it,
-- since PostgreSQL's identity never goes back.
CREATE TABLE voucher_id_high_water (
  only_row INTEGER PRIMARY KEY CHECK (only_row = 1),
  last_id BIGINT NOT NULL
);
-- Links left by vouchers deleted before this release.
UPDATE amazon_settlements SET voucher_id = NULL
  WHERE voucher_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM vouchers v WHERE v.id = amazon_settlements.voucher_id);
-- @sqlite
INSERT INTO voucher_id_high_water (only_row, last_id) SELECT 1, COALESCE(MAX(id), 0) FROM vouchers;
CREATE TRIGGER voucher_id_high_water_insert AFTER INSERT ON vouchers BEGIN
  UPDATE voucher_id_high_water SET last_id = new.id WHERE only_row = 1 AND last_id < new.id;
END;
-- A deleted voucher no longer holds its settlement, which may be posted again.
CREATE TRIGGER amazon_settlements_voucher_deleted AFTER DELETE ON vouchers BEGIN
  UPDATE amazon_settlements SET voucher_id = NULL WHERE org_id = old.org_id AND voucher_id = old.id;
END;
-- @postgres
-- Checked at commit, so a copy that brings settlements before their vouchers still lands.
ALTER TABLE amazon_settlements ADD CONSTRAINT amazon_settlements_voucher_fk FOREIGN KEY (voucher_id)
  REFERENCES vouchers (id) ON DELETE SET NULL DEFERRABLE INITIALLY DEFERRED;
