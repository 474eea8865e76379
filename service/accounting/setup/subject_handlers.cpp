// Chart of accounts calls: list (also the subject picker's), detail, create, update, delete and
// writing the standard chart. The service keeps levels and leaf flags true to the tree.
#include "accounting/accounting_json.h"
#include "accounting/handler_support.h"
#include "accounting/auxiliary/auxiliary_repository.h"
#include "accounting/setup/books.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/setup/subject_rules.h"
#include "accounting/vouchers/voucher_repository.h"
#include "accounting/vouchers/voucher_rules.h"
#include "code/code_engine.h"
#include "errors.h"
#include "http/body.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;




// The parsed body of a create or update. The two flags record whether the caller supplied a code
// or a category, so save_subject can choose between keeping the stored value, taking one from the
// code rule, or deriving one.
struct SubjectInput {
  Subject subject;
  // True only when subjectCode is non-empty after trimming; a blank code counts as not given.
  bool code_given = false;
  // A caller that leaves auxiliaryType out (the drag-and-drop move) keeps what is stored.
  bool auxiliary_given = false;
};

// with_id is set for updates, where subjectId must be in the body; an absent subjectId is refused
// as invalid.
Result<SubjectInput> parse_subject(const Request& req, bool with_id) {
  auto body = http::json_body(req);
  if (!body) return body.error();
  SubjectInput in;
  Subject& s = in.subject;
  if (with_id) {
    auto id = http::optional_id(*body, "subjectId");
    if (!id) return id.error();
    if (!*id) return invalid(tr("缺少科目 subjectId", "Missing the subject's subjectId"));
    s.id = **id;
  }
  auto code = http::optional_text(*body, "subjectCode", 40);
  if (!code) return code.error();
  s.code = http::trim(code->value_or(""));
  in.code_given = !s.code.empty();
  auto name = http::optional_text(*body, "subjectName", 100);
  if (!name) return name.error();
  s.name = http::trim(name->value_or(""));
  auto parent = http::optional_text(*body, "parentCode", 40);
  if (!parent) return parent.error();
  s.parent_code = http::trim(parent->value_or(""));
  // A blank or missing parentCode becomes "0", which parent_of reads as a top-level subject.
  if (s.parent_code.empty()) s.parent_code = "0";
  // Both fields become 0 when absent; their allowed values are left to check_subject_fields.
  for (auto [key, slot] : {std::pair{"subjectType", &s.type}, std::pair{"direction", &s.direction}}) {
    auto v = http::optional_integer(*body, key);
    if (!v) return v.error();
    *slot = static_cast<int>(v->value_or(0));
  }
  auto status = http::optional_integer(*body, "status");
  if (!status) return status.error();
  // An absent status counts as 1 (enabled); any value other than 0 or 1 is refused.
  if (status->value_or(1) != 0 && status->value_or(1) != 1)
    return invalid(tr("科目状态只能是 1 启用或 0 停用", "The subject status must be 1 (enabled) or 0 (disabled)"));
  s.enabled = status->value_or(1) == 1;
  if (body->contains("auxiliaryType")) {
    const auto& raw = (*body)["auxiliaryType"];
    in.auxiliary_given = true;
    // A string that is blank after trimming marks the category as given but leaves auxiliary_type
    // as a fresh Subject has it. An update then writes that value instead of keeping the stored
    // one. Any other value is read as an id.
    if (!(raw.is_string() && http::trim(raw.get<std::string>()).empty())) {
      auto type = http::optional_id(*body, "auxiliaryType");
      if (!type) return type.error();
      s.auxiliary_type = *type;
    }
  }
  // subjectLevel and isLeaf are not taken from the caller: both follow from the tree.
  return in;
}

Result<std::optional<Subject>> parent_of(SubjectRepository& subjects, std::int64_t org, const std::string& parent_code) {
  // "0" means no parent and gives an empty optional rather than an error.
  if (parent_code == "0") return std::optional<Subject>{};
  auto parent = subjects.find_by_code(org, parent_code);
  if (!parent) return parent.error();
  if (!*parent) return invalid(tr("上级科目 ", "The parent subject ") + parent_code + tr(" 不存在", " does not exist"));
  return *parent;
}

