#pragma once
// Auxiliary accounting types (dimensions such as department or customer) and their items, as
// plain records and checks: no database, no HTTP.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"

namespace tovrel::accounting {

struct AuxiliaryType {
  std::int64_t id = 0;
  std::string code, name;
};

struct AuxiliaryItem {
  std::int64_t id = 0, type_id = 0;
  std::string code, name;
  int status = 1;  // 1 enabled, 0 disabled
  std::int64_t created_at_ms = 0;
};

// Name and code present after trimming (the caller trims), neither longer than a column shows.
Result<void> check_type_fields(const AuxiliaryType& type);
Result<void> check_item_fields(const AuxiliaryItem& item);

// Entries tagged with it keep their meaning only while it exists: a type or item in use is kept.
// entries_using counts the organisation's entries that carry it.
Result<void> check_can_delete_type(const AuxiliaryType& type, std::int64_t entries_using);
Result<void> check_can_delete_item(const AuxiliaryItem& item, std::int64_t entries_using);

// The tag an entry is saved with: nothing, a type alone, or a type and one of its own items.
// item_type is the type the named item belongs to (nullopt when the item is not the
// organisation's); type_known says whether the type is the organisation's.
Result<void> check_entry_tag(std::optional<std::int64_t> type_id, std::optional<std::int64_t> item_id, bool type_known,
                             std::optional<std::int64_t> item_type);

}  // namespace tovrel::accounting
