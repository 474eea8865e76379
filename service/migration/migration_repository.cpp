/*
 * Stores and reads data-migration batches. A preview checks the file's valid rows against records
 * imported before and against the data set's own checks, then writes the batch header with a
 * hashed single-use token and writes every row in chunked multi-row inserts. A commit spends that
 * token, checks the stored valid rows again with the same check_rows, lets the data set's store
 * insert them, and records one source record per row, so later previews see those rows as
 * imported. Undo reverses a committed batch through the store and deletes its source records. Work
 * that depends on the data set goes through the store that find_store returns for the batch's data
 * set, and every statement is filtered by org_id.
 */
#include "migration/migration_repository.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "auth/crypto.h"
#include "clock.h"
#include "errors.h"
#include "i18n.h"
#include "migration/datasets/dataset_support.h"
#include "money.h"

namespace tovrel::migration {

using nlohmann::json;

namespace {

// Rows per multi-row statement: a few hundred keep each statement's parameters well inside what
// both databases take, and a 50 000-row file to a few hundred round trips instead of 50 000.
constexpr std::size_t kChunk = 250;

// Points into rows the caller owns, so the key, hash and data must stay in place until check_rows
// returns.
struct Candidate {
  const std::string* key;
  const std::string* hash;
  const json* data;
};

// What the database says about each row that the file found valid: imported before from this
// source (duplicate or conflict), else what the data set's own check says. Known records are read
// a chunk of keys at a time; rows sharing the data set's check key share one check.
Result<std::vector<Verdict>> check_rows(db::Sql& sql, const Scope& s, const std::vector<Candidate>& rows) {
  // A data set with no registered store is an internal error, not the user's.
  const auto* store = find_store(s.dataset);
  if (!store) return make_error("internal", "no store for data set " + s.dataset);
  // Maps source_key to content_hash for the records already imported under this org, data set,
  // source and account.
  std::unordered_map<std::string, std::string> known;
  // For 600 rows this runs three queries, with 250, 250 and 100 keys. Each query binds the four
  // scope values and then one key per placeholder in the IN list.
  for (std::size_t from = 0; from < rows.size(); from += kChunk) {
    const std::size_t n = std::min(kChunk, rows.size() - from);
    std::vector<db::Value> params{s.org_id, s.dataset, s.source, s.account};
    // Collects "?, ?, ?" with exactly n placeholders, matching the n keys pushed beside them.
    std::string in;
    for (std::size_t i = 0; i < n; ++i) {
      in += i ? ", ?" : "?";
      params.emplace_back(*rows[from + i].key);
    }
    auto found = sql.query_values(
        "SELECT source_key, content_hash FROM migration_source_records"
        " WHERE org_id = ? AND dataset = ? AND source = ? AND source_account = ? AND source_key IN (" + in + ")",
        std::move(params));
    if (!found) return found.error();
    for (const auto& r : *found) known.emplace(r.text(0), r.text(1));
  }
  std::vector<Verdict> verdicts;
  verdicts.reserve(rows.size());
  std::unordered_map<std::string, Verdict> by_check_key;
  for (const auto& row : rows) {
    // A key imported before is judged before the data set's check runs. The same hash means this
    // very content is already in; another hash means the source has changed it since.
    if (auto it = known.find(*row.key); it != known.end()) {
      verdicts.push_back(it->second == *row.hash
                             ? Verdict{"duplicate", tr("此源记录已导入，跳过", "This source record was imported before; skipped")}
                             : Verdict{"conflict", tr("此源记录已导入，但内容与上次不同", "This source record was imported before with other content")});
      continue;
    }
    // With no check_key function, or when it returns an empty key, the row is checked alone and
    // its verdict is not shared.
    const std::string check_key = store->check_key ? store->check_key(*row.data) : std::string();
    if (!check_key.empty())
      if (auto it = by_check_key.find(check_key); it != by_check_key.end()) {
        verdicts.push_back(it->second);
        continue;
      }
    auto verdict = store->check(sql, s, *row.data);
    if (!verdict) return verdict.error();
    // Only the first verdict for a key is cached; emplace leaves an existing entry untouched.
    if (!check_key.empty()) by_check_key.emplace(check_key, *verdict);
    verdicts.push_back(std::move(*verdict));
  }
  // Holds one verdict per input row, in input order, so callers index it alongside their
  // candidates. An empty status means nothing was found against the row.
  return verdicts;
}

// Reads a row selected with kBatchColumns, so these column positions must follow that list.
Batch batch_of(const db::Row& r) {
  Batch b;
  b.id = r.text(0);
  b.dataset = r.text(1);
  b.source = r.text(2);
  b.source_account = r.text(3);
  b.timezone = r.text(4);
  b.file_name = r.text(5);
  b.status = r.text(6);
  // Only whether a token hash exists is exposed; the hash itself is not read.
  b.has_token = !r.is_null(7);
  // Columns 8 to 13 fill total, valid, invalid, duplicate, conflict and inserted, in the order of
  // BatchSummary's members.
  b.summary = {r.integer(8), r.integer(9), r.integer(10), r.integer(11), r.integer(12), r.integer(13)};
  b.created_at = r.integer(14);
  b.user_id = r.integer(15);
  return b;
}

// Shared by find and page, so batch_of always sees the same column order.
constexpr const char* kBatchColumns =
    "SELECT id, dataset, source, source_account, timezone, file_name, status, preview_token_hash, total_rows, valid_rows,"
    " invalid_rows, duplicate_rows, conflict_rows, inserted_rows, created_at, user_id FROM migration_batches";

// Reads the five columns that rows and each_row select, in that order.
BatchRow batch_row_of(const db::Row& r) {
  BatchRow row;
  row.row_number = r.integer(0);
  row.status = r.text(1);
  // Parsing with exceptions off keeps a stored text that is not JSON from throwing; the row then
  // carries nlohmann's discarded value.
  row.data = json::parse(r.text(2), nullptr, false);
  // save_preview writes errors_json as a JSON array of strings.
  for (const auto& e : json::parse(r.text(3), nullptr, false)) row.errors.push_back(e.get<std::string>());
  // Set only by commit, which copies the target from the row's source record.
  row.target_id = r.optional_integer(4);
  return row;
}

}  // namespace

Result<std::pair<std::string, std::optional<std::string>>> MigrationRepository::save_preview(
    std::int64_t org_id, std::int64_t user_id, const NewBatch& batch, std::vector<PreviewRow>& rows) {
  // This Scope carries no batch id; undo is the method that passes one.
  const Scope scope{org_id, user_id, batch.dataset, batch.source, batch.source_account};
  // The id is made before the transaction, so the returned pair can carry it after the lambda
  // ends.
  const std::string id = "mb" + auth::random_hex(12);
  std::optional<std::string> token;
  auto done = db_.transaction([&](db::Sql& tx) -> Result<void> {
    // Only rows the file itself found valid are checked against the database. positions maps each
    // candidate back to its index in rows.
    std::vector<Candidate> candidates;
    std::vector<std::size_t> positions;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i].status == "valid") {
        candidates.push_back({&rows[i].source_key, &rows[i].content_hash, &rows[i].data});
        positions.push_back(i);
      }
    auto verdicts = check_rows(tx, scope, candidates);
    if (!verdicts) return verdicts.error();
    for (std::size_t v = 0; v < positions.size(); ++v) {
      // An empty status leaves the row valid. Otherwise the row takes the verdict's status and its
      // reason joins the row's errors; the caller sees both because rows is passed by reference.
      if ((*verdicts)[v].status.empty()) continue;
      rows[positions[v]].status = (*verdicts)[v].status;
      rows[positions[v]].errors.push_back((*verdicts)[v].reason);
    }
    BatchSummary sum;
    // Statuses other than the four counted still add to total.
    for (const auto& row : rows) {
      ++sum.total;
      if (row.status == "valid") ++sum.valid;
      else if (row.status == "invalid") ++sum.invalid;
      else if (row.status == "duplicate") ++sum.duplicate;
      else if (row.status == "conflict") ++sum.conflict;
    }
    // Duplicates do not block a batch, because commit selects only valid rows. Example: 10 rows
    // with 8 valid and 2 duplicate make a ready batch; a single conflict makes the whole batch
    // invalid, with no token.
    const bool clean = sum.invalid == 0 && sum.conflict == 0;
    // Only the hash is stored; the plain token leaves this method once, in the returned pair.
    if (clean) token = auth::random_hex(24);
    // inserted_rows starts at 0 and commit sets it. The uploaded bytes are kept as a blob for the
    // download of the original file.
    auto saved = tx.execute(
        "INSERT INTO migration_batches (id, org_id, user_id, dataset, source, source_account, timezone, file_name, mapping_json,"
        " status, preview_token_hash, total_rows, valid_rows, invalid_rows, duplicate_rows, conflict_rows, inserted_rows,"
        " original_file, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
        id, org_id, user_id, batch.dataset, batch.source, batch.source_account, batch.timezone, batch.file_name,
        batch.mapping.dump(), clean ? "ready" : "invalid",
        token ? std::optional<std::string>(auth::sha256_hex(*token)) : std::nullopt, sum.total, sum.valid, sum.invalid,
        sum.duplicate, sum.conflict, db::Blob{batch.original}, now_ms());
    if (!saved) return saved.error();
    // Rows go in chunks of kChunk, one statement per chunk with n groups of eight placeholders.
    // For 600 rows that is three statements, of 250, 250 and 100 rows.
    for (std::size_t from = 0; from < rows.size(); from += kChunk) {
      const std::size_t n = std::min(kChunk, rows.size() - from);
      std::vector<db::Value> params;
      params.reserve(n * 8);
      for (std::size_t i = from; i < from + n; ++i) {
        const auto& row = rows[i];
        // These eight values follow the column list of the insert below. Their count must match
        // the 8 passed to placeholders and the n * 8 reserved.
        for (db::Value v : {db::to_value(org_id), db::to_value(id), db::to_value(static_cast<std::int64_t>(row.row_number)),
                            db::to_value(row.status), db::to_value(row.source_key), db::to_value(row.content_hash),
                            db::to_value(row.data.dump()), db::to_value(json(row.errors).dump())})
          params.push_back(std::move(v));
      }
      auto added = tx.execute_values(
          "INSERT INTO migration_batch_rows (org_id, batch_id, row_number, status, source_key, content_hash, data_json,"
          " errors_json) VALUES " + placeholders(n, 8),
          std::move(params));
      if (!added) return added.error();
    }
    return {};
  });
  // On failure the caller gets only the error, never the id or the token.
  if (!done) return done.error();
  return std::make_pair(id, token);
}