Result<void> check_parent_may_take_children(SubjectRepository& subjects, std::int64_t org,
                                            const std::optional<Subject>& parent) {
  // Only a parent that is currently a leaf needs checking, since one with children has already
  // taken them. Whether the parent has entries decides through check_may_take_children.
  if (!parent || !parent->is_leaf) return {};
  auto used = subjects.has_entries(org, parent->id);
  if (!used) return used.error();
  return check_may_take_children(*parent, *used);
}

// The code the rule SUBJECT gives a new subject under parent (none: a top-level code), passing over
// codes the chart already holds. Refused when the books take codes from the rule but none is enabled.
Result<std::string> code_from_rule(db::Sql& tx, std::int64_t org, const code::Actor& actor, const std::string& name,
                                   const std::optional<Subject>& parent) {
  code::CodeFor options;
  if (parent) options.parent_code = parent->code;
  // The rule engine calls this with its own Sql handle, so the lookup is built on that handle. A
  // code counts as taken when this organisation's chart already holds it.
  options.taken = [org](db::Sql& sql, const std::string& text) -> Result<bool> {
    auto held = SubjectRepository(sql).find_by_code(org, text);
    if (!held) return held.error();
    return held->has_value();
  };
  auto issued = code::next_code_for(tx, org, code::kSubjectRule, actor, name, options);
  if (!issued) return issued.error();
  // An empty optional from the engine means no enabled SUBJECT rule. This becomes a conflict
  // rather than a fallback to a child code.
  if (!*issued)
    return conflict(tr("科目编码已设为按编码规则 ", "Subject codes are set to come from the code rule ") +
                    std::string(code::kSubjectRule) +
                    tr(" 生成，但没有启用的该编码规则；请先建立并启用它、填写科目编码，或关闭此设置",
                       ", but no such rule is enabled; create and enable it, enter a subject code, or turn the setting off"));
  return **issued;
}

