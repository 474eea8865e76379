-- Finding vouchers whose entry summaries contain a text. A LIKE '%…%' reads every entry of the
-- organisation; a trigram index finds the vouchers holding the text's three-character pieces
-- instead. Texts shorter than three characters have no piece and are still found by the scan.
-- @sqlite
-- One document per voucher (rowid = voucher id): its entries' summaries joined by a line break,
-- with ASCII letters lowered by lower() (which folds ASCII only, like LIKE) and no further folding
-- by the tokenizer. A needle without a line break is then in a document exactly when one of the
-- voucher's summaries contains it in LIKE's sense, so the index answers alone. The triggers keep
-- the document in step within the transaction that changed the entries.
CREATE VIRTUAL TABLE voucher_summary_search USING fts5(summaries, tokenize = 'trigram case_sensitive 1');
INSERT INTO voucher_summary_search (rowid, summaries)
  SELECT voucher_id, group_concat(lower(summary), char(10)) FROM voucher_entries GROUP BY voucher_id;
CREATE TRIGGER voucher_summary_search_insert AFTER INSERT ON voucher_entries BEGIN
  DELETE FROM voucher_summary_search WHERE rowid = new.voucher_id;
  INSERT INTO voucher_summary_search (rowid, summaries)
    SELECT new.voucher_id, group_concat(lower(summary), char(10)) FROM voucher_entries
    WHERE org_id = new.org_id AND voucher_id = new.voucher_id HAVING COUNT(*) > 0;
END;
CREATE TRIGGER voucher_summary_search_delete AFTER DELETE ON voucher_entries BEGIN
  DELETE FROM voucher_summary_search WHERE rowid = old.voucher_id;
  INSERT INTO voucher_summary_search (rowid, summaries)
    SELECT old.voucher_id, group_concat(lower(summary), char(10)) FROM voucher_entries
    WHERE org_id = old.org_id AND voucher_id = old.voucher_id HAVING COUNT(*) > 0;
END;
CREATE TRIGGER voucher_summary_search_update AFTER UPDATE OF summary, voucher_id ON voucher_entries BEGIN
  DELETE FROM voucher_summary_search WHERE rowid = old.voucher_id;
  INSERT INTO voucher_summary_search (rowid, summaries)
    SELECT old.voucher_id, group_concat(lower(summary), char(10)) FROM voucher_entries
    WHERE org_id = old.org_id AND voucher_id = old.voucher_id HAVING COUNT(*) > 0;
  DELETE FROM voucher_summary_search WHERE rowid = new.voucher_id AND new.voucher_id <> old.voucher_id;
  INSERT INTO voucher_summary_search (rowid, summaries)
    SELECT new.voucher_id, group_concat(lower(summary), char(10)) FROM voucher_entries
    WHERE org_id = new.org_id AND voucher_id = new.voucher_id AND new.voucher_id <> old.voucher_id HAVING COUNT(*) > 0;
END;
-- @postgres
-- pg_trgm ships with Debian's postgresql package and is a trusted extension, so the database's
-- owner may create it. The planner uses this index for the ILIKE '%…%' of the search.
CREATE EXTENSION IF NOT EXISTS pg_trgm;
CREATE INDEX voucher_entries_summary_trigrams ON voucher_entries USING gin (summary gin_trgm_ops);