Result<std::optional<Batch>> MigrationRepository::find(std::int64_t org_id, const std::string& batch_id) {
  auto row = db_.query_one(std::string(kBatchColumns) + " WHERE org_id = ? AND id = ?", org_id, batch_id);
  if (!row) return row.error();
  // A missing batch is an empty optional rather than an error, which leaves the reply to the
  // caller.
  if (!*row) return std::optional<Batch>{};
  return std::optional<Batch>{batch_of(**row)};
}

Result<std::vector<BatchRow>> MigrationRepository::rows(std::int64_t org_id, const std::string& batch_id,
                                                        std::int64_t offset, std::int64_t limit, bool errors_only) {
  // errors_only keeps invalid and conflict rows; duplicates do not count as errors. LIMIT is bound
  // before OFFSET, in the order the statement names them.
  auto found = db_.query(
      std::string("SELECT row_number, status, data_json, errors_json, target_id FROM migration_batch_rows"
                  " WHERE org_id = ? AND batch_id = ?") +
          (errors_only ? " AND status IN ('invalid', 'conflict')" : "") + " ORDER BY row_number LIMIT ? OFFSET ?",
      org_id, batch_id, limit, offset);
  if (!found) return found.error();
  std::vector<BatchRow> out;
  for (const auto& r : *found) out.push_back(batch_row_of(r));
  return out;
}

