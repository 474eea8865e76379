// Custom fee items: the list with whether a saved formula uses each item, add or rename in one
// call, and delete, refused while a formula uses the item (the formula would stop computing).
#include "clock.h"
#include "date.h"
#include "errors.h"
#include "http/body.h"
#include "http/reply.h"
#include "http/paging.h"
#include "i18n.h"
#include "profit/custom_fee_items_repository.h"
#include "profit/custom_fee_items_rules.h"
#include "profit/profit_report_repository.h"
#include "profit/profit_routes.h"

namespace tovrel::profit {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

const std::string kBase = "finance/erp/fin/userItem/";

using Handler = void (*)(const Request&, Response&, const Caller&, db::Db&);
http::Handler with_db(db::Db& db, Handler inner) {
  return [&db, inner](const Request& req, Response& res, const Caller& caller) { inner(req, res, caller, db); };
}

// The id from the query, else the body: the delete call has carried it in either.
Result<std::optional<std::int64_t>> id_of(const Request& req, const json& body) {
  if (auto text = http::text_query(req, "id")) return http::id_from_text(*text, "id");
  return http::optional_id(body, "id");
}

// The organisation's saved gross-profit formula, which names items by their names.
Result<std::vector<std::string>> saved_formulas(db::Sql& sql, std::int64_t org_id) {
  auto saved = load_formula(sql, org_id);
  if (!saved) return saved.error();
  if (!*saved) return std::vector<std::string>{};
  return std::vector<std::string>{(*saved)->text};
}

bool used_by_any(const std::vector<std::string>& formulas, const std::string& name) {
  for (const auto& f : formulas)
    if (formula_uses(f, name)) return true;
  return false;
}

void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "size", .default_size = 10, .max_size = 100});
  if (!paging) return http::reply_error(res, paging.error());
  auto page = CustomFeeItemsRepository(db).page(caller.org_id, *paging);
  if (!page) return http::reply_error(res, page.error());
  auto formulas = saved_formulas(db, caller.org_id);
  if (!formulas) return http::reply_error(res, formulas.error());
  json rows = json::array();
  for (const auto& item : page->rows)
    rows.push_back({{"id", std::to_string(item.id)},
                    {"name", item.name},
                    {"createdate", local_time_text(item.created_at_ms)},
                    {"isused", used_by_any(*formulas, item.name)}});
  http::reply_json(res, 200, http::page_json(std::move(rows), page->total, "rows"));
}

void handle_save(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto id = id_of(req, *body);
  if (!id) return http::reply_error(res, id.error());
  // The byte bound only keeps a huge text out of the checks; the rule counts characters.
  auto raw = http::optional_text(*body, "name", 200);
  if (!raw) return http::reply_error(res, raw.error());
  auto name = checked_fee_item_name(raw->value_or(""));
  if (!name) return http::reply_error(res, name.error());
  std::int64_t saved_id = 0;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    CustomFeeItemsRepository repo(tx);
    if (!*id) {
      auto made = repo.add(caller.org_id, *name, now_ms());
      if (!made) return made.error();
      saved_id = *made;
      return {};
    }
    saved_id = **id;
    auto before = repo.find(caller.org_id, saved_id);
    if (!before) return before.error();
    if (!*before) return not_found(tr("费用项不存在", "Fee item not found"));
    // A formula naming the old name would silently lose the item.
    if ((*before)->name != *name) {
      auto formulas = saved_formulas(tx, caller.org_id);
      if (!formulas) return formulas.error();
      if (used_by_any(*formulas, (*before)->name))
        return conflict(tr("费用项「", "The fee item \"") + (*before)->name +
                        tr("」已被利润公式引用，请先修改公式", "\" is used by the profit formula; change the formula first"));
    }
    return repo.rename(caller.org_id, saved_id, *name, now_ms());
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, 200, {{"id", std::to_string(saved_id)}});
}

void handle_delete(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto id = id_of(req, *body);
  if (!id) return http::reply_error(res, id.error());
  if (!*id) return http::reply_error(res, 400, tr("缺少费用项 id", "Missing fee item id"));
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    CustomFeeItemsRepository repo(tx);
    auto item = repo.find(caller.org_id, **id);
    if (!item) return item.error();
    if (!*item) return not_found(tr("费用项不存在", "Fee item not found"));
    auto formulas = saved_formulas(tx, caller.org_id);
    if (!formulas) return formulas.error();
    if (used_by_any(*formulas, (*item)->name))
      return conflict(tr("费用项「", "The fee item \"") + (*item)->name +
                      tr("」已被利润公式引用，不能删除", "\" is used by the profit formula and cannot be deleted"));
    // The expense book's postings keep naming the item (a reversed one too, for its history).
    auto posted = tx.query_one("SELECT 1 FROM fund_postings WHERE org_id = ? AND custom_fee_item_id = ?", caller.org_id, **id);
    if (!posted) return posted.error();
    if (*posted)
      return conflict(tr("费用项「", "The fee item \"") + (*item)->name +
                      tr("」已有费用流水记在其下，不能删除", "\" has expense entries booked under it and cannot be deleted"));
    return repo.remove(caller.org_id, **id);
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

}  // namespace

void register_custom_fee_items_routes(http::Router& router, db::Db& db) {
  router.post(kBase + "getFinList", with_db(db, handle_list));
  router.post(kBase + "saveFinItemName", with_db(db, handle_save));
  // A delete changes data, so it is a POST like every other change here: a GET could be set off by
  // a link or a prefetch.
  router.post(kBase + "deleteFinItem", with_db(db, handle_delete));
}

}  // namespace tovrel::profit
