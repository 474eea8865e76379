#pragma once
// The picker lists in the database. Every query is scoped to the caller's organisation.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "db/db.h"

namespace tovrel::masterdata {

class MasterdataRepository {
 public:
  explicit MasterdataRepository(db::Sql& sql) : sql_(sql) {}

  Result<nlohmann::json> scope_tree(std::int64_t org_id);
  // All warehouses when type is empty.
  Result<nlohmann::json> warehouses(std::int64_t org_id, const std::string& type);

 private:
  db::Sql& sql_;
};

}  // namespace tovrel::masterdata
