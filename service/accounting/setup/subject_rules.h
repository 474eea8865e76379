#pragma once
// What a subject may be and where it may stand in the chart, as plain functions.
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/setup/chart_of_accounts.h"
#include "common/result.h"

namespace tovrel::accounting {

inline constexpr int kMaxSubjectLevel = 5;

// A code of digits (at most 20), a name, a type 1-5, a direction 1 or 2.
Result<void> check_subject_fields(const Subject& subject);

// The level a subject takes under parent (1 at the top). Refused when the parent is at the
// deepest level or of another type, or when the parent is the subject itself or one of its
// descendants (the tree would become a loop).
Result<int> level_under(std::span<const Subject> chart, const Subject& subject, const std::optional<Subject>& parent);

// The next free code under a parent: its code and two more digits, one past the highest child
// ("1002" with 100201 and 100202 → "100203").
std::optional<std::string> next_child_code(std::span<const Subject> chart, const Subject& parent);
// A subject with children or with entries stays (it can be disabled instead): deleting it would
// orphan the children or change posted books.
Result<void> check_can_delete(const Subject& subject, bool has_children, bool has_entries);
// A leaf that receives its first child stops being a leaf, so it may carry no entries.
Result<void> check_may_take_children(const Subject& parent, bool parent_has_entries);
// A subject with children keeps its code and type: the children name it as parent and share its
// type. Its level may change (a move); relevel_subtree then carries the children along.
Result<void> check_edit_keeps_children(const Subject& old, const Subject& edited, bool has_children);

// A subject whose books hold posted entries (its own or a descendant's) keeps its code, parent,
// direction and type: each of them restates closed months. Only its name may change.
Result<void> check_edit_keeps_posted_books(const Subject& old, const Subject& edited, bool has_posted_entries);

struct SubjectLevel {
  std::int64_t id = 0;
  int level = 0;
};
// The new levels of every subject below code when code itself moves to new_level, children first
// found by parent code. Refused, naming the deepest, when one would fall below the fifth level.
Result<std::vector<SubjectLevel>> relevel_subtree(std::span<const Subject> chart, const std::string& code, int new_level);

}  // namespace tovrel::accounting
