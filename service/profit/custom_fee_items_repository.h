#pragma once
// Custom fee items in the database, every call scoped to one organisation. The profit report reads
// the same table (custom_fee_items) to know which names its formula may use.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/db.h"
#include "db/list_query.h"

namespace tovrel::profit {

struct CustomFeeItem {
  std::int64_t id = 0;
  std::string name;
  std::int64_t created_at_ms = 0;
};

struct CustomFeeItemPage {
  std::vector<CustomFeeItem> rows;
  std::int64_t total = 0;
};

class CustomFeeItemsRepository {
 public:
  explicit CustomFeeItemsRepository(db::Sql& sql) : sql_(sql) {}

  // Newest first, so an item just added shows on the first page.
  Result<CustomFeeItemPage> page(std::int64_t org_id, const db::Paging& paging);
  // name is already checked (checked_fee_item_name). A name another item has is a conflict.
  Result<std::int64_t> add(std::int64_t org_id, const std::string& name, std::int64_t now_ms);
  Result<void> rename(std::int64_t org_id, std::int64_t id, const std::string& name, std::int64_t now_ms);
  Result<std::optional<CustomFeeItem>> find(std::int64_t org_id, std::int64_t id);
  Result<void> remove(std::int64_t org_id, std::int64_t id);

 private:
  Result<void> check_name_free(std::int64_t org_id, const std::string& name, std::int64_t except_id);
  db::Sql& sql_;
};

}  // namespace tovrel::profit
