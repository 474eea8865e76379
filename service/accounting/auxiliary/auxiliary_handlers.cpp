// Auxiliary type and item calls: parse, ask the rules, then the repository, then reply. A delete
// checks the entries that use the record in the same transaction that removes it.
#include "accounting/auxiliary/auxiliary_handlers.h"

#include "accounting/auxiliary/auxiliary_repository.h"
#include "accounting/handler_support.h"
#include "date.h"
#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "i18n.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::accounting {

// Both the page's names and the pickers' (id, name) travel; the id is also given as text, which
// the pickers compare with.
nlohmann::json to_json(const AuxiliaryType& t) {
  // typeId goes out as a number, while id carries the same value as text.
  return {{"typeId", t.id}, {"typeCode", t.code}, {"typeName", t.name}, {"id", std::to_string(t.id)}, {"name", t.name}};
}

// createdTime holds only the UTC day of created_at_ms, so the time of day is dropped. itemId and
// typeId stay numbers while id is text.
nlohmann::json to_json(const AuxiliaryItem& i) {
  return {{"itemId", i.id},
          {"typeId", i.type_id},
          {"itemCode", i.code},
          {"itemName", i.name},
          {"status", i.status},
          {"createdTime", utc_date_of(i.created_at_ms).to_string()},
          {"id", std::to_string(i.id)},
          {"name", i.name}};
}

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Serves both as the largest accepted pageSize and as the row limit of every type query, for the
// list and the export alike.
constexpr std::int64_t kMaxTypes = 1000;
// The pickers ask for every item of a type (or of all types) in one answer.
constexpr std::int64_t kMaxPickerItems = 5000;

std::string type_missing() { return tr("辅助核算类别不存在", "Auxiliary category not found"); }
std::string item_missing() { return tr("辅助核算项目不存在", "Auxiliary item not found"); }

// ---- types ---------------------------------------------------------------------------------

// Read like the item filter: a text past the limit is refused, not handed to LIKE (SQLite fails
// a pattern longer than its limit, which would answer a fault).
Result<AuxiliaryTypeFilter> type_filter_from(const json& body) {
  // Each text is read with a 200-character cap, and any error from optional_text is returned as
  // is. A value that trims to empty leaves that part of the filter unset.
  AuxiliaryTypeFilter f;
  for (auto [key, target] : {std::pair{"typeName", &f.name_part}, std::pair{"typeCode", &f.code_part}}) {
    auto text = http::optional_text(body, key, 200);
    if (!text) return text.error();
    if (*text && !http::trim(**text).empty()) *target = http::trim(**text);
  }
  return f;
}

// A malformed pageNum or pageSize is still refused through read_paging before any query runs.
void handle_type_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto paging = http::read_paging(req, {.page_key = "pageNum", .size_key = "pageSize", .default_size = kMaxTypes,
                                        .max_size = kMaxTypes});
  if (!paging) return http::reply_error(res, paging.error());
  // Unlike the export, the list takes its filter straight from the query string.
  AuxiliaryTypeFilter filter{http::text_query(req, "typeName"), http::text_query(req, "typeCode")};
  // The page shows the list ten at a time itself; every matching type comes in one bare array.
  auto types = AuxiliaryRepository(db).types(caller.org_id, filter, kMaxTypes);
  if (!types) return http::reply_error(res, types.error());
  http::reply_json(res, 200, to_json_array(*types));
}

void handle_type_detail(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // An id that cannot be read from the path answers 404 with the same message as an unknown type.
  auto id = path_id(req, "typeId");
  if (!id) return http::reply_error(res, 404, type_missing());
  reply_found(res, AuxiliaryRepository(db).find_type(caller.org_id, *id), type_missing());
}

