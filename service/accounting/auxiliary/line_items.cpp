/*
 * Prepares voucher lines in place before they are written. Each line gets back its stored tag when
 * the caller sent none, has its item and its subject's kept type looked up, and is judged by
 * check_line_tag. Its auxiliary_type is then settled from the item. tag_voucher_lines numbers
 * lines from 1 and stops at the first failing line, so earlier lines may already have been
 * changed. Each entry point builds a fresh repository and type cache, so cached types last only
 * for one call.
 */
#include "accounting/auxiliary/line_items.h"

#include "accounting/auxiliary/auxiliary_repository.h"
#include "accounting/auxiliary/auxiliary_rules.h"
#include "errors.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {

// Types already read, so a voucher of many lines on one subject asks for its type once.
using TypeCache = std::map<std::int64_t, std::optional<AuxiliaryType>>;

// Works on one line. It restores the stored tag if needed, builds the LineTag from the item and
// the subject map, runs check_line_tag, and then makes the line's type follow its item. Every
// database error returns at once.
Result<void> tag_line(db::Sql& sql, AuxiliaryRepository& aux, TypeCache& types, std::int64_t org_id, EntryLine& line,
                      std::size_t line_no, const std::map<std::int64_t, Subject>& subjects, bool items_required) {
  // Misses are cached as empty optionals too, so a type that does not exist is also asked for only
  // once.
  const auto type_named = [&](std::int64_t id) -> Result<std::optional<AuxiliaryType>> {
    if (auto known = types.find(id); known != types.end()) return known->second;
    auto found = aux.find_type(org_id, id);
    if (!found) return found.error();
    types.emplace(id, *found);
    return *found;
  };

  // A stored line sent without its tag keeps the tag it already has, so saving it again without
  // the auxiliary fields is still checked against its item. If entry_id matches no row of the
  // organisation, the line stays untagged.
  if (!line.auxiliary_given && line.entry_id) {
    auto stored = sql.query_one("SELECT auxiliary_type, auxiliary_id FROM voucher_entries WHERE org_id = ? AND id = ?",
                                org_id, *line.entry_id);
    if (!stored) return stored.error();
    if (*stored) {
      line.auxiliary_type = (*stored)->optional_integer(0);
      line.auxiliary_id = (*stored)->optional_integer(1);
    }
  }
  LineTag tag;
  tag.line_no = line_no;
  tag.item_id = line.auxiliary_id;
  // An item that is not found leaves item_type empty, which check_line_tag reports as an item that
  // does not exist.
  if (line.auxiliary_id) {
    auto item = aux.find_item(org_id, *line.auxiliary_id);
    if (!item) return item.error();
    if (*item) tag.item_type = (*item)->type_id;
  }
  // A subject missing from the map leaves the label empty and no kept type, so only the item
  // existence rule applies to the line.
  if (line.subject_id)
    if (auto subject = subjects.find(*line.subject_id); subject != subjects.end()) {
      tag.subject_label = subject->second.code + " " + subject->second.name;
      if (subject->second.auxiliary_type) {
        auto keeps = type_named(*subject->second.auxiliary_type);
        if (!keeps) return keeps.error();
        tag.keeps = *keeps;
      }
    }
  if (auto ok = check_line_tag(tag, items_required); !ok) return ok;
  if (line.auxiliary_given) {
    // The item decides the type; a type sent alone (no item) is kept as the entries page allows.
    if (tag.item_type) line.auxiliary_type = tag.item_type;
    // A type sent alone needs its own existence check, because check_line_tag never looks at
    // line.auxiliary_type. For example, a line with type 5, no item, and no type 5 in the
    // organisation fails with "Line n: the auxiliary category does not exist".
    if (line.auxiliary_type && !line.auxiliary_id) {
      auto type = type_named(*line.auxiliary_type);
      if (!type) return type.error();
      if (!*type)
        return invalid(tr("第 ", "Line ") + std::to_string(line_no) +
                       tr(" 行：辅助核算类别不存在", ": the auxiliary category does not exist"));
    }
  }
  return {};
}

}  // namespace

// Lines are named 1-based (i + 1) in messages, and one cache is shared across the voucher's lines.
Result<void> tag_voucher_lines(db::Sql& sql, std::int64_t org_id, std::vector<EntryLine>& lines,
                               const std::map<std::int64_t, Subject>& subjects, bool items_required) {
  AuxiliaryRepository aux(sql);
  TypeCache types;
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (auto ok = tag_line(sql, aux, types, org_id, lines[i], i + 1, subjects, items_required); !ok) return ok;
  return {};
}

Result<void> tag_voucher_line(db::Sql& sql, std::int64_t org_id, EntryLine& line, std::size_t line_no,
                              const std::map<std::int64_t, Subject>& subjects, bool items_required) {
  AuxiliaryRepository aux(sql);
  TypeCache types;
  return tag_line(sql, aux, types, org_id, line, line_no, subjects, items_required);
}

}  // namespace tovrel::accounting
