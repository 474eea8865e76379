-- The settlement reports pick lines by what they are: deferred ones by their transaction type, taxes
-- by their amount type and description. This index finds the first by a seek and lets the second
-- read the index alone instead of every line of the book.
CREATE INDEX amazon_settlement_lines_by_kind
  ON amazon_settlement_lines (org_id, transaction_type, amount_type, amount_description);