// On update the body must carry typeId; on create, t.id keeps the default of AuxiliaryType. An
// absent name or code becomes an empty string after trimming, and check_type_fields decides
// whether that is acceptable.
Result<AuxiliaryType> parse_type(const Request& req, bool update) {
  auto body = http::json_body(req);
  if (!body) return body.error();
  AuxiliaryType t;
  if (update) {
    auto id = http::optional_id(*body, "typeId");
    if (!id) return id.error();
    // optional_id succeeds with nothing when the key is absent, so here that absence becomes an
    // invalid-input error.
    if (!*id) return invalid(tr("缺少 typeId", "Missing typeId"));
    t.id = **id;
  }
  auto name = http::optional_text(*body, "typeName", 400);
  if (!name) return name.error();
  auto code = http::optional_text(*body, "typeCode", 400);
  if (!code) return code.error();
  t.name = http::trim(name->value_or(""));
  t.code = http::trim(code->value_or(""));
  if (auto ok = check_type_fields(t); !ok) return ok.error();
  return t;
}

Error type_code_taken(const std::string& code) {
  return conflict(tr("类型编码 ", "Category code ") + code + tr(" 已存在", " already exists"));
}

void handle_type_save(const Request& req, Response& res, const Caller& caller, db::Db& db, bool update) {
  auto in = parse_type(req, update);
  if (!in) return http::reply_error(res, in.error());
  std::optional<AuxiliaryType> saved;
  // The existence check, the code check and the write share one transaction. saved is filled only
  // when the lambda succeeds, so the reply dereferences it only when done holds.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    AuxiliaryRepository repo(tx);
    if (update) {
      auto found = repo.find_type(caller.org_id, in->id);
      if (!found) return found.error();
      if (!*found) return not_found(type_missing());
    }
    // Passing the record's own id lets an update keep its own code; on create it passes the id
    // that parse_type left unset.
    auto taken = repo.type_code_taken(caller.org_id, in->code, in->id);
    if (!taken) return taken.error();
    if (*taken) return type_code_taken(in->code);
    AuxiliaryType t = *in;
    if (update) {
      // A duplicate error from the write itself is reported with the same conflict message as the
      // pre-check; any other error passes through unchanged.
      if (auto ok = repo.update_type(caller.org_id, t); !ok)
        return ok.error().code == "duplicate" ? Result<void>(type_code_taken(t.code)) : ok;
    } else {
      auto id = repo.insert_type(caller.org_id, t, now_ms());
      // Only a duplicate error is rewritten; any other insert error is returned unchanged.
      if (!id) return id.error().code == "duplicate" ? type_code_taken(t.code) : id.error();
      t.id = *id;
    }
    saved = t;
    return {};
  });
  reply_saved(res, done ? Result<AuxiliaryType>(*saved) : Result<AuxiliaryType>(done.error()), update);
}

void handle_type_delete(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = path_id(req, "typeId");
  if (!id) return http::reply_error(res, 404, type_missing());
  // The lookup, both usage queries, the rule check and the removal run in one transaction. Any
  // error returned inside the lambda ends it and becomes the reply.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    AuxiliaryRepository repo(tx);
    auto found = repo.find_type(caller.org_id, *id);
    if (!found) return found.error();
    if (!*found) return not_found(type_missing());
    auto using_it = repo.entries_with_type(caller.org_id, *id);
    if (!using_it) return using_it.error();
    auto kept_by = repo.subjects_keeping(caller.org_id, *id);
    if (!kept_by) return kept_by.error();
    // check_can_delete_type receives the found record and both usage results, and its error is
    // returned unchanged.
    if (auto ok = check_can_delete_type(**found, *using_it, *kept_by); !ok) return ok;
    return repo.remove_type(caller.org_id, *id);
  });
  if (!done) return http::reply_error(res, done.error());
  // A successful delete answers with no body.
  http::reply_no_content(res);
}

void handle_type_export(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // The export reads its filter from a JSON body, length-checked by type_filter_from, rather than
  // from the query string.
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto filter = type_filter_from(*body);
  if (!filter) return http::reply_error(res, filter.error());
  // At most kMaxTypes rows are written, the same cap the list uses.
  auto types = AuxiliaryRepository(db).types(caller.org_id, *filter, kMaxTypes);
  if (!types) return http::reply_error(res, types.error());
  // Each column is given as a header text and a width.
  auto sheet = xlsx::SheetWriter::create(tr("辅助核算类别", "Auxiliary categories"),
                                         {{tr("类型名称", "Category Name"), 24}, {tr("类型编码", "Category Code"), 16}});
  if (!sheet) return http::reply_error(res, sheet.error());
  for (const auto& t : *types)
    if (auto ok = (*sheet)->add_row({t.name, t.code}); !ok) return http::reply_error(res, ok.error());
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  http::reply_file(res, *file, xlsx::kContentType, "auxiliaryTypes_" + std::to_string(now_ms()) + ".xlsx");
}