// Everything from reading the chart to rereading the saved row runs in one transaction, so the
// level, leaf-flag and uniqueness checks see the same chart that the writes change. saved is
// filled only on the success path, and it is read only after the transaction reports success.
Result<Subject> save_subject(db::Db& db, const Caller& caller, const code::Actor& actor, SubjectInput in, bool update) {
  std::optional<Subject> saved;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    SubjectRepository subjects(tx);
    const std::int64_t org = caller.org_id;
    Subject& s = in.subject;
    auto chart = subjects.list(org);
    if (!chart) return chart.error();
    auto parent = parent_of(subjects, org, s.parent_code);
    if (!parent) return parent.error();

    std::optional<Subject> old;
    if (update) {
      auto found = subjects.find(org, s.id);
      if (!found) return found.error();
      if (!*found) return not_found(tr("会计科目不存在", "Subject not found"));
      old = *found;
      // On update, an omitted code or category keeps the stored value rather than clearing it.
      if (!in.code_given) s.code = old->code;
      if (!in.auxiliary_given) s.auxiliary_type = old->auxiliary_type;
    } else if (!in.code_given) {
      auto settings = VoucherRepository(tx).settings(org);
      if (!settings) return settings.error();
      // Rule codes are used only when the books' settings ask for them. Otherwise the code stays
      // empty and the child-code step below supplies it.
      if (settings->subject_code_from_rule) {
        auto code = code_from_rule(tx, org, actor, s.name, *parent);
        if (!code) return code.error();
        s.code = *code;
      }
    }
    // Reached on create when no code was given and no rule supplied one. A top-level subject has
    // no parent to derive from and must be given a code.
    if (!update && !in.code_given && s.code.empty()) {
      if (!*parent) return invalid(tr("一级科目须填写科目编码", "A top-level subject needs a subject code"));
      auto code = next_child_code(*chart, **parent);
      if (!code)
        return conflict(tr("科目 ", "Subject ") + (*parent)->code +
                        tr(" 的下级编码已用完，请手工填写科目编码", " has no sub-subject codes left; enter a subject code"));
      s.code = *code;
    }
    if (auto ok = check_subject_fields(s); !ok) return ok;
    if (s.auxiliary_type) {
      auto type = AuxiliaryRepository(tx).find_type(org, *s.auxiliary_type);
      if (!type) return type.error();
      if (!*type) return invalid(tr("辅助核算类别不存在", "The auxiliary accounting category does not exist"));
    }

    // Placement is judged with the stored code, the one the children name as parent.
    Subject placed = s;
    // Existing children name the stored code as their parent, so placement uses that code even
    // when the request renames the subject.
    if (old) placed.code = old->code;
    auto level = level_under(*chart, placed, *parent);
    if (!level) return level.error();
    s.level = *level;

    // The parent check runs only for a new subject or a change of parent; keeping the same parent
    // skips it.
    if (!old || old->parent_code != s.parent_code)
      if (auto ok = check_parent_may_take_children(subjects, org, *parent); !ok) return ok;
    auto same_code = subjects.find_by_code(org, s.code);
    if (!same_code) return same_code.error();
    // The same code held by this very subject is allowed, as on an update that keeps its code.
    if (*same_code && (*same_code)->id != s.id)
      return conflict(tr("科目编码 ", "Subject code ") + s.code + tr(" 已存在", " already exists"));

    const std::int64_t now = now_ms();
    if (old) {
      auto children = subjects.has_children(org, old->code);
      if (!children) return children.error();
      if (auto ok = check_edit_keeps_children(*old, s, *children); !ok) return ok;
      // The lookup covers the subject and all its descendants, so a posted entry anywhere in the
      // subtree counts against the edit.
      auto posted = subjects.has_posted_entries(org, subject_and_descendants(*chart, old->id));
      if (!posted) return posted.error();
      if (auto ok = check_edit_keeps_posted_books(*old, s, *posted); !ok) return ok;
      // The leaf flag follows from whether children exist, never from the request.
      s.is_leaf = !*children;
      // Levels below change only when the subject has children and its own level moved.
      // relevel_subtree derives the new levels from the old code, and each one is written before
      // the subject itself.
      if (*children && old->level != s.level) {
        // A move takes the whole subtree along: every level below follows the new one, all in
        // this transaction with the subject itself.
        auto below = relevel_subtree(*chart, old->code, s.level);
        if (!below) return below.error();
        for (const auto& b : *below)
          if (auto ok = subjects.set_level(org, b.id, b.level, now); !ok) return ok;
      }
      if (auto ok = subjects.update(org, s, now); !ok) return ok;
      // A move may have taken the old parent's last child, so its leaf flag is recomputed. The new
      // parent is refreshed below on both paths.
      if (auto ok = subjects.refresh_leaf(org, old->parent_code, now); !ok) return ok;
    } else {
      // A new subject has no children yet, so it starts as a leaf.
      s.is_leaf = true;
      auto id = subjects.insert(org, s, now);
      if (!id) return id.error();
      s.id = *id;
    }
    // The parent that now holds this subject has its leaf flag recomputed, so it stops counting as
    // a leaf.
    if (auto ok = subjects.refresh_leaf(org, s.parent_code, now); !ok) return ok;
    // The reply carries the row as stored, with the flags and values the database holds, rather
    // than the parsed input.
    auto reread = subjects.find(org, s.id);
    if (!reread) return reread.error();
    saved = *reread;
    return {};
  });
  if (!done) return done.error();
  return *saved;
}