Result<void> MigrationRepository::each_row(std::int64_t org_id, const std::string& batch_id, bool errors_only,
                                           const std::function<Result<void>(const BatchRow&)>& visit) {
  // Runs the same query as rows but without paging, in row order. Each row goes through
  // batch_row_of to visit, and visit's result is handed back to db_.each_row.
  return db_.each_row([&](const db::Row& r) { return visit(batch_row_of(r)); },
                      std::string("SELECT row_number, status, data_json, errors_json, target_id FROM migration_batch_rows"
                                  " WHERE org_id = ? AND batch_id = ?") +
                          (errors_only ? " AND status IN ('invalid', 'conflict')" : "") + " ORDER BY row_number",
                      org_id, batch_id);
}

Result<std::string> MigrationRepository::original_file(std::int64_t org_id, const std::string& batch_id) {
  auto row = db_.query_one("SELECT original_file FROM migration_batches WHERE org_id = ? AND id = ?", org_id, batch_id);
  if (!row) return row.error();
  // Unlike find, a missing batch here is a not_found error.
  if (!*row) return not_found(tr("迁移批次不存在", "No such migration batch"));
  return (*row)->blob(0);
}

Result<std::int64_t> MigrationRepository::count(std::int64_t org_id) {
  auto row = db_.query_one("SELECT COUNT(*) FROM migration_batches WHERE org_id = ?", org_id);
  if (!row) return row.error();
  // COUNT(*) always returns one row, so the optional is read without a check.
  return (*row)->integer(0);
}

