// Fund account, payment method and fee item calls. The calls that the interface sends a whole
// account object to (set or unset default, delete) read only its id: a body could otherwise carry a
// balance, another organisation or a changed name, and none of those is the call's business.
#include "errors.h"
#include "funds/accounts/account_repository.h"
#include "funds/funds_support.h"
#include "i18n.h"

namespace tovrel::funds {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// The id goes out twice, as a string under "id" and as a number under "accountId", and the name
// also goes out twice. paymeth is the method id as a string, or null when the account has none.
// The balance is sent as text from to_string.
json account_json(const FundAccount& a) {
  return {{"id", std::to_string(a.id)},
          {"accountId", a.id},
          {"name", a.name},
          {"accountName", a.name},
          {"accountNo", a.account_no},
          {"bankName", a.bank_name},
          {"currency", a.currency},
          {"paymeth", a.method_id ? json(std::to_string(*a.method_id)) : json(nullptr)},
          {"paymethName", a.method_name},
          {"isdefault", a.is_default},
          {"balance", a.balance.to_string()}};
}

// A failed list is answered through reply_error; otherwise the reply is 200 with a JSON array,
// possibly empty.
void reply_accounts(Response& res, const Result<std::vector<FundAccount>>& list) {
  if (!list) return http::reply_error(res, list.error());
  json out = json::array();
  for (const auto& a : *list) out.push_back(account_json(a));
  http::reply_json(res, 200, out);
}

// Runs change in one transaction and answers 204, or the refusal.
void reply_changed(Response& res, db::Db& db, const std::function<Result<void>(AccountRepository&)>& change) {
  // The repository is bound to the transaction handle, so whatever change writes commits or fails
  // together. Its error is the one passed to reply_error.
  auto done = db.transaction([&](db::Sql& tx) {
    AccountRepository repo(tx);
    return change(repo);
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// There are three outcomes: a malformed id passes id_field's error through, an absent id becomes
// invalid "Missing <key>", and otherwise the id itself. id_field is given both the request and the
// body to look in.
Result<std::int64_t> required_id(const Request& req, const json& body, std::string_view key) {
  auto id = id_field(req, body, key);
  if (!id) return id.error();
  if (!*id) return invalid(tr("缺少 ", "Missing ") + std::string(key));
  return **id;
}

// Reads "name" through text_field, passing 100 as its limit. A missing name becomes invalid with
// the caller's Chinese and English message.
Result<std::string> name_field(const Request& req, const json& body, std::string_view missing_zh, std::string_view missing_en) {
  auto name = text_field(req, body, "name", 100);
  if (!name) return name.error();
  if (!*name) return invalid(tr(missing_zh, missing_en));
  return **name;
}

// The account calls whose body is an account object: only its id is read.
using AccountChange = Result<void> (*)(AccountRepository&, const Caller&, std::int64_t id);
// A plain function pointer, so only captureless lambdas fit, and they receive just the repository,
// caller and id. The body must still be valid JSON even though nothing but id is read from it.
http::Handler account_change(db::Db& db, AccountChange change) {
  return with_funds(db, [change](const Request& req, Response& res, const Caller& caller, db::Db& d) {
    auto body = http::json_body(req);
    if (!body) return http::reply_error(res, body.error());
    auto id = required_id(req, *body, "id");
    if (!id) return http::reply_error(res, id.error());
    // Capturing by reference holds because reply_changed runs the change before this handler
    // returns.
    reply_changed(res, d, [&](AccountRepository& repo) { return change(repo, caller, *id); });
  });
}

}  // namespace

void register_account_routes(http::Router& router, db::Db& db) {
  // The fund account picker reads this list too.
  router.get("finance/erp/account/getAccountAll", with_funds(db, [](const Request&, Response& res, const Caller& caller, db::Db& d) {
               // This route and findAccountArchiveAll differ only in the flag passed to list:
               // false here, true there.
               reply_accounts(res, AccountRepository(d).list(caller.org_id, false));
             }));
  router.get("finance/erp/account/findAccountArchiveAll",
             with_funds(db, [](const Request&, Response& res, const Caller& caller, db::Db& d) {
               reply_accounts(res, AccountRepository(d).list(caller.org_id, true));
             }));
  router.get("finance/erp/account/getPaymentMethod", with_funds(db, [](const Request&, Response& res, const Caller& caller, db::Db& d) {
               auto methods = AccountRepository(d).methods(caller.org_id);
               if (!methods) return http::reply_error(res, methods.error());
               json out = json::array();
               // Each method is sent with its id as a string and its position under findex.
               for (const auto& m : *methods) out.push_back({{"id", std::to_string(m.id)}, {"name", m.name}, {"findex", m.index}});
               http::reply_json(res, 200, out);
             }));

  router.post("finance/erp/account/saveAccount", with_funds(db, [](const Request& req, Response& res, const Caller& caller, db::Db& d) {
                auto body = http::json_body(req);
                if (!body) return http::reply_error(res, body.error());
                auto name = name_field(req, *body, "名称不能为空！", "Name cannot be empty!");
                if (!name) return http::reply_error(res, name.error());
                // A payment method id is required, so an account cannot be saved without one.
                auto method = required_id(req, *body, "paymeth");
                if (!method) return http::reply_error(res, method.error());
                std::int64_t id = 0;
                // id is set inside the transaction and is only read once done has succeeded. The
                // reply is then 201 with the new id as a string.
                auto done = d.transaction([&](db::Sql& tx) -> Result<void> {
                  auto made = AccountRepository(tx).add(caller.org_id, *name, *method, now_ms());
                  if (!made) return made.error();
                  id = *made;
                  return {};
                });
                if (!done) return http::reply_error(res, done.error());
                http::reply_json(res, 201, {{"id", std::to_string(id)}});
              }));
  router.post("finance/erp/account/updateAccountName",
              with_funds(db, [](const Request& req, Response& res, const Caller& caller, db::Db& d) {
                auto body = http::json_body(req);
                if (!body) return http::reply_error(res, body.error());
                auto id = required_id(req, *body, "id");
                if (!id) return http::reply_error(res, id.error());
                auto name = name_field(req, *body, "名称不能为空！", "Name cannot be empty!");
                if (!name) return http::reply_error(res, name.error());
                reply_changed(res, d, [&](AccountRepository& repo) { return repo.rename(caller.org_id, *id, *name); });
              }));
  router.post("finance/erp/account/updateAccountDefault",
              account_change(db, [](AccountRepository& repo, const Caller& c, std::int64_t id) { return repo.set_default(c.org_id, id, true); }));
  router.post("finance/erp/account/cancelAccountDefault",
              account_change(db, [](AccountRepository& repo, const Caller& c, std::int64_t id) { return repo.set_default(c.org_id, id, false); }));
  router.post("finance/erp/account/updateAccountDelete", account_change(db, [](AccountRepository& repo, const Caller& c, std::int64_t id) {
                // Archiving records who did it and when; restore, below, takes only the
                // organisation and id.
                return repo.archive(c.org_id, id, c.user_id, now_ms());
              }));
  router.post("finance/erp/account/recoverAccountDelete",
              account_change(db, [](AccountRepository& repo, const Caller& c, std::int64_t id) { return repo.restore(c.org_id, id); }));
  router.post("finance/erp/account/savePaymethodIndex",
              with_funds(db, [](const Request& req, Response& res, const Caller& caller, db::Db& d) {
                // The whole array is checked before anything is written. The first bad item
                // answers 400 and no order is saved. For example, [{"id":7,"findex":2}] yields
                // order {(7, 2)}.
                auto body = http::json_array_body(req, tr("请求内容必须是支付方式的数组", "The body must be an array of payment methods"));
                if (!body) return http::reply_error(res, body.error());
                std::vector<std::pair<std::int64_t, int>> order;
                for (const auto& item : *body) {
                  if (!item.is_object()) return http::reply_error(res, 400, tr("支付方式格式不正确", "Malformed payment method"));
                  auto id = http::optional_id(item, "id");
                  if (!id) return http::reply_error(res, id.error());
                  auto index = http::optional_integer(item, "findex");
                  if (!index) return http::reply_error(res, index.error());
                  // Positions must lie within 1 to 1000, so a findex of 0 or 1001 is refused, just
                  // like a missing id.
                  if (!*id || !*index || **index < 1 || **index > 1000)
                    return http::reply_error(res, 400, tr("支付方式缺少 id 或顺序", "A payment method lacks its id or position"));
                  order.emplace_back(**id, static_cast<int>(**index));
                }
                // All positions are applied in one transaction, so either the whole new order is
                // saved or none of it is.
                reply_changed(res, d, [&](AccountRepository& repo) { return repo.reorder_methods(caller.org_id, order); });
              }));

  // Fee items: the journal's entry select reads the visible ones, built-in included.
  router.get("finance/erp/account/getProject", with_funds(db, [](const Request&, Response& res, const Caller& caller, db::Db& d) {
               // This route and project/getProject read the same fee_items list. Only the second
               // includes issys for each item.
               auto items = AccountRepository(d).fee_items(caller.org_id);
               if (!items) return http::reply_error(res, items.error());
               json out = json::array();
               for (const auto& i : *items) out.push_back({{"id", std::to_string(i.id)}, {"name", i.name}});
               http::reply_json(res, 200, out);
             }));
  router.get("finance/erp/project/getProject", with_funds(db, [](const Request&, Response& res, const Caller& caller, db::Db& d) {
               auto items = AccountRepository(d).fee_items(caller.org_id);
               if (!items) return http::reply_error(res, items.error());
               json out = json::array();
               for (const auto& i : *items) out.push_back({{"id", std::to_string(i.id)}, {"name", i.name}, {"issys", i.is_system}});
               http::reply_json(res, 200, out);
             }));
  // Changes are POSTs (a GET could be set off by a link); id and name come in the query or the body.
  router.post("finance/erp/project/saveProject", with_funds(db, [](const Request& req, Response& res, const Caller& caller, db::Db& d) {
                auto body = http::json_body(req);
                if (!body) return http::reply_error(res, body.error());
                // Only the name is read from the body; the reply is 201 with the new fee item's id
                // as a string.
                auto name = name_field(req, *body, "请输入费用项", "Please enter a fee item");
                if (!name) return http::reply_error(res, name.error());
                std::int64_t id = 0;
                auto done = d.transaction([&](db::Sql& tx) -> Result<void> {
                  auto made = AccountRepository(tx).add_fee_item(caller.org_id, *name, now_ms());
                  if (!made) return made.error();
                  id = *made;
                  return {};
                });
                if (!done) return http::reply_error(res, done.error());
                http::reply_json(res, 201, {{"id", std::to_string(id)}});
              }));
  router.post("finance/erp/project/updateProject", with_funds(db, [](const Request& req, Response& res, const Caller& caller, db::Db& d) {
                auto body = http::json_body(req);
                if (!body) return http::reply_error(res, body.error());
                auto id = required_id(req, *body, "id");
                if (!id) return http::reply_error(res, id.error());
                auto name = name_field(req, *body, "请输入费用项", "Please enter a fee item");
                if (!name) return http::reply_error(res, name.error());
                // The id and the new name are both required before the transaction opens.
                reply_changed(res, d, [&](AccountRepository& repo) { return repo.rename_fee_item(caller.org_id, *id, *name); });
              }));
  router.post("finance/erp/project/delProject", with_funds(db, [](const Request& req, Response& res, const Caller& caller, db::Db& d) {
                auto body = http::json_body(req);
                if (!body) return http::reply_error(res, body.error());
                auto id = required_id(req, *body, "id");
                if (!id) return http::reply_error(res, id.error());
                // Only the id is read; success is answered 204 by reply_changed.
                reply_changed(res, d, [&](AccountRepository& repo) { return repo.remove_fee_item(caller.org_id, *id); });
              }));
}

}  // namespace tovrel::funds
