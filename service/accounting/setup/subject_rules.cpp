/*
 * Pure checks and calculations for editing the chart of accounts: field validity, the level a
 * subject takes under a parent, the next free child code, and which edits, moves or deletions the
 * chart forbids. They take the chart as a span of subjects plus facts the caller looked up in the
 * database, such as whether entries exist, and return a Result carrying a localised invalid or
 * conflict error. A move is checked with level_under, and the levels below it are then recomputed
 * with relevel_subtree.
 */
#include "accounting/setup/subject_rules.h"

#include <charconv>
#include <cstdio>

#include "common/text.h"
#include "i18n.h"

namespace tovrel::accounting {

// The code must be 1 to 20 ASCII digits; the name counts only after trimming, so a name of spaces
// is refused.
Result<void> check_subject_fields(const Subject& s) {
  if (s.code.empty() || s.code.size() > 20 || s.code.find_first_not_of("0123456789") != std::string::npos)
    return make_error("invalid", tr("科目编码只能由数字组成，最多 20 位", "The subject code must be digits only, at most 20 of them"));
  if (trim(s.name).empty()) return make_error("invalid", tr("科目名称不能为空", "The subject name is required"));
  // Any type outside 1 to 5 is refused with the same message used when it is missing.
  if (s.type < 1 || s.type > 5) return make_error("invalid", tr("科目类型不能为空", "The subject type is required"));
  if (s.direction != 1 && s.direction != 2)
    return make_error("invalid", tr("余额方向不能为空", "The balance direction is required"));
  return {};
}

Result<int> level_under(std::span<const Subject> chart, const Subject& subject, const std::optional<Subject>& parent) {
  if (!parent) return 1;
  // kMaxSubjectLevel is 5, so a level-5 parent is refused and a level-4 parent yields 5.
  if (parent->level >= kMaxSubjectLevel)
    return make_error("invalid", tr("科目最多五级，不能在五级科目下增加下级",
                                    "Subjects have at most five levels; a fifth-level subject cannot have sub-subjects"));
  if (parent->type != subject.type)
    return make_error("invalid", tr("上级科目的类型不同，不能跨类型设置上级",
                                    "The parent subject is of another type; a parent must be of the same type"));
  // Walk up from the parent; meeting the subject means the parent lies below it.
  std::string code = parent->code;
  for (int guard = 0; guard < 64 && !code.empty() && code != "0"; ++guard) {
    // A new subject (id 0) cannot already be an ancestor, so only an existing subject's code is
    // matched.
    if (subject.id != 0 && code == subject.code)
      return make_error("invalid", tr("不能移动到自身或其下级科目之下", "A subject cannot be moved under itself or its sub-subjects"));
    std::string up;
    for (const auto& s : chart)
      if (s.code == code) up = s.parent_code;
    code = up;
  }
  // The new level is one below the parent's; a level-2 parent gives 3.
  return parent->level + 1;
}

std::optional<std::string> next_child_code(std::span<const Subject> chart, const Subject& parent) {
  int highest = 0;
  for (const auto& s : chart) {
    // Only direct children whose code is the parent's code plus exactly two characters count;
    // deeper or oddly coded subjects are ignored.
    if (s.parent_code != parent.code || s.code.size() != parent.code.size() + 2 || !s.code.starts_with(parent.code))
      continue;
    int suffix = 0;
    const char* tail = s.code.data() + parent.code.size();
    if (std::from_chars(tail, tail + 2, suffix).ec == std::errc()) highest = std::max(highest, suffix);
  }
  // The next code is one past the highest suffix and does not fill gaps: 100201 and 100205 give
  // 100206. With 99 taken, no code is left. With no children, %02d pads the suffix to "01".
  if (highest >= 99) return std::nullopt;
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "%02d", highest + 1);
  return parent.code + suffix;
}