void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  SubjectFilter filter;
  // Each filter must lie in its range: subjectType 1 to 5, status 0 to 1, direction 1 to 2. An
  // out-of-range value ends the request with that error.
  for (auto [key, slot, low, high] : {std::tuple{"subjectType", &filter.type, 1, 5}, std::tuple{"status", &filter.status, 0, 1},
                                      std::tuple{"direction", &filter.direction, 1, 2}}) {
    auto v = http::digit_query(req, key, low, high);
    if (!v) return http::reply_error(res, v.error());
    *slot = *v;
  }
  // The text filters are passed on as read from the query, and absent ones stay unset.
  filter.code_prefix = http::text_query(req, "subjectCode");
  filter.name_part = http::text_query(req, "subjectName");
  filter.parent_code = http::text_query(req, "parentCode");
  auto subjects = SubjectRepository(db).list(caller.org_id, filter);
  if (!subjects) return http::reply_error(res, subjects.error());
  http::reply_json(res, 200, to_json_array(*subjects));
}

void handle_detail(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // An id that cannot be read from the path answers 404, just as a missing subject does.
  auto id = path_id(req, "subjectId");
  if (!id) return http::reply_error(res, 404, tr("会计科目不存在", "Subject not found"));
  reply_found(res, SubjectRepository(db).find(caller.org_id, *id), tr("会计科目不存在", "Subject not found"));
}

void handle_save(const Request& req, Response& res, const Caller& caller, db::Db& db, bool update) {
  auto in = parse_subject(req, update);
  if (!in) return http::reply_error(res, in.error());
  // update decides both whether subjectId is read from the body and how reply_saved answers.
  reply_saved(res, save_subject(db, caller, code::actor_of(req, caller), std::move(*in), update),
              update);
}

void handle_delete(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = path_id(req, "subjectId");
  if (!id) return http::reply_error(res, 404, tr("会计科目不存在", "Subject not found"));
  // Reading the subject, checking its children and entries, deleting it and refreshing the parent
  // all run in one transaction. The parent's leaf flag is recomputed because it may have lost its
  // last child.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    SubjectRepository subjects(tx);
    const std::int64_t org = caller.org_id;
    auto found = subjects.find(org, *id);
    if (!found) return found.error();
    if (!*found) return not_found(tr("会计科目不存在", "Subject not found"));
    const Subject& s = **found;
    auto children = subjects.has_children(org, s.code);
    if (!children) return children.error();
    auto used = subjects.has_entries(org, s.id);
    if (!used) return used.error();
    if (auto ok = check_can_delete(s, *children, *used); !ok) return ok;
    if (auto ok = subjects.remove(org, s.id); !ok) return ok;
    return subjects.refresh_leaf(org, s.parent_code, now_ms());
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// With standard, the company also chooses the accounting standard whose statement formats it keeps;
// without, the statements stay as they are.
void handle_standard_chart(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // A blank standard skips the choice and only writes the chart. A non-blank one must pass
  // is_accounting_standard before anything is written.
  const auto standard = http::trim(http::text_query(req, "standard").value_or(""));
  if (!standard.empty() && !is_accounting_standard(standard))
    return http::reply_error(res, 400, tr("会计准则应为 SMALL_BUSINESS（小企业会计准则）或 ENTERPRISE（企业会计准则）",
                                          "The accounting standard should be SMALL_BUSINESS or ENTERPRISE"));
  reply_added(res, db, [&](db::Sql& tx) -> Result<int> {
    // The standard is chosen before the chart is written, both on the same tx handle. A failed
    // choice returns before the chart is touched.
    if (!standard.empty())
      if (auto chosen = choose_accounting_standard(tx, caller.org_id, standard); !chosen) return chosen.error();
    // The int that write_standard_chart returns is the lambda's result handed to reply_added.
    return SubjectRepository(tx).write_standard_chart(caller.org_id, now_ms());
  });
}

}  // namespace

void register_subject_routes(http::Router& router, db::Db& db) {
  const std::string base = "finance/accounting/subjects";
  // The standard-chart call is a GET on base plus /init/current. register_record_routes then
  // registers the list, detail, save and delete handlers together, with subjectId as the id name.
  router.get(base + "/init/current", with_books(db, handle_standard_chart));
  register_record_routes(router, db, base, "subjectId", {handle_list, handle_detail, handle_save, handle_delete});
}

}  // namespace tovrel::accounting