Result<std::vector<Batch>> MigrationRepository::page(std::int64_t org_id, std::int64_t offset, std::int64_t limit) {
  // id breaks ties between batches created in the same millisecond, so pages stay stable.
  auto found = db_.query(std::string(kBatchColumns) + " WHERE org_id = ? ORDER BY created_at DESC, id LIMIT ? OFFSET ?",
                         org_id, limit, offset);
  if (!found) return found.error();
  std::vector<Batch> out;
  for (const auto& r : *found) out.push_back(batch_of(r));
  return out;
}

Result<std::string> MigrationRepository::renew_token(std::int64_t org_id, const std::string& batch_id) {
  // The new token's hash replaces the stored one in a single UPDATE, so any token handed out
  // earlier for this batch stops matching at commit.
  const std::string token = auth::random_hex(24);
  // Only ready batches that still hold a hash qualify. Commit sets the hash to NULL, and an
  // invalid batch never got one.
  auto changed = db_.execute(
      "UPDATE migration_batches SET preview_token_hash = ? WHERE org_id = ? AND id = ? AND status = 'ready'"
      " AND preview_token_hash IS NOT NULL",
      auth::sha256_hex(token), org_id, batch_id);
  if (!changed) return changed.error();
  // Zero changed rows covers a missing batch, one already committed and one that never was ready.
  if (*changed != 1) return conflict(tr("此批次不能再导入", "This batch can no longer be imported"));
  return token;
}

