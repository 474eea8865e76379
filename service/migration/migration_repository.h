#pragma once
// The batches, their rows and the source records of data migration, and the business tables the
// data sets write to. Every statement is scoped to the caller's organisation.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "db/db.h"
#include "migration/dataset_rules.h"
#include "migration/dataset_store.h"

namespace tovrel::migration {

struct BatchSummary {
  std::int64_t total = 0, valid = 0, invalid = 0, duplicate = 0, conflict = 0, inserted = 0;
};

struct Batch {
  std::string id;
  std::string dataset, source, source_account, timezone, file_name, status;
  std::int64_t created_at = 0;
  BatchSummary summary;
  bool has_token = false;
  std::int64_t user_id = 0;
};

struct BatchRow {
  std::int64_t row_number = 0;
  std::string status;
  nlohmann::json data;
  std::vector<std::string> errors;
  std::optional<std::int64_t> target_id;
};

struct NewBatch {
  std::string dataset, source, source_account, timezone, file_name;
  nlohmann::json mapping;
  std::string original;  // the uploaded bytes, kept for "原始文件"
};

class MigrationRepository {
 public:
  explicit MigrationRepository(db::Db& db) : db_(db) {}

  // Classifies the rows against what the database holds now (records imported before, rows that
  // did not come from this source) and stores the batch with a fresh single-use token; returns the
  // batch id and the token (only its hash is kept).
  Result<std::pair<std::string, std::optional<std::string>>> save_preview(std::int64_t org_id, std::int64_t user_id,
                                                                          const NewBatch& batch,
                                                                          std::vector<PreviewRow>& rows);
  Result<std::optional<Batch>> find(std::int64_t org_id, const std::string& batch_id);
  Result<std::vector<BatchRow>> rows(std::int64_t org_id, const std::string& batch_id, std::int64_t offset,
                                     std::int64_t limit, bool errors_only = false);
  Result<void> each_row(std::int64_t org_id, const std::string& batch_id, bool errors_only,
                        const std::function<Result<void>(const BatchRow&)>& visit);
  Result<std::string> original_file(std::int64_t org_id, const std::string& batch_id);
  Result<std::int64_t> count(std::int64_t org_id);
  Result<std::vector<Batch>> page(std::int64_t org_id, std::int64_t offset, std::int64_t limit);
  // A new token for a ready batch (the old one stops working), so an interrupted import can be
  // resumed from the history; only the hash is kept.
  Result<std::string> renew_token(std::int64_t org_id, const std::string& batch_id);

  // One transaction: spends the token, checks every valid row again against today's data and
  // inserts them all, or (token unknown or spent, data changed) writes nothing.
  // The rows are written as user_id's work (a voucher's preparer, a posting's author).
  Result<void> commit(std::int64_t org_id, std::int64_t user_id, const std::string& batch_id, const std::string& token);

  // One transaction: a committed batch's inserted records are removed through its data set, its
  // source records forgotten (so the file can be imported again) and the batch marked undone; or,
  // when something depends on them, nothing changes and the answer names it.
  Result<void> undo(std::int64_t org_id, std::int64_t user_id, const std::string& batch_id);

  // The business rows a data set holds, for "导出当前数据": one list of cells per record, in the
  // order of the data set's fields.
  Result<void> each_current(std::int64_t org_id, const DatasetDef& dataset, const CellVisitor& visit);
  // What the files must name exactly: stores and marketplaces, warehouses, SKUs, subjects, fund
  // accounts, income and expense items and payment methods.
  Result<db::Rows> references(std::int64_t org_id);

 private:
  db::Db& db_;
};

}  // namespace tovrel::migration
