#pragma once
// Auxiliary accounting types (dimensions such as department or customer) and their items, as
// plain records and checks: no database, no HTTP.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// kept_by lists the codes of the subjects that keep auxiliary accounting by the type.
Result<void> check_can_delete_type(const AuxiliaryType& type, std::int64_t entries_using,
                                   const std::vector<std::string>& kept_by = {});
Result<void> check_can_delete_item(const AuxiliaryItem& item, std::int64_t entries_using);

// The tag an entry is saved with: nothing, a type alone, or a type and one of its own items.
// item_type is the type the named item belongs to (nullopt when the item is not the
// organisation's); type_known says whether the type is the organisation's.
Result<void> check_entry_tag(std::optional<std::int64_t> type_id, std::optional<std::int64_t> item_id, bool type_known,
                             std::optional<std::int64_t> item_type);

// A voucher line as the auxiliary check sees it: its position, its subject ("2202 应付账款"), the
// type that subject keeps auxiliary accounting by, and the item it names with that item's type
// (none when the item is not the organisation's).
struct LineTag {
  std::size_t line_no = 0;
  std::string subject_label;
  std::optional<AuxiliaryType> keeps;
  std::optional<std::int64_t> item_id, item_type;
};
// A line on a subject that keeps a type names an item of that type; a draft may still lack it
// (items_required false), but never names an item of another type.
Result<void> check_line_tag(const LineTag& tag, bool items_required);

}  // namespace tovrel::accounting
