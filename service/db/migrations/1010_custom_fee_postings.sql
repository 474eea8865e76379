-- An expense book posting may say which custom fee item it is and what it was spent on: one seller
-- or local SKU, one store, or that SKU in that store. The profit report's formula reads such
-- postings under the item's name, so an item's word stands for money the books hold. cost_day is
-- the day the cost belongs to when it is booked later (March's freight paid in April); without it
-- the posting's own day counts.
ALTER TABLE fund_postings ADD COLUMN custom_fee_item_id BIGINT REFERENCES custom_fee_items (id);
ALTER TABLE fund_postings ADD COLUMN shop_id BIGINT REFERENCES shops (id);
ALTER TABLE fund_postings ADD COLUMN cost_day TEXT;
CREATE INDEX fund_postings_by_custom_fee_item ON fund_postings (org_id, custom_fee_item_id);
