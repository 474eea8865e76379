/*
 * Stores an organisation's custom fee items. page counts the items and then fetches one page. add
 * and rename run check_name_free first, so names stay unique within the organisation. find reports
 * a missing item as an empty optional, while rename and remove report it as not found.
 */
#include "profit/custom_fee_items_repository.h"

#include "errors.h"
#include "i18n.h"

namespace tovrel::profit {

Result<CustomFeeItemPage> CustomFeeItemsRepository::page(std::int64_t org_id, const db::Paging& paging) {
  db::ListQuery q("org_id", org_id);
  auto total = q.count(sql_, "FROM custom_fee_items");
  if (!total) return total.error();
  // Newest first; id DESC orders items created in the same millisecond.
  auto rows = q.page(sql_, "SELECT id, name, created_at FROM custom_fee_items", "created_at DESC, id DESC", paging);
  if (!rows) return rows.error();
  CustomFeeItemPage out;
  out.total = *total;
  for (const auto& r : *rows) out.rows.push_back({r.integer(0), r.text(1), r.integer(2)});
  return out;
}

Result<void> CustomFeeItemsRepository::check_name_free(std::int64_t org_id, const std::string& name, std::int64_t except_id) {
  // id <> except_id lets rename keep its own name: renaming item 7 to its present name finds no
  // other row.
  auto same = sql_.query_one("SELECT id FROM custom_fee_items WHERE org_id = ? AND name = ? AND id <> ?", org_id, name, except_id);
  if (!same) return same.error();
  if (*same) return conflict(tr("已有同名费用项：", "A fee item with this name exists: ") + name);
  return {};
}

Result<std::int64_t> CustomFeeItemsRepository::add(std::int64_t org_id, const std::string& name, std::int64_t now_ms) {
  // add passes 0 as the id to leave out.
  if (auto free = check_name_free(org_id, name, 0); !free) return free.error();
  auto row = sql_.query_one("INSERT INTO custom_fee_items (org_id, name, created_at, updated_at) VALUES (?, ?, ?, ?) RETURNING id",
                            org_id, name, now_ms, now_ms);
  if (!row) return row.error();
  // RETURNING id gives the new id without a second query.
  return (*row)->integer(0);
}

Result<void> CustomFeeItemsRepository::rename(std::int64_t org_id, std::int64_t id, const std::string& name, std::int64_t now_ms) {
  if (auto free = check_name_free(org_id, name, id); !free) return free.error();
  auto changed = sql_.execute("UPDATE custom_fee_items SET name = ?, updated_at = ? WHERE org_id = ? AND id = ?", name, now_ms, org_id, id);
  if (!changed) return changed.error();
  // Zero changed rows means this organisation has no item with that id.
  if (*changed == 0) return not_found(tr("费用项不存在", "Fee item not found"));
  return {};
}

Result<std::optional<CustomFeeItem>> CustomFeeItemsRepository::find(std::int64_t org_id, std::int64_t id) {
  auto row = sql_.query_one("SELECT id, name, created_at FROM custom_fee_items WHERE org_id = ? AND id = ?", org_id, id);
  if (!row) return row.error();
  // A missing item is not an error here, so the caller chooses the answer.
  if (!*row) return std::optional<CustomFeeItem>{};
  return std::optional<CustomFeeItem>{CustomFeeItem{(*row)->integer(0), (*row)->text(1), (*row)->integer(2)}};
}

Result<void> CustomFeeItemsRepository::remove(std::int64_t org_id, std::int64_t id) {
  auto changed = sql_.execute("DELETE FROM custom_fee_items WHERE org_id = ? AND id = ?", org_id, id);
  if (!changed) return changed.error();
  // Deleting a missing item, or another organisation's item, is a not-found error rather than a
  // silent success.
  if (*changed == 0) return not_found(tr("费用项不存在", "Fee item not found"));
  return {};
}

}  // namespace tovrel::profit
