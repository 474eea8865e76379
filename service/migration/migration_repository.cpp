#include "migration/migration_repository.h"

#include <set>

#include "auth/crypto.h"
#include "clock.h"
#include "errors.h"
#include "i18n.h"
#include "money.h"

namespace tovrel::migration {

using nlohmann::json;

namespace {

// What the database says about one row that the file found valid: imported before from this
// source (duplicate or conflict), else whatever the data set's own check says.
Result<Verdict> check_row(db::Sql& sql, const Scope& s, const std::string& key, const std::string& hash, const json& data) {
  auto known = sql.query_one(
      "SELECT content_hash FROM migration_source_records"
      " WHERE org_id = ? AND dataset = ? AND source = ? AND source_account = ? AND source_key = ?",
      s.org_id, s.dataset, s.source, s.account, key);
  if (!known) return known.error();
  if (*known) {
    if ((*known)->text(0) == hash) return Verdict{"duplicate", tr("此源记录已导入，跳过", "This source record was imported before; skipped")};
    return Verdict{"conflict", tr("此源记录已导入，但内容与上次不同", "This source record was imported before with other content")};
  }
  const auto* store = find_store(s.dataset);
  if (!store) return make_error("internal", "no store for data set " + s.dataset);
  return store->check(sql, s, data);
}

Batch batch_of(const db::Row& r) {
  Batch b;
  b.id = r.text(0);
  b.dataset = r.text(1);
  b.source = r.text(2);
  b.source_account = r.text(3);
  b.timezone = r.text(4);
  b.file_name = r.text(5);
  b.status = r.text(6);
  b.has_token = !r.is_null(7);
  b.summary = {r.integer(8), r.integer(9), r.integer(10), r.integer(11), r.integer(12), r.integer(13)};
  b.created_at = r.integer(14);
  b.user_id = r.integer(15);
  return b;
}

constexpr const char* kBatchColumns =
    "SELECT id, dataset, source, source_account, timezone, file_name, status, preview_token_hash, total_rows, valid_rows,"
    " invalid_rows, duplicate_rows, conflict_rows, inserted_rows, created_at, user_id FROM migration_batches";

BatchRow batch_row_of(const db::Row& r) {
  BatchRow row;
  row.row_number = r.integer(0);
  row.status = r.text(1);
  row.data = json::parse(r.text(2), nullptr, false);
  for (const auto& e : json::parse(r.text(3), nullptr, false)) row.errors.push_back(e.get<std::string>());
  row.target_id = r.optional_integer(4);
  return row;
}

}  // namespace

Result<std::pair<std::string, std::optional<std::string>>> MigrationRepository::save_preview(
    std::int64_t org_id, std::int64_t user_id, const NewBatch& batch, std::vector<PreviewRow>& rows) {
  const Scope scope{org_id, user_id, batch.dataset, batch.source, batch.source_account};
  const std::string id = "mb" + auth::random_hex(12);
  std::optional<std::string> token;
  auto done = db_.transaction([&](db::Sql& tx) -> Result<void> {
    BatchSummary sum;
    for (auto& row : rows) {
      if (row.status == "valid") {
        auto verdict = check_row(tx, scope, row.source_key, row.content_hash, row.data);
        if (!verdict) return verdict.error();
        if (!verdict->status.empty()) {
          row.status = verdict->status;
          row.errors.push_back(verdict->reason);
        }
      }
      ++sum.total;
      if (row.status == "valid") ++sum.valid;
      else if (row.status == "invalid") ++sum.invalid;
      else if (row.status == "duplicate") ++sum.duplicate;
      else if (row.status == "conflict") ++sum.conflict;
    }
    const bool clean = sum.invalid == 0 && sum.conflict == 0;
    if (clean) token = auth::random_hex(24);
    auto saved = tx.execute(
        "INSERT INTO migration_batches (id, org_id, user_id, dataset, source, source_account, timezone, file_name, mapping_json,"
        " status, preview_token_hash, total_rows, valid_rows, invalid_rows, duplicate_rows, conflict_rows, inserted_rows,"
        " original_file, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?)",
        id, org_id, user_id, batch.dataset, batch.source, batch.source_account, batch.timezone, batch.file_name,
        batch.mapping.dump(), clean ? "ready" : "invalid",
        token ? std::optional<std::string>(auth::sha256_hex(*token)) : std::nullopt, sum.total, sum.valid, sum.invalid,
        sum.duplicate, sum.conflict, db::Blob{batch.original}, now_ms());
    if (!saved) return saved.error();
    for (const auto& row : rows) {
      json errors = row.errors;
      auto added = tx.execute(
          "INSERT INTO migration_batch_rows (org_id, batch_id, row_number, status, source_key, content_hash, data_json,"
          " errors_json) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          org_id, id, row.row_number, row.status, row.source_key, row.content_hash, row.data.dump(), errors.dump());
      if (!added) return added.error();
    }
    return {};
  });
  if (!done) return done.error();
  return std::make_pair(id, token);
}

Result<std::optional<Batch>> MigrationRepository::find(std::int64_t org_id, const std::string& batch_id) {
  auto row = db_.query_one(std::string(kBatchColumns) + " WHERE org_id = ? AND id = ?", org_id, batch_id);
  if (!row) return row.error();
  if (!*row) return std::optional<Batch>{};
  return std::optional<Batch>{batch_of(**row)};
}

Result<std::vector<BatchRow>> MigrationRepository::rows(std::int64_t org_id, const std::string& batch_id,
                                                        std::int64_t offset, std::int64_t limit, bool errors_only) {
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
  return db_.each_row([&](const db::Row& r) { return visit(batch_row_of(r)); },
                      std::string("SELECT row_number, status, data_json, errors_json, target_id FROM migration_batch_rows"
                                  " WHERE org_id = ? AND batch_id = ?") +
                          (errors_only ? " AND status IN ('invalid', 'conflict')" : "") + " ORDER BY row_number",
                      org_id, batch_id);
}

Result<std::string> MigrationRepository::original_file(std::int64_t org_id, const std::string& batch_id) {
  auto row = db_.query_one("SELECT original_file FROM migration_batches WHERE org_id = ? AND id = ?", org_id, batch_id);
  if (!row) return row.error();
  if (!*row) return not_found(tr("迁移批次不存在", "No such migration batch"));
  return (*row)->blob(0);
}

Result<std::int64_t> MigrationRepository::count(std::int64_t org_id) {
  auto row = db_.query_one("SELECT COUNT(*) FROM migration_batches WHERE org_id = ?", org_id);
  if (!row) return row.error();
  return (*row)->integer(0);
}

Result<std::vector<Batch>> MigrationRepository::page(std::int64_t org_id, std::int64_t offset, std::int64_t limit) {
  auto found = db_.query(std::string(kBatchColumns) + " WHERE org_id = ? ORDER BY created_at DESC, id LIMIT ? OFFSET ?",
                         org_id, limit, offset);
  if (!found) return found.error();
  std::vector<Batch> out;
  for (const auto& r : *found) out.push_back(batch_of(r));
  return out;
}

Result<std::string> MigrationRepository::renew_token(std::int64_t org_id, const std::string& batch_id) {
  const std::string token = auth::random_hex(24);
  auto changed = db_.execute(
      "UPDATE migration_batches SET preview_token_hash = ? WHERE org_id = ? AND id = ? AND status = 'ready'"
      " AND preview_token_hash IS NOT NULL",
      auth::sha256_hex(token), org_id, batch_id);
  if (!changed) return changed.error();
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
    auto head = tx.query_one("SELECT dataset, source, source_account FROM migration_batches WHERE org_id = ? AND id = ?",
                             org_id, batch_id);
    if (!head) return head.error();
    const Scope scope{org_id, user_id, (*head)->text(0), (*head)->text(1), (*head)->text(2)};
    const auto* store = find_store(scope.dataset);
    if (!store) return make_error("internal", "no store for data set " + scope.dataset);

    auto valid = tx.query(
        "SELECT row_number, source_key, content_hash, data_json FROM migration_batch_rows"
        " WHERE org_id = ? AND batch_id = ? AND status = 'valid' ORDER BY row_number",
        org_id, batch_id);
    if (!valid) return valid.error();
    std::vector<json> data;
    data.reserve(valid->size());
    for (const auto& r : *valid) {
      data.push_back(json::parse(r.text(3)));
      auto verdict = check_row(tx, scope, r.text(1), r.text(2), data.back());
      if (!verdict) return verdict.error();
      if (!verdict->status.empty()) return conflict(tr("数据已变化，请重新预检", "The data has changed; run the preview again"));
    }
    auto targets = store->insert(tx, scope, data, now_ms());
    if (!targets) return targets.error();
    for (std::size_t i = 0; i < data.size(); ++i) {
      const auto& r = (*valid)[i];
      const std::int64_t target = (*targets)[i];
      auto recorded = tx.execute(
          "INSERT INTO migration_source_records (org_id, dataset, source, source_account, source_key, content_hash,"
          " target_id, batch_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
          org_id, scope.dataset, scope.source, scope.account, r.text(1), r.text(2), target, batch_id);
      if (!recorded) return recorded.error();
      auto marked = tx.execute(
          "UPDATE migration_batch_rows SET status = 'inserted', target_id = ? WHERE batch_id = ? AND row_number = ? AND org_id = ?",
          target, batch_id, r.integer(0), org_id);
      if (!marked) return marked.error();
    }
    auto counted = tx.execute("UPDATE migration_batches SET inserted_rows = ? WHERE org_id = ? AND id = ?",
                              static_cast<std::int64_t>(data.size()), org_id, batch_id);
    if (!counted) return counted.error();
    return {};
  });
}

Result<void> MigrationRepository::each_current(std::int64_t org_id, const DatasetDef& dataset, const CellVisitor& visit) {
  const auto* store = find_store(dataset.id);
  if (!store) return make_error("internal", "no store for data set " + dataset.id);
  return store->each_current(db_, org_id, visit);
}

Result<db::Rows> MigrationRepository::references(std::int64_t org_id) {
  return db_.query(
      "SELECT '店铺 / Store', s.shop_name, m.marketplace_code, m.country_code, m.currency_code FROM shops s"
      " JOIN shop_marketplaces m ON m.shop_id = s.id AND m.org_id = s.org_id WHERE s.org_id = ?"
      " UNION ALL SELECT '仓库 / Warehouse', warehouse_code, warehouse_name, warehouse_type, '' FROM warehouses WHERE org_id = ?"
      " UNION ALL SELECT 'SKU', sku, product_name, category, COALESCE(currency_code, '') FROM products WHERE org_id = ?",
      org_id, org_id, org_id);
}

}  // namespace tovrel::migration
