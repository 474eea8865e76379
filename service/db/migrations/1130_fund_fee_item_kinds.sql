-- What a fee item's outgoing money is: an expense, a transfer between the company's own accounts,
-- a payment to a supplier for goods, or an opening balance. Only expenses are local costs in the
-- monthly profit report. A user's own item is an expense when money leaves and income when it comes
-- in, so it keeps the default; the built-in items are named here and by the setup that makes them.
ALTER TABLE fund_fee_items ADD COLUMN item_kind TEXT NOT NULL DEFAULT 'expense';

UPDATE fund_fee_items SET item_kind = 'income' WHERE is_system = 1 AND item_name IN ('销售回款', '其他收入', '收款');
UPDATE fund_fee_items SET item_kind = 'purchase' WHERE is_system = 1 AND item_name IN ('采购货款', '采购付款');
UPDATE fund_fee_items SET item_kind = 'opening' WHERE is_system = 1 AND item_name = '期初余额';

-- Moving money between one's own accounts is built in: the item exists wherever the journal is set
-- up, and one a company made for it by hand becomes the built-in one.
UPDATE fund_fee_items SET item_kind = 'transfer', is_system = 1, hidden = 0 WHERE item_name = '账户互转';
INSERT INTO fund_fee_items (org_id, item_name, is_system, item_kind, created_at)
SELECT m.org_id, '账户互转', 1, 'transfer', MIN(m.created_at) FROM fund_payment_methods m
WHERE NOT EXISTS (SELECT 1 FROM fund_fee_items i WHERE i.org_id = m.org_id AND i.item_name = '账户互转')
GROUP BY m.org_id;
