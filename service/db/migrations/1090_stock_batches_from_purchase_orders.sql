-- A received purchase order becomes one batch: the order's id names the batch it gave, so saving
-- the order again (another payment row, a later received count, two clients at once) keeps that one
-- batch instead of adding another. Batches entered or imported by hand carry no order id.
ALTER TABLE stock_batches ADD COLUMN purchase_order_id BIGINT;
CREATE UNIQUE INDEX stock_batches_by_purchase_order ON stock_batches (org_id, purchase_order_id);
