// Payment request, payment order and payment pool calls. Every batch runs in one transaction and is
// all or nothing: it is checked whole first, and one request that cannot take the action refuses
// the batch, naming each such request and why, so the payer never has to find out which half of a
// selection went through.
#include <map>
#include <set>

#include "errors.h"
#include "funds/funds_support.h"
#include "funds/journal/journal_repository.h"
#include "funds/payments/payment_actions.h"
#include "funds/payments/payment_repository.h"
#include "funds/payments/payment_rules.h"
#include "http/paging.h"
#include "i18n.h"

namespace tovrel::funds {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

constexpr std::size_t kMaxBatch = 500;

json text_or_null(const std::optional<std::string>& t) { return t ? json(*t) : json(nullptr); }
json time_or_null(const std::optional<std::int64_t>& ms) { return ms ? json(local_time_text(*ms)) : json(nullptr); }
json id_or_null(const std::optional<std::int64_t>& id) { return id ? json(std::to_string(*id)) : json(nullptr); }

json row_json(const PaymentRequest& r) {
  return {{"id", std::to_string(r.id)},
          {"number", r.number},
          {"purnumber", r.purchase_no},
          {"paymethod", r.method_name},
          {"paymethodId", id_or_null(r.method_id)},
          {"payacc", id_or_null(r.account_id)},
          {"payaccName", r.account_name},
          {"auditstatus", r.status},
          {"price", r.total.to_string()},
          {"supplierName", r.supplier_name},
          {"creatorname", r.creator_name},
          {"createtime", local_time_text(r.created_at)},
          {"auditorname", r.auditor_name},
          {"audittime", time_or_null(r.audited_at)},
          {"payername", r.payer_name},
          {"paytime", time_or_null(r.paid_at)},
          {"estimatedPayDate", text_or_null(r.expected_pay_date)},
          {"remark", r.remark}};
}

std::string project_name(const RequestLine& l) { return l.fee_item_name.empty() ? kPurchasePaymentItem : l.fee_item_name; }

Result<std::vector<std::int64_t>> ids_of(const json& list) {
  if (!list.is_array()) return invalid(tr("请求内容必须是请款单 ID 的数组", "The request must be an array of payment request IDs"));
  std::vector<std::int64_t> ids;
  std::set<std::int64_t> seen;
  for (const auto& item : list) {
    auto id = http::optional_id(json{{"id", item}}, "id");
    if (!id) return id.error();
    if (!*id) return invalid(tr("请款单 ID 不能为空", "A payment request ID cannot be empty"));
    if (seen.insert(**id).second) ids.push_back(**id);
  }
  if (ids.empty()) return invalid(tr("请至少选择一个请款单据！", "Please select at least one payment request!"));
  if (ids.size() > kMaxBatch)
    return invalid(tr("一次最多处理 ", "At most ") + std::to_string(kMaxBatch) +
                   tr(" 张请款单", " payment requests can be handled at once"));
  return ids;
}

Result<std::vector<std::int64_t>> id_body(const Request& req) {
  auto body = http::json_array_body(req, tr("请求内容必须是请款单 ID 的数组", "The request must be an array of payment request IDs"));
  if (!body) return body.error();
  return ids_of(*body);
}

Error prefixed(const PaymentRequest& r, const Error& e) { return make_error(e.code, r.number + tr("：", ": ") + e.message); }

// The requests of ids, in the order asked, or one refusal naming every id this organisation does
// not hold and every request pick() cannot run on. Another organisation's id reads as unknown.
using ActionFor = std::function<PayAction(const PaymentRequest&)>;
Result<std::vector<PaymentRequest>> checked_batch(PaymentRepository& repo, std::int64_t org_id,
                                                  const std::vector<std::int64_t>& ids, const ActionFor& pick) {
  auto found = repo.find_many(org_id, ids);
  if (!found) return found.error();
  std::map<std::int64_t, PaymentRequest> by_id;
  for (auto& r : *found) by_id.emplace(r.id, std::move(r));
  std::vector<std::string> problems;
  bool missing = false;
  std::vector<PaymentRequest> out;
  for (auto id : ids) {
    auto it = by_id.find(id);
    if (it == by_id.end()) {
      missing = true;
      problems.push_back(tr("ID ", "ID ") + std::to_string(id) + tr("：请款单不存在", ": no such payment request"));
      continue;
    }
    if (auto next = next_status(pick(it->second), it->second.status); !next)
      problems.push_back(it->second.number + tr("：", ": ") + next.error().message);
    out.push_back(it->second);
  }
  if (problems.empty()) return out;
  std::string message = tr("未做任何处理，以下请款单不能办理：", "Nothing was done; these payment requests cannot be handled: ");
  for (std::size_t i = 0; i < problems.size(); ++i) message += (i ? tr("；", "; ") : "") + problems[i];
  return make_error(missing ? "not_found" : "conflict", message);
}

void run_batch(const Request& req, Response& res, const Caller& caller, db::Db& db, const ActionFor& pick) {
  auto ids = id_body(req);
  if (!ids) return http::reply_error(res, ids.error());
  const std::int64_t now = now_ms();
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    PaymentRepository repo(tx);
    auto batch = checked_batch(repo, caller.org_id, *ids, pick);
    if (!batch) return batch.error();
    for (const auto& r : *batch)
      if (auto d = apply_action(tx, caller.org_id, r, pick(r), caller.user_id, now); !d) return prefixed(r, d.error());
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// ---- reading ----------------------------------------------------------------------------------

Result<std::optional<Date>> date_of(const json& body, std::string_view key) {
  auto text = http::optional_text(body, key, 20);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::optional<Date>{};
  auto date = Date::parse(http::trim(**text).substr(0, 10));
  if (!date) return invalid(tr("日期无效，格式应为 YYYY-MM-DD：", "Invalid date, expected YYYY-MM-DD: ") + **text);
  return std::optional<Date>{*date};
}

Result<std::optional<int>> digit_of(const json& body, std::string_view key, int low, int high) {
  auto n = http::optional_integer(body, key);
  if (!n) return n.error();
  if (!*n) return std::optional<int>{};
  if (**n < low || **n > high) return invalid(tr("取值无效：", "Invalid value: ") + std::string(key));
  return std::optional<int>{static_cast<int>(**n)};
}

Result<RequestFilter> parse_filter(const json& body) {
  RequestFilter f;
  auto status = digit_of(body, "status", 0, 3);
  if (!status) return status.error();
  f.status = *status;
  auto method = http::optional_id(body, "paymethod");
  if (!method) return method.error();
  f.method_id = *method;
  auto date_type = digit_of(body, "dateType", 0, 2);
  if (!date_type) return date_type.error();
  f.date_type = date_type->value_or(0);
  auto from = date_of(body, "fromDate");
  if (!from) return from.error();
  f.from = *from;
  auto to = date_of(body, "toDate");
  if (!to) return to.error();
  f.to = *to;
  auto type = http::optional_text(body, "searchtype", 20);
  if (!type) return type.error();
  f.by_purchase_no = type->value_or("order") == "purchase";
  for (auto [key, slot] : {std::pair{"search", &f.search}, std::pair{"remark", &f.remark}}) {
    auto text = http::optional_text(body, key, 100);
    if (!text) return text.error();
    if (*text && !http::trim(**text).empty()) *slot = http::trim(**text);
  }
  return f;
}

void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto filter = parse_filter(*body);
  if (!filter) return http::reply_error(res, filter.error());
  auto paging = http::read_paging(*body, {.page_key = "page", .size_key = "limit", .default_size = 20, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  auto page = PaymentRepository(db).list(caller.org_id, *filter, *paging);
  if (!page) return http::reply_error(res, page.error());
  json rows = json::array();
  for (const auto& r : page->rows) rows.push_back(row_json(r));
  http::reply_json(res, 200, http::page_json(std::move(rows), page->total, "records"));
}

void handle_detail(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = id_field(req, json::object(), "id");
  if (!id) return http::reply_error(res, id.error());
  if (!*id) return http::reply_error(res, 400, tr("缺少请款单 id", "Missing payment request id"));
  PaymentRepository repo(db);
  auto found = repo.find(caller.org_id, **id);
  if (!found) return http::reply_error(res, found.error());
  if (!*found) return http::reply_error(res, 404, tr("请款单不存在", "Payment request not found"));
  auto lines = repo.lines(caller.org_id, **id);
  if (!lines) return http::reply_error(res, lines.error());
  json form = row_json(**found);
  form["mname"] = (*found)->product_name;
  form["sku"] = (*found)->sku;
  form["image"] = (*found)->image;
  json paylist = json::array();
  for (const auto& l : *lines)
    paylist.push_back({{"id", std::to_string(l.id)},
                       {"projectname", project_name(l)},
                       {"payprice", l.amount.to_string()},
                       {"sku", l.sku},
                       {"createdate", local_time_text(l.created_at)},
                       {"postingId", id_or_null(l.posting_id)},
                       {"paydate", time_or_null(l.posted_at)}});
  http::reply_json(res, 200, {{"form", form}, {"paylist", paylist}});
}

void handle_pay_preview(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto ids = id_body(req);
  if (!ids) return http::reply_error(res, ids.error());
  PaymentRepository repo(db);
  auto batch = checked_batch(repo, caller.org_id, *ids, [](const PaymentRequest&) { return PayAction::pay; });
  if (!batch) return http::reply_error(res, batch.error());
  json out = json::array();
  for (const auto& r : *batch) {
    auto lines = repo.lines(caller.org_id, r.id);
    if (!lines) return http::reply_error(res, lines.error());
    for (const auto& l : *lines)
      out.push_back({{"id", std::to_string(l.id)},
                     {"formId", std::to_string(r.id)},
                     {"image", r.image},
                     {"mname", r.product_name},
                     {"sku", l.sku.empty() ? r.sku : l.sku},
                     {"number", r.number},
                     {"purnumber", r.purchase_no},
                     {"creatorname", r.creator_name},
                     {"createtime", local_time_text(l.created_at)},
                     {"project", project_name(l)},
                     {"payprice", l.amount.to_string()},
                     {"paymethod", r.method_name}});
  }
  http::reply_json(res, 200, out);
}

// ---- edits ------------------------------------------------------------------------------------

void handle_remark(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto id = id_field(req, *body, "id");
  if (!id) return http::reply_error(res, id.error());
  if (!*id) return http::reply_error(res, 400, tr("缺少请款单 id", "Missing payment request id"));
  std::string remark;
  if (auto q = http::text_query(req, "remark")) {
    remark = *q;
  } else {
    auto text = http::optional_text(*body, "remark", 400);
    if (!text) return http::reply_error(res, text.error());
    remark = http::trim(text->value_or(""));
  }
  if (auto ok = check_remark(remark); !ok) return http::reply_error(res, ok.error());
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    PaymentRepository repo(tx);
    auto found = repo.find(caller.org_id, **id);
    if (!found) return found.error();
    if (!*found) return not_found(tr("请款单不存在", "Payment request not found"));
    if (auto next = next_status(PayAction::edit_remark, (*found)->status); !next) return prefixed(**found, next.error());
    return repo.set_remark(caller.org_id, **id, remark);
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

void handle_change_method(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto method = http::optional_id(*body, "paymethod");
  if (!method) return http::reply_error(res, method.error());
  if (!*method) return http::reply_error(res, 400, tr("支付方式不能为空！", "Payment method cannot be empty!"));
  auto account = http::optional_id(*body, "payacc");
  if (!account) return http::reply_error(res, account.error());
  auto ids = ids_of(body->contains("entryList") ? (*body)["entryList"] : json(nullptr));
  if (!ids) return http::reply_error(res, ids.error());
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    auto m = tx.query_one("SELECT id FROM fund_payment_methods WHERE org_id = ? AND id = ?", caller.org_id, **method);
    if (!m) return m.error();
    if (!*m) return not_found(tr("支付方式不存在", "Payment method not found"));
    if (*account) {
      auto a = tx.query_one("SELECT payment_method_id, status FROM fund_accounts WHERE org_id = ? AND id = ?", caller.org_id, **account);
      if (!a) return a.error();
      if (!*a) return not_found(tr("支付账号不存在", "Payment account not found"));
      if ((*a)->optional_integer(0) != *method)
        return invalid(tr("支付账号不属于所选的支付方式", "The payment account does not belong to the chosen payment method"));
      if ((*a)->integer(1) != 1) return conflict(tr("支付账号已删除", "The payment account is deleted"));
    }
    PaymentRepository repo(tx);
    auto batch = checked_batch(repo, caller.org_id, *ids, [](const PaymentRequest&) { return PayAction::change_method; });
    if (!batch) return batch.error();
    for (const auto& r : *batch)
      if (auto set = repo.set_method(caller.org_id, r.id, **method, *account); !set) return prefixed(r, set.error());
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

void handle_accounts_of_method(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto method = id_field(req, json::object(), "paymethod");
  if (!method) return http::reply_error(res, method.error());
  if (!*method) return http::reply_error(res, 400, tr("缺少支付方式", "Missing payment method"));
  auto rows = db.query(
      "SELECT id, account_name, is_default FROM fund_accounts WHERE org_id = ? AND payment_method_id = ? AND status = 1"
      " ORDER BY is_default DESC, id",
      caller.org_id, **method);
  if (!rows) return http::reply_error(res, rows.error());
  json out = json::array();
  for (const auto& r : *rows)
    out.push_back({{"id", std::to_string(r.integer(0))}, {"name", r.text(1)}, {"isdefault", r.integer(2) == 1}});
  http::reply_json(res, 200, out);
}

// ---- the pool ---------------------------------------------------------------------------------

void handle_pool(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto search = text_field(req, *body, "search", 100);
  if (!search) return http::reply_error(res, search.error());
  auto waiting = PaymentRepository(db).pending_payment(caller.org_id, *search);
  if (!waiting) return http::reply_error(res, waiting.error());
  // Groups by supplier name order, the unassigned last; forms by review time within a group.
  struct Group {
    std::optional<std::int64_t> id;
    std::string name;
    std::vector<const PaymentRequest*> forms;
    Money amount;
  };
  std::map<std::pair<int, std::string>, Group> groups;
  Money total;
  for (const auto& r : *waiting) {
    auto& g = groups[{r.supplier_id ? 0 : 1, r.supplier_id ? r.supplier_name + '\x1f' + std::to_string(*r.supplier_id) : ""}];
    g.id = r.supplier_id;
    g.name = r.supplier_name;
    g.forms.push_back(&r);
    auto sum = checked_add(g.amount, r.total);
    if (!sum) return http::reply_error(res, sum.error());
    g.amount = *sum;
    auto all = checked_add(total, r.total);
    if (!all) return http::reply_error(res, all.error());
    total = *all;
  }
  json out_groups = json::array();
  std::int64_t suppliers = 0;
  for (const auto& [key, g] : groups) {
    if (g.id) ++suppliers;
    json forms = json::array();
    for (const auto* r : g.forms)
      forms.push_back({{"id", std::to_string(r->id)},
                       {"number", r->number},
                       {"purnumber", r->purchase_no},
                       {"paymethod", r->method_name},
                       {"audittime", time_or_null(r->audited_at)},
                       {"amount", r->total.to_string()}});
    json group = {{"count", g.forms.size()}, {"amount", g.amount.to_string()}, {"forms", forms}};
    if (g.id) {
      group["supplierId"] = std::to_string(*g.id);
      group["supplierName"] = g.name;
    }
    out_groups.push_back(std::move(group));
  }
  http::reply_json(res, 200,
                   {{"summary", {{"count", waiting->size()}, {"amount", total.to_string()}, {"suppliers", suppliers}}},
                    {"groups", out_groups}});
}

}  // namespace

// ---- the state changes ------------------------------------------------------------------------

namespace {

Result<void> pay_one(db::Sql& tx, std::int64_t org_id, const PaymentRequest& r, std::int64_t user_id, std::int64_t now) {
  PaymentRepository repo(tx);
  std::optional<std::int64_t> account = r.account_id;
  if (!account && r.method_id) {
    auto fallback = repo.default_account_of(org_id, *r.method_id);
    if (!fallback) return fallback.error();
    account = *fallback;
  }
  if (!account)
    return conflict(tr("没有付款账户：请为它选择支付账号，或为付款方式“", "no paying account: choose a payment account for it, or set a default account for the payment method ") +
                    (r.method_name.empty() ? tr("（无）", "(none)") : r.method_name) + tr("”设置默认账户", ""));
  auto lines = repo.lines(org_id, r.id);
  if (!lines) return lines.error();
  if (lines->empty()) return conflict(tr("没有请款明细，无可付款项", "it has no request lines, so there is nothing to pay"));
  auto fallback_item = repo.purchase_payment_item(org_id, now);
  if (!fallback_item) return fallback_item.error();
  JournalRepository journal(tx);
  for (const auto& l : *lines) {
    PostingInput p;
    p.account_id = *account;
    p.fee_item_id = l.fee_item_id ? *l.fee_item_id : *fallback_item;
    p.direction = Direction::out;
    p.amount = l.amount;
    p.posted_at_ms = now;
    p.doc_no = r.number;
    p.sku = l.sku.empty() ? r.sku : l.sku;
    p.remark = r.supplier_name;
    p.source_kind = "payment";
    auto posting = journal.add(org_id, p, user_id, now);
    if (!posting) return posting.error();
    if (auto set = repo.set_line_posting(org_id, l.id, *posting); !set) return set.error();
  }
  return repo.move(org_id, r.id, 1, 2, Stamp::paid, user_id, now);
}

}  // namespace

Result<void> apply_action(db::Sql& tx, std::int64_t org_id, const PaymentRequest& r, PayAction action, std::int64_t user_id,
                   std::int64_t now) {
  PaymentRepository repo(tx);
  switch (action) {
    case PayAction::approve: return repo.move(org_id, r.id, 0, 1, Stamp::audited, user_id, now);
    // A rejection is the review's decision, so it is stamped as the review.
    case PayAction::reject: return repo.move(org_id, r.id, 0, 3, Stamp::audited, user_id, now);
    // Voided before payment: nothing was paid, so nothing goes back to the account.
    case PayAction::void_request: return repo.move(org_id, r.id, 1, 3, Stamp::closed, user_id, now);
    case PayAction::pay: return pay_one(tx, org_id, r, user_id, now);
    case PayAction::change_method:
    case PayAction::edit_remark: break;
  }
  return invalid("unsupported action");
}

void register_payment_routes(http::Router& router, db::Db& db) {
  router.get("finance/erp/account/getPaymentAccount", with_funds(db, handle_accounts_of_method));
  router.post("finance/erp/payment-form/list", with_funds(db, handle_list));
  router.get("finance/erp/payment-form/getdetail", with_funds(db, handle_detail));
  router.post("finance/erp/payment-form/getData", with_funds(db, handle_pay_preview));
  router.post("finance/erp/payment-form/approve", with_funds(db, [](const Request& req, Response& res, const Caller& c, db::Db& d) {
                run_batch(req, res, c, d, [](const PaymentRequest&) { return PayAction::approve; });
              }));
  router.post("finance/erp/payment-form/approveReturn",
              with_funds(db, [](const Request& req, Response& res, const Caller& c, db::Db& d) {
                run_batch(req, res, c, d, [](const PaymentRequest& r) { return send_back_action(r.status); });
              }));
  router.post("finance/erp/payment-form/paymentForm", with_funds(db, [](const Request& req, Response& res, const Caller& c, db::Db& d) {
                run_batch(req, res, c, d, [](const PaymentRequest&) { return PayAction::pay; });
              }));
  router.post("finance/erp/payment-form/updatePay", with_funds(db, handle_change_method));
  // The remark changes a record, so it is a POST: a GET could be set off by a link or a prefetch.
  router.post("finance/erp/payment-form/updateRemark", with_funds(db, handle_remark));
  router.post("finance/erp/payment-pool/list", with_funds(db, handle_pool));
}

}  // namespace tovrel::funds
