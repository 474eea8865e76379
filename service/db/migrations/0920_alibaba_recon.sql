-- The seller's purchase orders that name a 1688 order, with their payments (negative for money
-- returned), and the 1688 credit bills imported for reconciliation. Bill records keep 1688's own
-- figures; they are matched against the purchase orders when asked, never written into them.
-- Days are "YYYY-MM-DD", times ms since 1970.

CREATE TABLE recon_purchase_orders (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  purchase_no TEXT NOT NULL,
  alibaba_order_id TEXT NOT NULL,
  warehouse_name TEXT NOT NULL DEFAULT '',
  product_name TEXT NOT NULL DEFAULT '',
  sku TEXT NOT NULL DEFAULT '',
  image TEXT NOT NULL DEFAULT '',
  supplier_name TEXT NOT NULL DEFAULT '',
  payment_method TEXT NOT NULL DEFAULT '',
  quantity BIGINT NOT NULL DEFAULT 0,
  received BIGINT,
  order_cents BIGINT NOT NULL,
  paid INTEGER NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL,
  UNIQUE (org_id, purchase_no)
);
CREATE INDEX recon_purchase_orders_by_alibaba ON recon_purchase_orders (org_id, alibaba_order_id);

CREATE TABLE recon_purchase_payments (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  purchase_order_id BIGINT NOT NULL REFERENCES recon_purchase_orders (id),
  fee_type TEXT NOT NULL DEFAULT '',
  paid_on TEXT,
  amount_cents BIGINT NOT NULL,
  operator_name TEXT NOT NULL DEFAULT '',
  remark TEXT NOT NULL DEFAULT ''
);
CREATE INDEX recon_purchase_payments_by_order ON recon_purchase_payments (org_id, purchase_order_id);

CREATE TABLE alibaba_bills (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  post_date TEXT NOT NULL,
  account TEXT NOT NULL,
  amount_cents BIGINT NOT NULL,
  quantity BIGINT NOT NULL,
  pay_date TEXT,
  load_ms BIGINT,
  file_name TEXT NOT NULL DEFAULT '',
  imported_by BIGINT,
  imported_at BIGINT NOT NULL,
  UNIQUE (org_id, account, post_date)
);

-- One record of a bill's four sections; kind "order", "pay", "returnorder" or "returnpay".
CREATE TABLE alibaba_bill_lines (
  id {{id}},
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  bill_id BIGINT NOT NULL REFERENCES alibaba_bills (id),
  kind TEXT NOT NULL,
  line_no BIGINT NOT NULL,
  order_id TEXT NOT NULL DEFAULT '',
  name TEXT NOT NULL DEFAULT '',
  time_ms BIGINT,
  amount_cents BIGINT,
  confirm_cents BIGINT,
  confirm_ms BIGINT,
  pay_type TEXT NOT NULL DEFAULT '',
  method TEXT NOT NULL DEFAULT '',
  return_type TEXT NOT NULL DEFAULT '',
  return_cents BIGINT,
  return_to TEXT NOT NULL DEFAULT '',
  number TEXT NOT NULL DEFAULT ''
);
CREATE INDEX alibaba_bill_lines_by_bill ON alibaba_bill_lines (org_id, bill_id, kind, line_no);
CREATE INDEX alibaba_bill_lines_by_order ON alibaba_bill_lines (org_id, order_id);