Result<void> MigrationRepository::commit(std::int64_t org_id, std::int64_t user_id, const std::string& batch_id,
                                         const std::string& token) {
  return db_.transaction([&](db::Sql& tx) -> Result<void> {
    // Spending the token first, in the same transaction, makes a second commit with it find
    // nothing to spend, however close together the two arrive.
    auto spent = tx.execute(
        "UPDATE migration_batches SET preview_token_hash = NULL, status = 'committed', committed_at = ?"
        " WHERE org_id = ? AND id = ? AND status = 'ready' AND preview_token_hash = ?",
        now_ms(), org_id, batch_id, auth::sha256_hex(token));
    if (!spent) return spent.error();
    if (*spent != 1)
      return conflict(tr("预检令牌无效或已使用，请重新预检", "The preview token is not valid or was used already; run the preview again"));
    // Data set, source and account come from the stored batch, not from the request, so the commit
    // checks and records under the scope the preview used.
    auto head = tx.query_one("SELECT dataset, source, source_account FROM migration_batches WHERE org_id = ? AND id = ?",
                             org_id, batch_id);
    if (!head) return head.error();
    const Scope scope{org_id, user_id, (*head)->text(0), (*head)->text(1), (*head)->text(2)};
    const auto* store = find_store(scope.dataset);
    if (!store) return make_error("internal", "no store for data set " + scope.dataset);

    // Only rows the preview left valid are inserted; duplicate and invalid rows are skipped.
    auto valid = tx.query(
        "SELECT row_number, source_key, content_hash, data_json FROM migration_batch_rows"
        " WHERE org_id = ? AND batch_id = ? AND status = 'valid' ORDER BY row_number",
        org_id, batch_id);
    if (!valid) return valid.error();
    std::vector<std::string> keys, hashes;
    std::vector<json> data;
    keys.reserve(valid->size());
    hashes.reserve(valid->size());
    data.reserve(valid->size());
    for (const auto& r : *valid) {
      keys.push_back(r.text(1));
      hashes.push_back(r.text(2));
      // The data goes into its own vector so the Candidates built next can point into it.
      data.push_back(json::parse(r.text(3)));
    }
    std::vector<Candidate> candidates;
    candidates.reserve(data.size());
    // keys, hashes and data were reserved and are not changed after this point, so these pointers
    // stay valid through check_rows.
    for (std::size_t i = 0; i < data.size(); ++i) candidates.push_back({&keys[i], &hashes[i], &data[i]});
    auto verdicts = check_rows(tx, scope, candidates);
    if (!verdicts) return verdicts.error();
    // Any finding at all, a duplicate included, refuses the whole commit, because something was
    // imported or changed since the preview.
    for (const auto& v : *verdicts)
      if (!v.status.empty()) return conflict(tr("数据已变化，请重新预检", "The data has changed; run the preview again"));

    // The store returns one target id per data row, indexed like data, keys and hashes; the
    // records below rely on that alignment.
    auto targets = store->insert(tx, scope, data, now_ms());
    if (!targets) return targets.error();
    // Records each imported row's key, hash, target and batch. Later previews then mark that row
    // duplicate or conflict, and undo can find its targets.
    for (std::size_t from = 0; from < data.size(); from += kChunk) {
      const std::size_t n = std::min(kChunk, data.size() - from);
      std::vector<db::Value> params;
      params.reserve(n * 8);
      for (std::size_t i = from; i < from + n; ++i)
        for (db::Value v : {db::to_value(org_id), db::to_value(scope.dataset), db::to_value(scope.source),
                            db::to_value(scope.account), db::to_value(keys[i]), db::to_value(hashes[i]),
                            db::to_value((*targets)[i]), db::to_value(batch_id)})
          params.push_back(std::move(v));
      auto recorded = tx.execute_values(
          "INSERT INTO migration_source_records (org_id, dataset, source, source_account, source_key, content_hash,"
          " target_id, batch_id) VALUES " + placeholders(n, 8),
          std::move(params));
      if (!recorded) return recorded.error();
    }
    // Each row's target is the one its source record now names.
    auto marked = tx.execute(
        "UPDATE migration_batch_rows SET status = 'inserted', target_id = (SELECT r.target_id FROM migration_source_records r"
        " WHERE r.org_id = migration_batch_rows.org_id AND r.dataset = ? AND r.source = ? AND r.source_account = ?"
        " AND r.source_key = migration_batch_rows.source_key) WHERE org_id = ? AND batch_id = ? AND status = 'valid'",
        scope.dataset, scope.source, scope.account, org_id, batch_id);
    if (!marked) return marked.error();
    // inserted_rows equals the number of valid rows, since reaching this point means every one of
    // them was inserted.
    auto counted = tx.execute("UPDATE migration_batches SET inserted_rows = ? WHERE org_id = ? AND id = ?",
                              static_cast<std::int64_t>(data.size()), org_id, batch_id);
    if (!counted) return counted.error();
    return {};
  });
}

