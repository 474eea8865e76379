-- A shipment's lines are read by their shipment (its freight is shared over their units): without
-- this each line scanned every line of the company, minutes on a large book.
CREATE INDEX stock_shipment_lines_by_shipment ON stock_shipment_lines (shipment_id);
