/*
 * Pure checks over the auxiliary records, with no database reads. Each returns success or the
 * first rule that fails, as an invalid or conflict error whose message is built with tr. The field
 * checks bound names and codes. The delete checks turn usage figures supplied by the caller into
 * conflicts. The two tag checks judge whether an entry's or voucher line's type and item fit
 * together.
 */
#include "accounting/auxiliary/auxiliary_rules.h"

#include "errors.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {
// Lengths are compared with std::string::size, so they count bytes, not characters. A Chinese
// character in UTF-8 is 3 bytes, so a 34-character Chinese name (102 bytes) already fails
// kMaxName.
constexpr std::size_t kMaxCode = 50, kMaxName = 100;
}

// Name is checked before code, and only the first failure is reported.
Result<void> check_type_fields(const AuxiliaryType& type) {
  if (type.name.empty())
    return invalid(tr("类型名称不能为空：部门、员工、客户等", "Category name cannot be empty: department, employee, customer, etc."));
  if (type.code.empty())
    return invalid(tr("类型编码不能为空：DEPT、EMP、CUST 等", "Category code cannot be empty: DEPT, EMP, CUST, etc."));
  if (type.name.size() > kMaxName) return invalid(tr("类型名称过长", "The category name is too long"));
  if (type.code.size() > kMaxCode) return invalid(tr("类型编码过长", "The category code is too long"));
  return {};
}

// A type_id of zero or below counts as no type. Status must be exactly 0 or 1, with no other
// value.
Result<void> check_item_fields(const AuxiliaryItem& item) {
  if (item.type_id <= 0) return invalid(tr("辅助核算类型不能为空", "Auxiliary accounting type cannot be empty"));
  if (item.code.empty()) return invalid(tr("项目编码不能为空", "Item code cannot be empty"));
  if (item.name.empty()) return invalid(tr("项目名称不能为空", "Item name cannot be empty"));
  if (item.code.size() > kMaxCode) return invalid(tr("项目编码过长", "The item code is too long"));
  if (item.name.size() > kMaxName) return invalid(tr("项目名称过长", "The item name is too long"));
  if (item.status != 0 && item.status != 1)
    return invalid(tr("状态只能是 1（启用）或 0（停用）", "The status must be 1 (enabled) or 0 (disabled)"));
  return {};
}

// Subjects are checked before voucher entries, so when both apply the message names the subjects.
// Deleting them from the subject first is the way forward.
Result<void> check_can_delete_type(const AuxiliaryType& type, std::int64_t entries_using,
                                   const std::vector<std::string>& kept_by) {
  if (!kept_by.empty()) {
    std::string codes;
    // The separator goes only between codes: kept_by {"1122", "2202"} becomes "1122, 2202" in
    // English and uses 、 in Chinese.
    for (const auto& code : kept_by) codes += (codes.empty() ? "" : tr("、", ", ")) + code;
    return conflict(tr("辅助核算类别 ", "Auxiliary category ") + type.code + tr(" 是科目 ", " is kept by subject ") + codes +
                    tr(" 的辅助核算，不能删除；请先在会计科目中取消", " and cannot be deleted; clear it on the subject first"));
  }
  if (entries_using > 0)
    return conflict(tr("辅助核算类别 ", "Auxiliary category ") + type.code + tr(" 已被 ", " is used by ") +
                    std::to_string(entries_using) + tr(" 条凭证分录使用，不能删除", " voucher entries and cannot be deleted"));
  return {};
}

// An item has no subject check; only entries that carry it block its deletion.
Result<void> check_can_delete_item(const AuxiliaryItem& item, std::int64_t entries_using) {
  if (entries_using > 0)
    return conflict(tr("辅助核算项目 ", "Auxiliary item ") + item.code + tr(" 已被 ", " is used by ") +
                    std::to_string(entries_using) + tr(" 条凭证分录使用，不能删除", " voucher entries and cannot be deleted"));
  return {};
}

// The order matters. An item without a type fails first, and that early return is what makes
// dereferencing *type_id later valid. Then come type existence, item existence and membership. For
// example, type 3 with item 9 of type 4 passes the first three checks and fails the last.
Result<void> check_entry_tag(std::optional<std::int64_t> type_id, std::optional<std::int64_t> item_id, bool type_known,
                             std::optional<std::int64_t> item_type) {
  if (item_id && !type_id)
    return invalid(tr("选择辅助核算项目前请先选择辅助核算类别", "Choose the auxiliary category before its item"));
  if (type_id && !type_known) return invalid(tr("辅助核算类别不存在", "The auxiliary category does not exist"));
  if (item_id && !item_type) return invalid(tr("辅助核算项目不存在", "The auxiliary item does not exist"));
  if (item_id && *item_type != *type_id)
    return invalid(tr("辅助核算项目不属于所选的辅助核算类别", "The auxiliary item does not belong to the chosen category"));
  return {};
}

// Item existence is checked before the subject is considered, so an unknown item fails on any
// line. On a subject that keeps no type, any known item passes.
Result<void> check_line_tag(const LineTag& tag, bool items_required) {
  const std::string line = tr("第 ", "Line ") + std::to_string(tag.line_no) + tr(" 行：", ": ");
  if (tag.item_id && !tag.item_type) return invalid(line + tr("辅助核算项目不存在", "the auxiliary item does not exist"));
  if (!tag.keeps) return {};
  const std::string kept = tr("科目 ", "subject ") + tag.subject_label + tr(" 按辅助核算类别“", " keeps auxiliary accounting by ") +
                           tag.keeps->name + tr("”核算", "");
  if (!tag.item_id) {
    if (!items_required) return {};
    return invalid(line + kept + tr("，请选择", "; choose an item of ") + tag.keeps->name + tr("项目", ""));
  }
  // item_type is set here, because a line with an item but no item_type already returned at the
  // first check.
  if (*tag.item_type != tag.keeps->id)
    return invalid(line + kept + tr("，所选项目不属于该类别", "; the chosen item is not one of its items"));
  return {};
}

}  // namespace tovrel::accounting
