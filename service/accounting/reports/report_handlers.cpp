// Report templates, their items, and statements generated from them.
#include "accounting/handler_support.h"
#include "accounting/reports/report_repository.h"
#include "accounting/reports/report_statements.h"
#include "accounting/setup/period_repository.h"
#include "accounting/vouchers/voucher_repository.h"
#include "accounting/accounting_json.h"
#include "http/paging.h"
#include "i18n.h"

namespace tovrel::accounting {

// Found by the shared reply helpers (reply_found, to_json_array) through the record types.
nlohmann::json to_json(const ReportTemplate& t) {
  // compareType: the comparison the statement pages open a seeded standard's template with.
  return nlohmann::json{{"templateId", std::to_string(t.id)}, {"templateCode", t.code},
                        {"templateName", t.name},           {"templateType", t.type},
                        {"description", t.description},     {"status", t.status},
                        {"accountingStandard", t.standard}, {"compareType", t.compare_type}};
}

// Both ids go out as decimal text, like templateId in the template reply. The level and line
// number sent here are the ones written by replace_items after each change, never values taken
// from the page.
nlohmann::json to_json(const ReportItem& i) {
  return nlohmann::json{{"itemId", std::to_string(i.id)},
                        {"templateId", std::to_string(i.template_id)},
                        {"itemCode", i.code},
                        {"itemName", i.name},
                        {"parentCode", i.parent_code},
                        {"itemLevel", i.level},
                        {"dataType", i.data_type},
                        {"formulaType", i.formula_type},
                        {"calculationRule", i.rule},
                        {"status", std::to_string(i.status)},  // text, as the item form holds it
                        {"isLeaf", i.is_leaf},
                        {"isShowZero", i.is_show_zero},
                        {"lineNumber", i.line_number}};
}

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// A line without an amount, such as a direct item with no formula, becomes JSON null rather than
// zero, so the page can tell "no figure" apart from a figure that sums to 0.
json optional_amount(const std::optional<Money>& m) { return m ? amount_json(*m) : json(nullptr); }
// The same line as a whole number of cents, for readers that must not round; it is null in exactly
// the cases where optional_amount is.
json optional_cents(const std::optional<Money>& m) { return m ? json(m->cents) : json(nullptr); }

// Every report call also needs the organisation's standard templates on its first use.
BooksHandler with_templates(BooksHandler inner) {
  // The wrapped handler is moved into the closure, so each wrapper owns its own copy and can be
  // registered once per route.
  return [inner = std::move(inner)](const Request& req, Response& res, const Caller& caller, db::Db& db) {
    // The standard templates are ensured before the handler runs, with the current time as their
    // timestamp; if that fails, the error is replied and the inner handler never runs.
    if (auto ok = ensure_report_templates(db, caller.org_id, now_ms()); !ok) return http::reply_error(res, ok.error());
    inner(req, res, caller, db);
  };
}

// A 0/1 flag sent as a number, a digit text or a boolean; absent or null gives the default.
Result<int> flag(const json& body, std::string_view key, int fallback) {
  // nlohmann::json::find takes the key as an owning string, so the view is copied first.
  auto it = body.find(std::string(key));
  if (it == body.end() || it->is_null()) return fallback;
  // true gives 1 and false gives 0, so a checkbox can send either booleans or digits.
  if (it->is_boolean()) return it->get<bool>() ? 1 : 0;
  // Only the integers 0 and 1 are taken: 2 is refused, and a float such as 1.0 is not an integer
  // number, so it reaches the error below.
  if (it->is_number_integer() && (*it == 0 || *it == 1)) return it->get<int>();
  // Only the exact texts "0" and "1" pass; "true", " 1" or an empty string fall through to the
  // error.
  if (it->is_string() && (*it == "0" || *it == "1")) return *it == "1" ? 1 : 0;
  // The message names the key and describes the value that was sent, in whichever language tr
  // picks.
  return make_error("invalid", std::string(key) + tr(" 应为 1 或 0：", " must be 1 or 0: ") + http::describe(*it));
}

// An absent field becomes an empty string, while errors from optional_text, for example a value
// over max_length, are passed on unchanged.
Result<std::string> text_field(const json& body, std::string_view key, std::size_t max_length) {
  auto text = http::optional_text(body, key, max_length);
  if (!text) return text.error();
  return text->value_or("");
}

// ---- templates -----------------------------------------------------------------------------

void list_templates(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // The default and the maximum page size are both 1000, so a request without paging gets every
  // template in a single page.
  auto paging = http::read_paging(req, {.page_key = "pageNum", .size_key = "pageSize", .default_size = 1000, .max_size = 1000});
  if (!paging) return http::reply_error(res, paging.error());
  ReportRepository repo(db);
  // The total is counted separately from the page query, so page_json can report the full count
  // even when only one page is returned.
  auto total = repo.count_templates(caller.org_id);
  if (!total) return http::reply_error(res, total.error());
  auto page = repo.templates(caller.org_id, *paging);
  if (!page) return http::reply_error(res, page.error());
  http::reply_json(res, 200, http::page_json(to_json_array(*page), *total));
}

void template_detail(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // A path id that cannot be read is answered as 404 "not found", the same as an id that matches
  // no template, rather than as a bad request.
  auto id = path_id(req, "templateId");
  if (!id) return http::reply_error(res, 404, tr("报表模板不存在", "Report template not found"));
  reply_found(res, ReportRepository(db).find_template(caller.org_id, *id), tr("报表模板不存在", "Report template not found"));
}

// One body serves both create and update; update decides whether templateId is required and which
// status code is returned.
void save_template(const Request& req, Response& res, const Caller& caller, db::Db& db, bool update) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  ReportTemplate t;
  auto id = http::optional_id(*body, "templateId");
  if (!id) return http::reply_error(res, id.error());
  if (update && !*id) return http::reply_error(res, 400, tr("缺少模板 ID", "templateId is missing"));
  auto name = text_field(*body, "templateName", 100);
  auto code = text_field(*body, "templateCode", 64);
  auto type = text_field(*body, "templateType", 40);
  auto description = text_field(*body, "description", 1000);
  // Status defaults to 1 when it is absent or null.
  auto status = flag(*body, "status", 1);
  // The text fields are checked in the order name, code, type, description, and only the first
  // error is replied.
  for (const auto* r : {&name, &code, &type, &description})
    if (!*r) return http::reply_error(res, r->error());
  if (!status) return http::reply_error(res, status.error());
  t.id = update ? **id : 0;
  t.name = http::trim(*name);
  // Trimmed here although the page sends it as typed: a code kept with its blanks could never be
  // generated or validated by the code the page shows.
  t.code = http::trim(*code);
  t.type = http::trim(*type);
  // The description is stored as sent, leading and trailing blanks included, unlike the other
  // three text fields.
  t.description = *description;
  t.status = *status;
  // Field rules are checked before any database work, so an invalid form never opens a
  // transaction.
  if (auto ok = check_template_fields(t); !ok) return http::reply_error(res, ok.error());