// ---- items ---------------------------------------------------------------------------------

Result<std::optional<int>> status_value(std::optional<std::int64_t> value) {
  // An absent status means no status filter; 0 and 1 pass through as int, and any other value,
  // such as 2 or -1, is refused as invalid input.
  if (!value) return std::optional<int>{};
  if (*value != 0 && *value != 1)
    return invalid(tr("状态只能是 1（启用）或 0（停用）", "The status must be 1 (enabled) or 0 (disabled)"));
  return std::optional<int>{static_cast<int>(*value)};
}

Result<AuxiliaryItemFilter> item_filter_from(const json& body) {
  AuxiliaryItemFilter f;
  // typeId is kept as given, or left empty when absent. The code and name parts follow the type
  // filter's 200-character and blank rules, and status goes through status_value.
  auto type_id = http::optional_id(body, "typeId");
  if (!type_id) return type_id.error();
  f.type_id = *type_id;
  for (auto [key, target] : {std::pair{"itemCode", &f.code_part}, std::pair{"itemName", &f.name_part}}) {
    auto text = http::optional_text(body, key, 200);
    if (!text) return text.error();
    if (*text && !http::trim(**text).empty()) *target = http::trim(**text);
  }
  auto status = http::optional_integer(body, "status");
  if (!status) return status.error();
  auto checked = status_value(*status);
  if (!checked) return checked.error();
  f.status = *checked;
  return f;
}

void handle_item_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // The query read as a body, so that the list and the export read their filter the same way.
  json query = json::object();
  // Only keys present in the query are copied, each as a JSON string, so an absent key also reads
  // as absent in item_filter_from.
  for (const char* key : {"typeId", "itemCode", "itemName", "status"})
    if (auto value = http::text_query(req, key)) query[key] = *value;
  auto filter = item_filter_from(query);
  if (!filter) return http::reply_error(res, filter.error());
  AuxiliaryRepository repo(db);
  // The page asks for a page (pageNum); the item picker asks for every item of a type at once.
  if (!http::text_query(req, "pageNum")) {
    // Asks for page 1 with a size of kMaxPickerItems, so the picker gets at most 5000 items in a
    // bare array with no total.
    auto items = repo.page_items(caller.org_id, *filter, {1, kMaxPickerItems});
    if (!items) return http::reply_error(res, items.error());
    return http::reply_json(res, 200, to_json_array(*items));
  }
  // The paged form defaults to 10 rows, and no max_size is passed here.
  auto paging = http::read_paging(req, {.page_key = "pageNum", .size_key = "pageSize", .default_size = 10});
  if (!paging) return http::reply_error(res, paging.error());
  // The count comes first, so the total is reported even when the requested page holds no rows.
  auto total = repo.count_items(caller.org_id, *filter);
  if (!total) return http::reply_error(res, total.error());
  json rows = json::array();
  // When the page starts at or past the last match, the row query is skipped and rows stays an
  // empty array.
  if (*total > paging->offset()) {
    auto items = repo.page_items(caller.org_id, *filter, *paging);
    if (!items) return http::reply_error(res, items.error());
    rows = to_json_array(*items);
  }
  http::reply_json(res, 200, http::page_json(std::move(rows), *total));
}

void handle_item_detail(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = path_id(req, "itemId");
  if (!id) return http::reply_error(res, 404, item_missing());
  reply_found(res, AuxiliaryRepository(db).find_item(caller.org_id, *id), item_missing());
}