Result<void> MigrationRepository::undo(std::int64_t org_id, std::int64_t user_id, const std::string& batch_id) {
  return db_.transaction([&](db::Sql& tx) -> Result<void> {
    // Claiming the batch first makes a second undo, however close, find nothing to claim.
    auto claimed = tx.execute("UPDATE migration_batches SET status = 'undone' WHERE org_id = ? AND id = ? AND status = 'committed'",
                              org_id, batch_id);
    if (!claimed) return claimed.error();
    if (*claimed != 1) return conflict(tr("只有已导入的批次可以撤销", "Only a committed batch can be undone"));
    auto head = tx.query_one("SELECT dataset, source, source_account FROM migration_batches WHERE org_id = ? AND id = ?",
                             org_id, batch_id);
    if (!head) return head.error();
    // This Scope also carries the batch id, for the store's remove.
    const Scope scope{org_id, user_id, (*head)->text(0), (*head)->text(1), (*head)->text(2), batch_id};
    const auto* store = find_store(scope.dataset);
    // A data set whose store has no remove function answers with a conflict instead of removing
    // anything.
    if (!store || !store->remove) return conflict(tr("此类数据的导入不能撤销", "Imports of this data set cannot be undone"));
    // DISTINCT hands each target to remove once, even when several source records name it; sorting
    // fixes the order the ids are passed in.
    auto targets = tx.query("SELECT DISTINCT target_id FROM migration_source_records WHERE org_id = ? AND batch_id = ?"
                            " ORDER BY target_id",
                            org_id, batch_id);
    if (!targets) return targets.error();
    std::vector<std::int64_t> ids;
    for (const auto& r : *targets) ids.push_back(r.integer(0));
    // Targets are removed before the source records are deleted, because their ids come from those
    // records. A failing remove returns its own error.
    if (auto removed = store->remove(tx, scope, ids); !removed) return removed.error();
    // Forgetting the records lets the same file be previewed and imported again without duplicate
    // verdicts.
    auto forgot = tx.execute("DELETE FROM migration_source_records WHERE org_id = ? AND batch_id = ?", org_id, batch_id);
    if (!forgot) return forgot.error();
    // Only rows that commit marked inserted become undone; invalid and duplicate rows keep their
    // status.
    auto marked = tx.execute("UPDATE migration_batch_rows SET status = 'undone' WHERE org_id = ? AND batch_id = ? AND status = 'inserted'",
                             org_id, batch_id);
    if (!marked) return marked.error();
    return {};
  });
}

Result<void> MigrationRepository::each_current(std::int64_t org_id, const DatasetDef& dataset, const CellVisitor& visit) {
  // Reads through db_ directly, outside any transaction, and the store passes each record's cells
  // to visit.
  const auto* store = find_store(dataset.id);
  if (!store) return make_error("internal", "no store for data set " + dataset.id);
  return store->each_current(db_, org_id, visit);
}

Result<db::Rows> MigrationRepository::references(std::int64_t org_id) {
  // Seven SELECTs of five columns each, joined by UNION ALL. Each SELECT binds org_id once, hence
  // seven org_id arguments. The first column is a fixed bilingual kind label and unused columns
  // are empty strings; subjects and fund accounts need status 1, and fee items must not be hidden.
  return db_.query(
      "SELECT '店铺 / Store', s.shop_name, m.marketplace_code, m.country_code, m.currency_code FROM shops s"
      " JOIN shop_marketplaces m ON m.shop_id = s.id AND m.org_id = s.org_id WHERE s.org_id = ?"
      " UNION ALL SELECT '仓库 / Warehouse', warehouse_code, warehouse_name, warehouse_type, '' FROM warehouses WHERE org_id = ?"
      " UNION ALL SELECT 'SKU', sku, product_name, category, COALESCE(currency_code, '') FROM products WHERE org_id = ?"
      " UNION ALL SELECT '会计科目 / Subject', subject_code, subject_name, CASE WHEN is_leaf = 1 THEN '末级 / leaf' ELSE '' END, ''"
      " FROM accounting_subjects WHERE org_id = ? AND status = 1"
      " UNION ALL SELECT '资金账户 / Fund account', account_name, bank_name, '', currency_code FROM fund_accounts"
      " WHERE org_id = ? AND status = 1"
      " UNION ALL SELECT '收支项目 / Income or expense item', item_name, '', '', '' FROM fund_fee_items WHERE org_id = ? AND hidden = 0"
      " UNION ALL SELECT '付款方式 / Payment method', method_name, '', '', '' FROM fund_payment_methods WHERE org_id = ?",
      org_id, org_id, org_id, org_id, org_id, org_id, org_id);
}

}  // namespace tovrel::migration