  // This copy is what gets replied; on create it receives the id returned by the insert, because t
  // itself is only read inside the transaction.
  ReportTemplate saved = t;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    ReportRepository repo(tx);
    if (update) {
      // The existence check runs inside the transaction, so a template deleted meanwhile is
      // reported as not found instead of being updated silently.
      auto found = repo.find_template(caller.org_id, t.id);
      if (!found) return found.error();
      if (!*found) return make_error("not_found", tr("报表模板不存在", "Report template not found"));
    }
    // Codes are unique per organisation. Finding the template's own row under the same code on
    // update is allowed; any other row with that code is a conflict.
    auto same = repo.find_template_by_code(caller.org_id, t.code);
    if (!same) return same.error();
    if (*same && (*same)->id != t.id)
      return make_error("conflict", tr("模板编码 ", "Template code ") + t.code + tr(" 已存在", " is already used"));
    // The update's own result closes the transaction, so a failed write rolls it back.
    if (update) return repo.update_template(caller.org_id, t, now_ms());
    auto made = repo.insert_template(caller.org_id, t, now_ms());
    if (!made) return made.error();
    saved.id = *made;
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  // A create is answered with 201 and an update with 200, both carrying the saved fields.
  http::reply_json(res, update ? 200 : 201, to_json(saved));
}