// created_at_ms is kept apart from item.created_at_ms, so an omitted createdTime can be told apart
// from a given one.
struct ItemInput {
  AuxiliaryItem item;
  std::optional<std::int64_t> created_at_ms;  // absent: now for a new item, kept on an update
};

Result<ItemInput> parse_item(const Request& req, bool update) {
  auto body = http::json_body(req);
  if (!body) return body.error();
  ItemInput in;
  if (update) {
    auto id = http::optional_id(*body, "itemId");
    if (!id) return id.error();
    if (!*id) return invalid(tr("缺少 itemId", "Missing itemId"));
    in.item.id = **id;
  }
  auto type_id = http::optional_id(*body, "typeId");
  if (!type_id) return type_id.error();
  // An absent typeId becomes 0 here and is left to check_item_fields and the type lookup in the
  // save.
  in.item.type_id = type_id->value_or(0);
  auto code = http::optional_text(*body, "itemCode", 400);
  if (!code) return code.error();
  auto name = http::optional_text(*body, "itemName", 400);
  if (!name) return name.error();
  in.item.code = http::trim(code->value_or(""));
  in.item.name = http::trim(name->value_or(""));
  auto status = http::optional_integer(*body, "status");
  if (!status) return status.error();
  // An absent status means enabled (1).
  in.item.status = static_cast<int>(status->value_or(1));
  if (auto ok = check_item_fields(in.item); !ok) return ok.error();
  // createdTime is read as text of at most 40 characters, and a value that trims to empty counts
  // as absent.
  auto created = http::optional_text(*body, "createdTime", 40);
  if (!created) return created.error();
  if (*created && !http::trim(**created).empty()) {
    const std::string text = http::trim(**created);
    // Only the parsed day is kept; utc_ms_of turns it into milliseconds, which matches the
    // day-only createdTime that to_json sends back.
    auto day = Date::parse_day_of(text);
    if (!day) return invalid(tr("创建时间无效，格式应为 YYYY-MM-DD：", "The created time is not valid; use YYYY-MM-DD: ") + text);
    in.created_at_ms = utc_ms_of(*day);
  }
  return in;
}

Error item_code_taken(const std::string& code) {
  return conflict(tr("项目编码 ", "Item code ") + code + tr(" 在该类别下已存在", " already exists in this category"));
}

void handle_item_save(const Request& req, Response& res, const Caller& caller, db::Db& db, bool update) {
  auto in = parse_item(req, update);
  if (!in) return http::reply_error(res, in.error());
  std::optional<AuxiliaryItem> saved;
  // The type check, the item lookup, the type-move rule, the timestamp choice, the code check and
  // the write all run in one transaction.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    AuxiliaryRepository repo(tx);
    const std::int64_t org = caller.org_id;
    AuxiliaryItem item = in->item;
    auto type = repo.find_type(org, item.type_id);
    if (!type) return type.error();
    // A type named in the body that does not exist counts as invalid input, whereas an unknown
    // item on update answers not-found.
    if (!*type) return invalid(type_missing());
    if (update) {
      auto found = repo.find_item(org, item.id);
      if (!found) return found.error();
      if (!*found) return not_found(item_missing());
      // Entries carry the type beside the item; moving a used item to another type would leave
      // them tagged with a pair that no longer belongs together.
      if ((*found)->type_id != item.type_id) {
        auto using_it = repo.entries_with_item(org, item.id);
        if (!using_it) return using_it.error();
        if (*using_it > 0)
          return conflict(tr("辅助核算项目 ", "Auxiliary item ") + (*found)->code + tr(" 已被 ", " is used by ") +
                          std::to_string(*using_it) +
                          tr(" 条凭证分录使用，不能改到其他类别", " voucher entries and cannot move to another category"));
      }
      // On update, an omitted createdTime keeps the stored value; on create, it falls back to the
      // current time.
      item.created_at_ms = in->created_at_ms.value_or((*found)->created_at_ms);
    } else {
      item.created_at_ms = in->created_at_ms.value_or(now_ms());
    }
    // The check is scoped to item.type_id and skips item.id itself, so an update keeps its own
    // code. On create, the id is still the one parse_item left unset.
    auto taken = repo.item_code_taken(org, item.type_id, item.code, item.id);
    if (!taken) return taken.error();
    if (*taken) return item_code_taken(item.code);
    if (update) {
      // As for types, a duplicate from the write becomes the same conflict reply as the pre-check.
      if (auto ok = repo.update_item(org, item); !ok)
        return ok.error().code == "duplicate" ? Result<void>(item_code_taken(item.code)) : ok;
    } else {
      auto id = repo.insert_item(org, item);
      if (!id) return id.error().code == "duplicate" ? item_code_taken(item.code) : id.error();
      item.id = *id;
    }
    saved = item;
    return {};
  });
  reply_saved(res, done ? Result<AuxiliaryItem>(*saved) : Result<AuxiliaryItem>(done.error()), update);
}

