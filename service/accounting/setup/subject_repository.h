#pragma once
// The chart of accounts in the database. Every call is scoped to one organisation.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "accounting/setup/chart_of_accounts.h"
#include "db/db.h"
#include "common/result.h"

namespace tovrel::accounting {

struct SubjectFilter {
  std::optional<int> type, status, direction;
  std::optional<std::string> code_prefix, name_part, parent_code;
};

class SubjectRepository {
 public:
  explicit SubjectRepository(db::Sql& sql) : sql_(sql) {}

  Result<std::vector<Subject>> list(std::int64_t org_id, const SubjectFilter& filter = {});  // by code
  Result<std::optional<Subject>> find(std::int64_t org_id, std::int64_t subject_id);
  Result<std::optional<Subject>> find_by_code(std::int64_t org_id, std::string_view code);
  // Only the ids that are the organisation's come back: another organisation's id finds nothing.
  Result<std::vector<Subject>> find_many(std::int64_t org_id, const std::vector<std::int64_t>& ids);

  Result<std::int64_t> insert(std::int64_t org_id, const Subject& subject, std::int64_t now_ms);
  Result<void> update(std::int64_t org_id, const Subject& subject, std::int64_t now_ms);
  Result<void> set_level(std::int64_t org_id, std::int64_t subject_id, int level, std::int64_t now_ms);
  Result<void> remove(std::int64_t org_id, std::int64_t subject_id);
  // A subject is a leaf exactly when no subject names it as parent.
  Result<void> refresh_leaf(std::int64_t org_id, std::string_view code, std::int64_t now_ms);
  Result<bool> has_children(std::int64_t org_id, std::string_view code);
  Result<bool> has_entries(std::int64_t org_id, std::int64_t subject_id);
  // Whether any of the subjects carries an entry of a posted voucher.
  Result<bool> has_posted_entries(std::int64_t org_id, const std::vector<std::int64_t>& subject_ids);

  // Inserts the standard subjects whose codes the organisation lacks; its own subjects stay as
  // they are. Returns how many were added.
  Result<int> write_standard_chart(std::int64_t org_id, std::int64_t now_ms);

 private:
  db::Sql& sql_;
};

}  // namespace tovrel::accounting
