-- Money documents reach the books: each fund account (and payment-platform account) is linked to
-- the bank or platform subject that holds the same money, each fee item may name the subject its
-- other side goes to, and every document keeps the voucher drafted from it, so undoing the
-- document can take the voucher back and the month-end check can name what is not yet booked.
CREATE TABLE fund_account_subjects (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  account_kind TEXT NOT NULL,                  -- "fund" (fund_accounts) or "platform" (payment_platform_accounts)
  account_id BIGINT NOT NULL,
  subject_id BIGINT NOT NULL REFERENCES accounting_subjects (id),
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (org_id, account_kind, account_id)
);

CREATE TABLE fund_item_subjects (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  fee_item_id BIGINT NOT NULL REFERENCES fund_fee_items (id),
  subject_id BIGINT NOT NULL REFERENCES accounting_subjects (id),
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (org_id, fee_item_id)
);

CREATE TABLE fund_document_vouchers (
  org_id BIGINT NOT NULL REFERENCES organizations (id),
  doc_kind TEXT NOT NULL,                      -- "payment", "receipt", "journal", "platform"
  doc_ref TEXT NOT NULL,                       -- the document's number; a journal entry's or platform record's id
  voucher_id BIGINT NOT NULL,                  -- no key: a voucher deleted by hand just leaves the document unbooked
  PRIMARY KEY (org_id, doc_kind, doc_ref)
);
CREATE INDEX fund_document_vouchers_by_voucher ON fund_document_vouchers (org_id, voucher_id);