void delete_template(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = path_id(req, "templateId");
  if (!id) return http::reply_error(res, 404, tr("报表模板不存在", "Report template not found"));
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    ReportRepository repo(tx);
    auto found = repo.find_template(caller.org_id, *id);
    if (!found) return found.error();
    if (!*found) return make_error("not_found", tr("报表模板不存在", "Report template not found"));
    // The template is checked under the caller's organisation first, so an id belonging to another
    // organisation is reported as not found instead of being removed.
    return repo.remove_template(caller.org_id, *id);
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// ---- items ---------------------------------------------------------------------------------

void list_items(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // A missing query parameter reaches id_from_text as empty text. An empty result asks the user to
  // pick a template, while malformed text is replied with id_from_text's own error.
  auto id = http::id_from_text(http::text_query(req, "templateId").value_or(""), "templateId");
  if (!id) return http::reply_error(res, id.error());
  if (!*id) return http::reply_error(res, 400, tr("请先选择模板", "Please select a template first"));
  ReportRepository repo(db);
  // The template is looked up under the caller's organisation before its items are read, so
  // another organisation's template id gives 404.
  auto found = repo.find_template(caller.org_id, **id);
  if (!found) return http::reply_error(res, found.error());
  if (!*found) return http::reply_error(res, 404, tr("报表模板不存在", "Report template not found"));
  auto items = repo.items(caller.org_id, **id);
  if (!items) return http::reply_error(res, items.error());
  http::reply_json(res, 200, to_json_array(*items));
}

void item_detail(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = path_id(req, "itemId");
  if (!id) return http::reply_error(res, 404, tr("报表项目不存在", "Report item not found"));
  reply_found(res, ReportRepository(db).find_item(caller.org_id, *id), tr("报表项目不存在", "Report item not found"));
}

// Levels and line numbers follow the tree after every change, so the page never sends them.
Result<void> replace_items(ReportRepository& repo, std::int64_t org_id, std::int64_t template_id) {
  // All of the template's items are read again, placed as a whole tree by place_items, and the new
  // levels and line numbers are written back. Any error from this aborts the caller's transaction.
  auto items = repo.items(org_id, template_id);
  if (!items) return items.error();
  auto placed = place_items(*items);
  if (!placed) return placed.error();
  return repo.write_placements(org_id, template_id, *placed);
}

void save_item(const Request& req, Response& res, const Caller& caller, db::Db& db, bool update) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  ReportItem item;
  auto id = http::optional_id(*body, "itemId");
  if (!id) return http::reply_error(res, id.error());
  if (update && !*id) return http::reply_error(res, 400, tr("缺少项目 ID", "itemId is missing"));
  auto template_id = http::optional_id(*body, "templateId");
  if (!template_id) return http::reply_error(res, template_id.error());
  if (!update && !*template_id) return http::reply_error(res, 400, tr("请先选择模板", "Please select a template first"));
  auto code = text_field(*body, "itemCode", 64);
  auto name = text_field(*body, "itemName", 200);
  auto parent = text_field(*body, "parentCode", 64);
  auto data_type = text_field(*body, "dataType", 20);
  auto formula_type = text_field(*body, "formulaType", 20);
  auto rule = text_field(*body, "calculationRule", 4000);
  for (const auto* r : {&code, &name, &parent, &data_type, &formula_type, &rule})
    if (!*r) return http::reply_error(res, r->error());
  // The defaults are status 1, isLeaf 0 and isShowZero 1 when a flag is absent or null.
  auto status = flag(*body, "status", 1);
  auto leaf = flag(*body, "isLeaf", 0);
  auto show_zero = flag(*body, "isShowZero", 1);
  for (const auto* r : {&status, &leaf, &show_zero})
    if (!*r) return http::reply_error(res, r->error());
  item.id = update ? **id : 0;
  item.code = http::trim(*code);
  item.name = http::trim(*name);
  item.parent_code = http::trim(*parent);
  // An empty dataType or formulaType is stored as DIRECT, which item_kind then evaluates as a
  // direct item.
  item.data_type = data_type->empty() ? "DIRECT" : http::trim(*data_type);
  item.formula_type = formula_type->empty() ? "DIRECT" : http::trim(*formula_type);
  // The calculation rule is stored as typed, without trimming, so error positions reported by the
  // formula parser match what the user wrote.
  item.rule = *rule;
  item.status = *status;
  item.is_leaf = *leaf == 1;
  item.is_show_zero = *show_zero == 1;

  // For an update this is already the item's id; for a create it is replaced by the id the insert
  // returns.
  std::int64_t saved_id = item.id;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    ReportRepository repo(tx);
    std::optional<ReportItem> before;
    if (update) {
      auto found = repo.find_item(caller.org_id, item.id);
      if (!found) return found.error();
      if (!*found) return make_error("not_found", tr("报表项目不存在", "Report item not found"));
      // The stored item is kept so the old code can be compared with the new one before writing.
      before = **found;
      // An item stays in its template; the page sends the selected one, which is the same.
      item.template_id = before->template_id;
    } else {
      item.template_id = **template_id;
    }
    // The owning template is checked under the caller's organisation, so an item can never be
    // attached to another organisation's template.
    auto owner = repo.find_template(caller.org_id, item.template_id);
    if (!owner) return owner.error();
    if (!*owner) return make_error("not_found", tr("报表模板不存在", "Report template not found"));
    // The template's type is passed in because the field rules depend on it.
    if (auto ok = check_item_fields(item, (*owner)->type); !ok) return ok;
    if (item.parent_code == item.code)
      return make_error("invalid", tr("项目不能作为自己的父级", "An item cannot be its own parent"));
    auto siblings = repo.items(caller.org_id, item.template_id);
    if (!siblings) return siblings.error();
    // An empty parent code makes the item a root, which needs no parent lookup.
    bool parent_found = item.parent_code.empty();
    // A single pass over the template's items checks that the code is unique and that the parent
    // exists. The item's own row is skipped in both checks, so an update does not collide with
    // itself.
    for (const auto& other : *siblings) {
      if (other.id != item.id && other.code == item.code)
        return make_error("conflict", tr("项目编码 ", "Item code ") + item.code + tr(" 在该模板中已存在", " is already used in this template"));
      if (other.code == item.parent_code && other.id != item.id) parent_found = true;
    }
    if (!parent_found)
      return make_error("invalid", tr("父级项目 ", "The parent item ") + item.parent_code + tr(" 不存在", " does not exist"));
    if (update) {
      // Children still point at the old code, so they are moved to the new code before the item is
      // rewritten; otherwise they would lose their parent.
      if (before->code != item.code)
        if (auto ok = repo.rename_parent(caller.org_id, item.template_id, before->code, item.code); !ok) return ok;
      if (auto ok = repo.update_item(caller.org_id, item, now_ms()); !ok) return ok;
    } else {
      auto made = repo.insert_item(caller.org_id, item, now_ms());
      if (!made) return made.error();
      saved_id = *made;
    }
    // Placement is recomputed inside the same transaction, so a failed placement also undoes the
    // insert or update.
    return replace_items(repo, caller.org_id, item.template_id);
  });
  if (!done) return http::reply_error(res, done.error());
  // The item is read again after commit, because the level and line number in the reply come from
  // replace_items and not from the request.
  auto saved = ReportRepository(db).find_item(caller.org_id, saved_id);
  if (!saved) return http::reply_error(res, saved.error());
  if (!*saved) return http::reply_error(res, 404, tr("报表项目不存在", "Report item not found"));
  http::reply_json(res, update ? 200 : 201, to_json(**saved));
}

