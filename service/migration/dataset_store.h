#pragma once
// What each data set does with the database: the checks only the database can answer (records
// that did not come from this source, references that do not exist), the writes of a commit and
// the current data for "导出当前数据". The writes go through the owning area's own rules, so an
// imported record passes the same checks as one entered on its page.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "db/db.h"
#include "migration/dataset_rules.h"

namespace tovrel::migration {

// Whose import this is: the organisation and user of the verified token, and where the file came from.
struct Scope {
  std::int64_t org_id = 0, user_id = 0;
  std::string dataset, source, account;
  std::string batch_id{};  // the batch being undone; "" otherwise
};

struct Verdict {
  std::string status;  // "" when the row may be inserted; else invalid or conflict
  std::string reason;
};

using CellVisitor = std::function<Result<void>(const std::vector<std::string>&)>;

struct DatasetStore {
  // Opens what the owning area opens on first use (the books, the fund setup), so a new
  // organisation's first import finds the chart and periods its own pages would show. Optional.
  std::function<Result<void>(db::Db&, std::int64_t org_id)> prepare{};
  // A row the file found valid, against today's data. Runs at the preview and again at the commit.
  std::function<Result<Verdict>(db::Sql&, const Scope&, const nlohmann::json& data)> check{};
  // Rows with the same non-empty key get the same answer from check, asked once (all lines of one
  // settlement). Optional.
  std::function<std::string(const nlohmann::json& data)> check_key{};
  // Writes the valid rows of a batch, in file order, inside the commit's transaction; one target id
  // per row (rows grouped into one record share its id).
  std::function<Result<std::vector<std::int64_t>>(db::Sql&, const Scope&, const std::vector<nlohmann::json>& rows,
                                                  std::int64_t now_ms)>
      insert{};
  // The records the data set holds now, one list of cells per row in the order of its fields.
  std::function<Result<void>(db::Sql&, std::int64_t org_id, const CellVisitor&)> each_current{};
  // Takes back the records a committed batch inserted (their target ids), inside the undo's
  // transaction, or refuses (code "conflict") naming what depends on them. Optional: a data set
  // without it cannot be undone.
  std::function<Result<void>(db::Sql&, const Scope&, const std::vector<std::int64_t>& target_ids)> remove{};
};

struct Dataset {
  DatasetDef def;
  DatasetStore store;
};

const std::vector<Dataset>& datasets();
const DatasetStore* find_store(std::string_view dataset_id);

}  // namespace tovrel::migration