void handle_item_delete(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = path_id(req, "itemId");
  if (!id) return http::reply_error(res, 404, item_missing());
  // The lookup, the usage query, the rule check and the removal share one transaction, so the
  // check and the delete see the same state.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    AuxiliaryRepository repo(tx);
    auto found = repo.find_item(caller.org_id, *id);
    if (!found) return found.error();
    if (!*found) return not_found(item_missing());
    auto using_it = repo.entries_with_item(caller.org_id, *id);
    if (!using_it) return using_it.error();
    if (auto ok = check_can_delete_item(**found, *using_it); !ok) return ok;
    return repo.remove_item(caller.org_id, *id);
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

void handle_item_export(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto filter = item_filter_from(*body);
  if (!filter) return http::reply_error(res, filter.error());
  AuxiliaryRepository repo(db);
  auto total = repo.count_items(caller.org_id, *filter);
  if (!total) return http::reply_error(res, total.error());
  // The count is checked against the sheet's row limit before any row is loaded, so an oversized
  // export answers too_large and no file is built.
  if (*total > xlsx::kMaxDataRows)
    return http::reply_error(res, too_large(tr("导出的项目过多，请缩小筛选范围", "Too many items to export; narrow the filter")));
  // All matches come in one page; max(total, 1) keeps the page size at least 1 when nothing
  // matches, which leaves a sheet of headers only.
  auto items = repo.page_items(caller.org_id, *filter, {1, std::max<std::int64_t>(*total, 1)});
  if (!items) return http::reply_error(res, items.error());
  auto sheet = xlsx::SheetWriter::create(tr("辅助核算项目", "Auxiliary items"), {{tr("项目编码", "Item Code"), 16},
                                                                                 {tr("项目名称", "Item Name"), 28},
                                                                                 {tr("状态", "Status"), 10},
                                                                                 {tr("创建时间", "Created Time"), 14}});
  if (!sheet) return http::reply_error(res, sheet.error());
  for (const auto& i : *items) {
    // Status 1 reads as enabled and any other value as disabled, and the created column gets only
    // the UTC day.
    auto ok = (*sheet)->add_row({i.code, i.name, i.status == 1 ? tr("启用", "Enabled") : tr("停用", "Disabled"),
                                 utc_date_of(i.created_at_ms)});
    if (!ok) return http::reply_error(res, ok.error());
  }
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  http::reply_file(res, *file, xlsx::kContentType, "auxiliaryItems_" + std::to_string(now_ms()) + ".xlsx");
}

}  // namespace

// Each resource gets a POST export route wrapped by with_books, plus its list, detail, save and
// delete handlers passed to register_record_routes under the given id key.
void register_auxiliary_routes(http::Router& router, db::Db& db) {
  const std::string base = "finance/accounting/";
  router.post(base + "auxiliary-types/export", with_books(db, handle_type_export));
  register_record_routes(router, db, base + "auxiliary-types", "typeId",
                         {handle_type_list, handle_type_detail, handle_type_save, handle_type_delete});
  router.post(base + "auxiliary-items/export", with_books(db, handle_item_export));
  register_record_routes(router, db, base + "auxiliary-items", "itemId",
                         {handle_item_list, handle_item_detail, handle_item_save, handle_item_delete});
}

}  // namespace tovrel::accounting
