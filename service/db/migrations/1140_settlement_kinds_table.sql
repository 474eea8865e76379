-- Each company's kinds of settlement line (transaction type, amount type, description), classified
-- once by the service's rules: the bucket, the profit report's finer parts, the refund flag, the
-- voucher line and the fee source name. Lines point at their kind by these three texts, which the
-- lines' index (org_id, transaction_type, amount_type, amount_description) already leads with, so
-- a read joins the kinds instead of running the rules on every line. The import keeps the kinds of
-- its lines in its own transaction.
CREATE TABLE settlement_line_kinds (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  transaction_type TEXT NOT NULL,
  amount_type TEXT NOT NULL,
  amount_description TEXT NOT NULL,
  bucket TEXT NOT NULL,                        -- principal, commission, fba, advertising, refund, other, transfer
  sale INTEGER NOT NULL,                       -- 1: an order's principal line, what orders and units count
  refunded_unit INTEGER NOT NULL,              -- 1: a refund of an item's price
  store_part TEXT NOT NULL,                    -- the profit report's part for a store's own line, '' none
  sku_part TEXT NOT NULL,                      -- the part a SKU's line moves to out of its bucket, '' none
  posted_as TEXT NOT NULL,                     -- the voucher line it is posted on
  fee_source TEXT NOT NULL,                    -- its name as a fee source
  rules_version BIGINT,                        -- the rules it was classified by; NULL: not yet
  PRIMARY KEY (org_id, transaction_type, amount_type, amount_description)
);

-- The kinds of the books already imported, to be classified by the service when it starts (the
-- rules are code, not SQL). Their sums were made by the rules of this same build, so only the kinds
-- are filled in then; a kind of an older rules version is classified again and its settlements summed again.
INSERT INTO settlement_line_kinds (org_id, transaction_type, amount_type, amount_description, bucket, sale, refunded_unit, store_part,
                                   sku_part, posted_as, fee_source)
SELECT DISTINCT org_id, transaction_type, amount_type, amount_description, 'other', 0, 0, '', '', 'other', ''
FROM amazon_settlement_lines;
