#pragma once
// Auxiliary types and items in the database, each call scoped to one organisation.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "accounting/auxiliary/auxiliary_rules.h"
#include "db/db.h"
#include "db/list_query.h"

namespace tovrel::accounting {

struct AuxiliaryTypeFilter {
  std::optional<std::string> name_part, code_part;
};

struct AuxiliaryItemFilter {
  std::optional<std::int64_t> type_id;
  std::optional<std::string> code_part, name_part;
  std::optional<int> status;
};

class AuxiliaryRepository {
 public:
  explicit AuxiliaryRepository(db::Sql& sql) : sql_(sql) {}

  // By code; at most limit of them.
  Result<std::vector<AuxiliaryType>> types(std::int64_t org_id, const AuxiliaryTypeFilter& filter, std::int64_t limit);
  Result<std::optional<AuxiliaryType>> find_type(std::int64_t org_id, std::int64_t type_id);
  Result<bool> type_code_taken(std::int64_t org_id, const std::string& code, std::int64_t except_id);
  Result<std::int64_t> insert_type(std::int64_t org_id, const AuxiliaryType& type, std::int64_t now_ms);
  Result<void> update_type(std::int64_t org_id, const AuxiliaryType& type);
  // The type and its items, which mean nothing without it.
  Result<void> remove_type(std::int64_t org_id, std::int64_t type_id);

  Result<std::int64_t> count_items(std::int64_t org_id, const AuxiliaryItemFilter& filter);
  // By type, then code.
  Result<std::vector<AuxiliaryItem>> page_items(std::int64_t org_id, const AuxiliaryItemFilter& filter,
                                                const db::Paging& paging);
  Result<std::optional<AuxiliaryItem>> find_item(std::int64_t org_id, std::int64_t item_id);
  Result<bool> item_code_taken(std::int64_t org_id, std::int64_t type_id, const std::string& code, std::int64_t except_id);
  Result<std::int64_t> insert_item(std::int64_t org_id, const AuxiliaryItem& item);
  Result<void> update_item(std::int64_t org_id, const AuxiliaryItem& item);
  Result<void> remove_item(std::int64_t org_id, std::int64_t item_id);

  // How many of the organisation's voucher entries carry the type, or the item.
  Result<std::int64_t> entries_with_type(std::int64_t org_id, std::int64_t type_id);
  Result<std::int64_t> entries_with_item(std::int64_t org_id, std::int64_t item_id);
  // The codes of the subjects that keep auxiliary accounting by the type.
  Result<std::vector<std::string>> subjects_keeping(std::int64_t org_id, std::int64_t type_id);

 private:
  db::Sql& sql_;
};

}  // namespace tovrel::accounting