void delete_item(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = path_id(req, "itemId");
  if (!id) return http::reply_error(res, 404, tr("报表项目不存在", "Report item not found"));
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    ReportRepository repo(tx);
    auto found = repo.find_item(caller.org_id, *id);
    if (!found) return found.error();
    if (!*found) return make_error("not_found", tr("报表项目不存在", "Report item not found"));
    auto items = repo.items(caller.org_id, (*found)->template_id);
    if (!items) return items.error();
    // Deletion is refused while any item names this one as its parent, so the tree never keeps
    // orphans.
    for (const auto& other : *items)
      if (other.parent_code == (*found)->code)
        return make_error("conflict", tr("该项目下还有子项目，请先删除子项目", "This item has child items; delete them first"));
    if (auto ok = repo.remove_item(caller.org_id, *id); !ok) return ok;
    // The remaining items are placed again, which closes the gap in line numbers left by the
    // removed item.
    return replace_items(repo, caller.org_id, (*found)->template_id);
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// ---- statements ----------------------------------------------------------------------------

void validate(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // The template code is required in the query; the period is optional and is passed as absent
  // when it is not given.
  auto code = http::text_query(req, "templateCode");
  if (!code) return http::reply_error(res, 400, tr("请先选择报表模板", "Please select a report template first"));
  auto period = http::text_query(req, "period");
  auto checked = validate_template(db, caller.org_id, *code,
                                   period ? std::optional<std::string_view>{*period} : std::nullopt);
  if (!checked) return http::reply_error(res, checked.error());
  // A passing check replies only valid:true; every failure comes back as the error from
  // validate_template.
  http::reply_json(res, 200, {{"valid", true}});
}

void generate(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto code = text_field(*body, "templateCode", 64);
  auto period = text_field(*body, "period", 20);
  auto compare = text_field(*body, "comparePeriod", 20);
  auto unit = text_field(*body, "amountUnit", 10);
  for (const auto* r : {&code, &period, &compare, &unit})
    if (!*r) return http::reply_error(res, r->error());
  if (http::trim(*code).empty()) return http::reply_error(res, 400, tr("请先选择报表模板", "Please select a report template first"));
  if (http::trim(*period).empty()) return http::reply_error(res, 400, tr("请选择报表期间", "Please select a report period"));
  const std::string compare_period = http::trim(*compare);
  auto compare_type = text_field(*body, "compareType", 20);
  if (!compare_type) return http::reply_error(res, compare_type.error());
  // An absent or empty compareType means a period comparison; any text other than the three names
  // is refused.
  Comparison comparison = Comparison::period;
  if (const auto type = http::trim(*compare_type); type == "YEAR_TO_DATE") comparison = Comparison::year_to_date;
  else if (type == "YEAR_OPENING") comparison = Comparison::year_opening;
  else if (!type.empty() && type != "PERIOD")
    return http::reply_error(res, 400, tr("对比方式应为 PERIOD、YEAR_TO_DATE 或 YEAR_OPENING",
                                          "The comparison should be PERIOD, YEAR_TO_DATE or YEAR_OPENING"));
  // An empty comparePeriod is passed as nullopt instead of an empty code.
  auto statement = generate_statement(db, caller.org_id, *code, http::trim(*period),
                                      compare_period.empty() ? std::nullopt : std::optional<std::string_view>{compare_period},
                                      comparison);
  if (!statement) return http::reply_error(res, statement.error());

  json items = json::array();
  for (const auto& line : statement->lines) {
    std::optional<Money> change;
    std::optional<std::string> rate;
    // A change and a rate are worked out only when something is compared, either a compare period
    // or a year-based comparison. Otherwise both stay null on every line.
    if (statement->compare_period || statement->comparison != Comparison::period) {
      try {
        // A missing amount or comparison counts as zero here. Money subtraction throws
        // MoneyOverflow when the result does not fit, and that ends the whole reply with 400.
        change = line.amount.value_or(Money{}) - line.comparison.value_or(Money{});
      } catch (const MoneyOverflow&) {
        return http::reply_error(res, 400, tr("增减额超出可记录的范围", "A change is larger than the books can hold"));
      }
      // Example: amount 112.50 against 100.00 gives "12.50%", while any amount against a zero
      // comparison gives null.
      rate = change_rate(line.amount.value_or(Money{}), line.comparison.value_or(Money{}));
    }
    items.push_back({{"itemId", std::to_string(line.item.id)},
                     {"itemCode", line.item.code},
                     {"itemName", line.item.name},
                     {"itemLevel", line.item.level},
                     {"lineNumber", line.item.line_number},
                     {"amount", optional_amount(line.amount)},
                     {"comparisonAmount", optional_amount(line.comparison)},
                     {"changeAmount", optional_amount(change)},
                     {"changeRate", rate ? json(*rate) : json(nullptr)},
                     {"amountCents", optional_cents(line.amount)},
                     {"comparisonAmountCents", optional_cents(line.comparison)},
                     {"changeAmountCents", optional_cents(change)},
                     {"subjectCodes", line.subject_codes},
                     {"isHeading", line.heading}});
  }
  // Statements count posted vouchers only, so the page says how many of the period's are left out.
  std::int64_t unposted = 0;
  // The period code is the one the statement resolved, not the raw request text, and it is looked
  // up to count the period's unposted vouchers.
  auto found = PeriodRepository(db).find_by_code(caller.org_id, statement->period);
  if (!found) return http::reply_error(res, found.error());
  // A period code that is not found in the period setup leaves the count at 0 instead of failing
  // the statement.
  if (*found) {
    auto counted = VoucherRepository(db).count_unposted(caller.org_id, (*found)->id);
    if (!counted) return http::reply_error(res, counted.error());
    unposted = *counted;
  }
  // Amounts are in yuan whatever unit was asked for: the page divides by its unit, so scaling here
  // as well would divide twice.
  http::reply_json(res, 200,
                   {{"templateCode", statement->header.code},
                    {"templateName", statement->header.name},
                    {"templateType", statement->header.type},
                    {"period", statement->period},
                    {"comparePeriod", statement->compare_period ? json(*statement->compare_period) : json(nullptr)},
                    {"compareType", statement->comparison == Comparison::year_to_date   ? "YEAR_TO_DATE"
                                    : statement->comparison == Comparison::year_opening ? "YEAR_OPENING"
                                                                                        : "PERIOD"},
                    {"amountUnit", unit->empty() ? "1" : *unit},
                    {"unpostedVouchers", unposted},
                    {"items", std::move(items)}});
}

}  // namespace

// save_template and save_item are registered unwrapped, so a template or item can be saved without
// first ensuring the standard templates; every read and delete route ensures them first.
void register_report_routes(http::Router& router, db::Db& db) {
  register_record_routes(router, db, "finance/accounting/report-templates", "templateId",
                         {with_templates(list_templates), with_templates(template_detail), save_template,
                          with_templates(delete_template)});
  register_record_routes(router, db, "finance/accounting/report-items", "itemId",
                         {with_templates(list_items), with_templates(item_detail), save_item, with_templates(delete_item)});
  // Both statement routes are POST: validate reads the template code and period with text_query,
  // while generate reads them from the JSON body.
  router.post("finance/accounting/report/validate", with_books(db, with_templates(validate)));
  router.post("finance/accounting/report/generate", with_books(db, with_templates(generate)));
}

}  // namespace tovrel::accounting