Result<void> check_may_take_children(const Subject& parent, bool parent_has_entries) {
  // Only a parent that is still a leaf is refused. One that already has children passes even with
  // entries.
  if (parent.is_leaf && parent_has_entries)
    return make_error("conflict", tr("上级科目 ", "The parent subject ") + parent.code + " " + parent.name +
                                      tr(" 已有凭证分录，不能再增加下级科目",
                                         " already has voucher entries and cannot take sub-subjects"));
  return {};
}

Result<void> check_edit_keeps_children(const Subject& old, const Subject& edited, bool has_children) {
  if (!has_children) return {};
  const std::string named = tr("科目 ", "Subject ") + old.code;
  // The code is checked before the type, so only the first difference is reported.
  if (old.code != edited.code)
    return make_error("conflict", named + tr(" 有下级科目，不能修改编码", " has sub-subjects; its code cannot be changed"));
  if (old.type != edited.type)
    return make_error("conflict", named + tr(" 有下级科目，不能修改科目类型", " has sub-subjects; its type cannot be changed"));
  return {};
}

Result<void> check_edit_keeps_posted_books(const Subject& old, const Subject& edited, bool has_posted_entries) {
  if (!has_posted_entries) return {};
  std::string what;
  // Only the first changed field in the order code, parent, direction, type is named. Name, level,
  // status and auxiliary type changes pass.
  if (old.code != edited.code) what = tr("编码", "code");
  else if (old.parent_code != edited.parent_code) what = tr("上级科目", "parent subject");
  else if (old.direction != edited.direction) what = tr("余额方向", "balance direction");
  else if (old.type != edited.type) what = tr("科目类型", "subject type");
  else return {};
  return make_error("conflict",
                    tr("科目 ", "Subject ") + old.code + " " + old.name +
                        tr(" 已有记账凭证，不能修改", " has posted entries, so its ") + what +
                        tr("（否则已结账月份的账表会随之改变），只能修改名称；如需调整，请新建科目，再用转账凭证把余额转过去",
                           " cannot change (closed months would be restated); only its name may change. To regroup it, "
                           "create a new subject and move the balance with a transfer voucher"));
}

Result<std::vector<SubjectLevel>> relevel_subtree(std::span<const Subject> chart, const std::string& code, int new_level) {
  std::vector<SubjectLevel> out;
  // Breadth first from the moved subject; the guard stops at a loop a damaged chart might hold.
  std::vector<std::pair<std::string, int>> queue{{code, new_level}};
  for (std::size_t i = 0; i < queue.size() && queue.size() < 100000; ++i) {
    // The pair is copied out of the queue because emplace_back below may reallocate it, and a
    // reference would then dangle.
    const auto [parent, level] = queue[i];
    for (const auto& s : chart) {
      // Skipping the moved code keeps a loop back to the starting subject from being queued again.
      if (s.parent_code != parent || s.code == code) continue;
      // Example: moving a subject to level 4 gives its child level 5, which passes, and its
      // grandchild level 6, which is refused at the first such subject found.
      if (level + 1 > kMaxSubjectLevel)
        return make_error("invalid", tr("移动后科目 ", "After the move, subject ") + s.code + " " + s.name +
                                         tr(" 将超过五级，不能移动", " would be below the fifth level; the move is refused"));
      // The moved subject itself is not in the result, only its descendants.
      out.push_back({s.id, level + 1});
      queue.emplace_back(s.code, level + 1);
    }
  }
  return out;
}

Result<void> check_can_delete(const Subject& subject, bool has_children, bool has_entries) {
  const std::string named = tr("科目 ", "Subject ") + subject.code + " " + subject.name;
  // Children are checked before entries, so a subject with both is reported for its children.
  if (has_children) return make_error("conflict", named + tr(" 有下级科目，不能删除", " has sub-subjects and cannot be deleted"));
  if (has_entries)
    return make_error("conflict", named + tr(" 已有凭证分录，不能删除，可改为停用",
                                             " already has voucher entries and cannot be deleted; disable it instead"));
  return {};
}

}  // namespace tovrel::accounting
