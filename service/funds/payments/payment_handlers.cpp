// Payment request, payment order and payment pool calls. Every batch runs in one transaction and is
// all or nothing: it is checked whole first, and one request that cannot take the action refuses
// the batch, naming each such request and why, so the payer never has to find out which half of a
// selection went through.
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

#include "code/code_engine.h"
#include "db/concurrency.h"
#include "errors.h"
#include "funds/books/fund_books.h"
#include "funds/funds_support.h"
#include "funds/journal/journal_repository.h"
#include "funds/payments/payment_actions.h"
#include "funds/payments/payment_repository.h"
#include "funds/payments/payment_rules.h"
#include "http/paging.h"
#include "i18n.h"
#include "rates/rate_repository.h"

namespace tovrel::funds {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// The most distinct ids one batch call accepts; duplicates are dropped before the count is
// checked.
constexpr std::size_t kMaxBatch = 500;

// Absent values become JSON null so the client sees the key either way.
json text_or_null(const std::optional<std::string>& t) { return t ? json(*t) : json(nullptr); }
json time_or_null(const std::optional<std::int64_t>& ms) { return ms ? json(local_time_text(*ms)) : json(nullptr); }
// Ids go out as text, so 64-bit ids keep their exact value in clients that read JSON numbers as
// doubles.
json id_or_null(const std::optional<std::int64_t>& id) { return id ? json(std::to_string(*id)) : json(nullptr); }

// One request row in the field names the client reads; auditstatus is the numeric status that
// repo.move changes.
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

// A line without a fee item is shown under the purchase payment item's name, which is also the
// item pay_one books it under.
std::string project_name(const RequestLine& l) { return l.fee_item_name.empty() ? kPurchasePaymentItem : l.fee_item_name; }

// Each element is wrapped as {"id": element} so that optional_id applies its own parsing and
// errors to it. Null elements are refused, and duplicates keep only their first position: [5, 3,
// 5] gives [5, 3].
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
  // Also reached by an empty array.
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

// Keeps the error's code and puts the request number in front, so a refused batch names the
// request at fault.
Error prefixed(const PaymentRequest& r, const Error& e) { return make_error(e.code, r.number + tr("：", ": ") + e.message); }

// The requests of ids, in the order asked, or one refusal naming every id this organisation does
// not hold and every request pick() cannot run on. Another organisation's id reads as unknown.
// A batch that changes the requests locks them first, so it decides from what it will change.
using ActionFor = std::function<PayAction(const PaymentRequest&)>;
// pick chooses the action for each request, so a batch such as send-back can act differently by
// status. Every problem is collected rather than stopping at the first, and the requests come back
// in the order of ids. The preview passes lock = false because it only reads.
Result<std::vector<PaymentRequest>> checked_batch(PaymentRepository& repo, std::int64_t org_id,
                                                  const std::vector<std::int64_t>& ids, const ActionFor& pick,
                                                  bool lock = true) {
  auto found = repo.find_many(org_id, ids, lock);
  if (!found) return found.error();
  std::map<std::int64_t, PaymentRequest> by_id;
  // Keyed by id, so the order of ids can be restored whatever order find_many returns.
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
    // next_status is only asked whether the transition is allowed; the status itself is changed
    // later by apply_action.
    if (auto next = next_status(pick(it->second), it->second.status); !next)
      problems.push_back(it->second.number + tr("：", ": ") + next.error().message);
    // Pushed even when refused; out is only returned when no request had a problem.
    out.push_back(it->second);
  }
  if (problems.empty()) return out;
  std::string message = tr("未做任何处理，以下请款单不能办理：", "Nothing was done; these payment requests cannot be handled: ");
  for (std::size_t i = 0; i < problems.size(); ++i) message += (i ? tr("；", "; ") : "") + problems[i];
  // A single unknown id makes the whole refusal not_found, even when other requests are in
  // conflict.
  return make_error(missing ? "not_found" : "conflict", message);
}

// One now for the whole batch, so every request in it gets the same stamp time.
void run_batch_of(Response& res, const Caller& caller, db::Db& db, const std::vector<std::int64_t>& ids, const ActionFor& pick,
                  const PayOptions& options = {}, const code::Actor& actor = {}) {
  const std::int64_t now = now_ms();
  // Paying drafts the voucher too, so many payers at once can wait out the store's busy timeout; the
  // whole batch is undone then, so it is simply tried again rather than refused.
  auto done = db::transaction_with_retry(db, [&](db::Sql& tx) -> Result<void> {
    PaymentRepository repo(tx);
    // The batch is checked again on each retry, inside the transaction and with the rows locked,
    // so a retry decides from the current statuses.
    auto batch = checked_batch(repo, caller.org_id, ids, pick);
    if (!batch) return batch.error();
    for (const auto& r : *batch) {
      // pick is called again here and must give the same action as during the check, so it may
      // depend only on the request as read.
      if (auto d = apply_action(tx, caller.org_id, r, pick(r), caller.user_id, now, options); !d) return prefixed(r, d.error());
      // The payment's voucher in the payment's own transaction: paid and booked, or neither.
      if (pick(r) == PayAction::pay)
        if (auto v = draft_document_voucher(tx, caller.org_id, caller.user_id, actor, {"payment", r.number}); !v)
          return prefixed(r, v.error());
    }
    return {};
  });
  // Any failure has undone the whole batch, so the reply is either the error or no content.
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

void run_batch(const Request& req, Response& res, const Caller& caller, db::Db& db, const ActionFor& pick) {
  auto ids = id_body(req);
  if (!ids) return http::reply_error(res, ids.error());
  run_batch_of(res, caller, db, *ids, pick);
}

// The payment: the id array itself, or {ids, payacc, paydate} from the pay dialog, which names the
// account paying and the day paid.
void handle_pay(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // An empty body is read as null, which ids_of then refuses with its array message.
  auto body = http::parse_json(req.body().empty() ? "null" : req.body());
  if (!body) return http::reply_error(res, body.error());
  PayOptions options;
  // The plain array form: the body itself is the id list.
  json list = *body;
  if (body->is_object()) {
    // An object without "ids" passes null on, which ids_of refuses.
    list = body->contains("ids") ? (*body)["ids"] : json(nullptr);
    auto account = http::optional_id(*body, "payacc");
    if (!account) return http::reply_error(res, account.error());
    options.account_id = *account;
    // A blank or absent paydate leaves options.day empty, which pay_one takes as today.
    auto day = http::optional_text(*body, "paydate", 20);
    if (!day) return http::reply_error(res, day.error());
    if (*day && !http::trim(**day).empty()) {
      auto parsed = Date::parse(http::trim(**day));
      if (!parsed) return http::reply_error(res, 400, tr("付款日期无效，格式应为 YYYY-MM-DD：", "Invalid payment date, expected YYYY-MM-DD: ") + http::describe(**day));
      // Compared with the local date, so today is allowed and tomorrow is not.
      if (*parsed > local_date_of(now_ms()))
        return http::reply_error(res, 400, tr("付款日期不能晚于今天", "The payment date cannot be later than today"));
      options.day = *parsed;
    }
  }
  auto ids = ids_of(list);
  if (!ids) return http::reply_error(res, ids.error());
  // The caller's actor goes along so the voucher drafted for each payment can record who paid.
  run_batch_of(res, caller, db, *ids, [](const PaymentRequest&) { return PayAction::pay; }, options, code::actor_of(req, caller));
}

// ---- reading ----------------------------------------------------------------------------------

Result<std::optional<Date>> date_of(const json& body, std::string_view key) {
  // An absent or blank value is no date, not an error.
  auto text = http::optional_text(body, key, 20);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::optional<Date>{};
  auto date = Date::parse_day_of(http::trim(**text));
  if (!date) return invalid(tr("日期无效，格式应为 YYYY-MM-DD：", "Invalid date, expected YYYY-MM-DD: ") + **text);
  return std::optional<Date>{*date};
}

// Accepts low..high inclusive; an absent key gives an empty optional, not a default.
Result<std::optional<int>> digit_of(const json& body, std::string_view key, int low, int high) {
  auto n = http::optional_integer(body, key);
  if (!n) return n.error();
  if (!*n) return std::optional<int>{};
  if (**n < low || **n > high) return invalid(tr("取值无效：", "Invalid value: ") + std::string(key));
  return std::optional<int>{static_cast<int>(**n)};
}

// status takes 0..3 and dateType 0..2, defaulting to 0. searchtype "purchase" searches purchase
// numbers, and any other value or none searches request numbers.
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
  // search and remark are trimmed, and a blank one is treated as no filter.
  for (auto [key, slot] : {std::pair{"search", &f.search}, std::pair{"remark", &f.remark}}) {
    auto text = http::optional_text(body, key, 100);
    if (!text) return text.error();
    if (*text && !http::trim(**text).empty()) *slot = http::trim(**text);
  }
  return f;
}

// Paging uses the keys page and limit, with 20 rows by default and at most 200.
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

// The id is read with an empty JSON body, so it can only come from the request itself. A request
// of another organisation is not found by this organisation's lookup and gets the 404.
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
                       {"quantity", l.quantity ? json(*l.quantity) : json(nullptr)},
                       {"projectId", id_or_null(l.fee_item_id)},
                       {"createdate", local_time_text(l.created_at)},
                       {"postingId", id_or_null(l.posting_id)},
                       {"paydate", time_or_null(l.posted_at)}});
  http::reply_json(res, 200, {{"form", form}, {"paylist", paylist}});
}

// Reads without a transaction or locks: the requests are checked as if they were to be paid now,
// but nothing is changed. The reply has one row per request line, not per request.
void handle_pay_preview(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto ids = id_body(req);
  if (!ids) return http::reply_error(res, ids.error());
  PaymentRepository repo(db);
  auto batch = checked_batch(repo, caller.org_id, *ids, [](const PaymentRequest&) { return PayAction::pay; }, false);
  if (!batch) return http::reply_error(res, batch.error());
  json out = json::array();
  for (const auto& r : *batch) {
    auto lines = repo.lines(caller.org_id, r.id);
    if (!lines) return http::reply_error(res, lines.error());
    // The account that pays unless the payer chooses another: the request's, else its method's default.
    std::optional<std::int64_t> payer = r.account_id;
    if (!payer && r.method_id) {
      auto fallback = repo.default_account_of(caller.org_id, *r.method_id);
      if (!fallback) return http::reply_error(res, fallback.error());
      payer = *fallback;
    }
    // A line without its own SKU shows the request's.
    for (const auto& l : *lines)
      out.push_back({{"id", std::to_string(l.id)},
                     {"payacc", id_or_null(payer)},
                     {"supplierName", r.supplier_name},
                     {"bankName", r.supplier_bank.bank_name},
                     {"bankAccountName", r.supplier_bank.account_name},
                     {"bankAccountNo", r.supplier_bank.account_no},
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
  // A remark in the query string wins over the body's; only the body's value is trimmed, but both
  // pass check_remark.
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
  // The row is locked and its status is checked in the same transaction, so the remark cannot land
  // on a request whose status changed in between.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    PaymentRepository repo(tx);
    auto found = repo.find(caller.org_id, **id, true);
    if (!found) return found.error();
    if (!*found) return not_found(tr("请款单不存在", "Payment request not found"));
    if (auto next = next_status(PayAction::edit_remark, (*found)->status); !next) return prefixed(**found, next.error());
    return repo.set_remark(caller.org_id, **id, remark);
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// The method is required and the account optional. A given account must exist, belong to that
// method and be live; these checks run before any request of the batch changes.
void handle_change_method(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto method = http::optional_id(*body, "paymethod");
  if (!method) return http::reply_error(res, method.error());
  if (!*method) return http::reply_error(res, 400, tr("支付方式不能为空！", "Payment method cannot be empty!"));
  auto account = http::optional_id(*body, "payacc");
  if (!account) return http::reply_error(res, account.error());
  // The ids come from entryList, with the same checks and limit as every other batch.
  auto ids = ids_of(body->contains("entryList") ? (*body)["entryList"] : json(nullptr));
  if (!ids) return http::reply_error(res, ids.error());
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    PaymentRepository repo(tx);
    auto known = repo.has_method(caller.org_id, **method);
    if (!known) return known.error();
    if (!*known) return not_found(tr("支付方式不存在", "Payment method not found"));
    if (*account) {
      auto a = repo.paying_account(caller.org_id, **account);
      if (!a) return a.error();
      if (!*a) return not_found(tr("支付账号不存在", "Payment account not found"));
      if ((*a)->method_id != *method)
        return invalid(tr("支付账号不属于所选的支付方式", "The payment account does not belong to the chosen payment method"));
      if (!(*a)->live) return conflict(tr("支付账号已删除", "The payment account is deleted"));
    }
    // The whole selection is refused unless every request may change its method in its current
    // status.
    auto batch = checked_batch(repo, caller.org_id, *ids, [](const PaymentRequest&) { return PayAction::change_method; });
    if (!batch) return batch.error();
    for (const auto& r : *batch)
      if (auto set = repo.set_method(caller.org_id, r.id, **method, *account); !set) return prefixed(r, set.error());
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// paymethod is required; the reply lists that method's accounts with their default flag.
void handle_accounts_of_method(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto method = id_field(req, json::object(), "paymethod");
  if (!method) return http::reply_error(res, method.error());
  if (!*method) return http::reply_error(res, 400, tr("缺少支付方式", "Missing payment method"));
  auto accounts = PaymentRepository(db).accounts_of_method(caller.org_id, **method);
  if (!accounts) return http::reply_error(res, accounts.error());
  json out = json::array();
  for (const auto& a : *accounts) out.push_back({{"id", std::to_string(a.id)}, {"name", a.name}, {"isdefault", a.is_default}});
  http::reply_json(res, 200, out);
}

// ---- entering a request -----------------------------------------------------------------------

constexpr std::size_t kMaxLines = 200;

// A request as the dialog sends it: the supplier, the method, and lines of SKU, quantity, amount
// and fee item. The product and SKU of the request are its first line's, as imported ones carry.
Result<NewRequest> parse_request(PaymentRepository& repo, std::int64_t org_id, const json& body) {
  // The supplier name is required. Purchase number, product name and remark are trimmed and
  // limited to 60, 200 and 400 characters. A given method or fee item must exist for the
  // organisation, and there must be 1 to 200 lines.
  NewRequest r;
  auto supplier = http::optional_text(body, "supplierName", 100);
  if (!supplier) return supplier.error();
  r.supplier_name = http::trim(supplier->value_or(""));
  if (r.supplier_name.empty()) return invalid(tr("请选择供应商", "Choose the supplier"));
  for (auto [key, slot, max] : {std::tuple{"purnumber", &r.purchase_no, 60}, std::tuple{"mname", &r.product_name, 200},
                                std::tuple{"remark", &r.remark, 400}}) {
    auto text = http::optional_text(body, key, static_cast<std::size_t>(max));
    if (!text) return text.error();
    *slot = http::trim(text->value_or(""));
  }
  if (auto ok = check_remark(r.remark); !ok) return ok.error();
  auto method = http::optional_id(body, "paymethod");
  if (!method) return method.error();
  if (*method) {
    auto known = repo.has_method(org_id, **method);
    if (!known) return known.error();
    if (!*known) return not_found(tr("支付方式不存在", "Payment method not found"));
  }
  r.method_id = *method;
  auto expected = date_of(body, "estimatedPayDate");
  if (!expected) return expected.error();
  if (*expected) r.expected_pay_date = (*expected)->to_string();
  const json lines = body.contains("lines") ? body["lines"] : json(nullptr);
  if (!lines.is_array() || lines.empty()) return invalid(tr("请至少填写一行请款明细", "Enter at least one request line"));
  if (lines.size() > kMaxLines)
    return invalid(tr("请款明细最多 ", "At most ") + std::to_string(kMaxLines) + tr(" 行", " request lines"));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const json& l = lines[i];
    // Every line error starts with "Line n: ", counting from 1, so the dialog can point at the
    // row.
    const std::string where = tr("第 ", "Line ") + std::to_string(i + 1) + tr(" 行：", ": ");
    if (!l.is_object()) return invalid(where + tr("内容无效", "not a request line"));
    NewRequestLine line;
    auto sku = http::optional_text(l, "sku", 100);
    if (!sku) return make_error(sku.error().code, where + sku.error().message);
    line.sku = http::trim(sku->value_or(""));
    auto quantity = http::optional_integer(l, "quantity");
    if (!quantity) return make_error(quantity.error().code, where + quantity.error().message);
    // The quantity is optional, but a given one must be at least 1.
    if (*quantity && **quantity <= 0) return invalid(where + tr("数量必须大于 0", "the quantity must be above 0"));
    line.quantity = *quantity;
    auto amount = posting_amount(l.contains("amount") ? l["amount"] : json(nullptr));
    if (!amount) return make_error(amount.error().code, where + amount.error().message);
    if (amount->cents == 0) return invalid(where + tr("请款金额必须大于 0", "the amount must be above 0"));
    line.amount = *amount;
    auto item = http::optional_id(l, "projectid");
    if (!item) return make_error(item.error().code, where + item.error().message);
    if (*item) {
      auto usable = repo.fee_item_usable(org_id, **item);
      if (!usable) return usable.error();
      if (!*usable) return not_found(where + tr("费用项目不存在", "no such fee item"));
    }
    line.fee_item_id = *item;
    r.lines.push_back(std::move(line));
  }
  // lines is non-empty here, because an empty array was refused above.
  r.sku = r.lines.front().sku;
  return r;
}

// The organisation's coding rule numbers a new request when it keeps one; else "QK", the day and
// a sequence of the day, as the requests have always been numbered.
Result<std::string> new_request_number(db::Sql& tx, const Request& req, const Caller& caller, std::int64_t now) {
  // The coding rule is tried first, and an empty result means the organisation keeps none. The
  // fallback is "QK", the local date and a sequence of the day: if the last such number ends in
  // 007 the next ends in 008. The sequence is read from character 10, after "QK" and the eight
  // date digits; past 999 it grows to four digits, since %03ld is only a minimum width.
  auto ruled = code::next_code_for(tx, caller.org_id, code::kPaymentRequestRule, code::actor_of(req, caller),
                                   tr("请款单", "Payment request"));
  if (!ruled) return ruled.error();
  if (*ruled) return **ruled;
  const Date today = local_date_of(now);
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "QK%04d%02d%02d", today.year, today.month, today.day);
  auto last = PaymentRepository(tx).last_number_with(caller.org_id, prefix);
  if (!last) return last.error();
  long sequence = *last ? std::atol((*last)->c_str() + 10) + 1 : 1;
  char number[32];
  std::snprintf(number, sizeof number, "%s%03ld", prefix, sequence);
  return std::string(number);
}

// With an id, the request is replaced under its own number, but only while its status is 0.
// Without one, it gets a new number and is added. Both run in one transaction, so a number is only
// taken when the request is saved; the reply is 201 for a new request and 200 for a replaced one.
void handle_save(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto id = http::optional_id(*body, "id");
  if (!id) return http::reply_error(res, id.error());
  const std::int64_t now = now_ms();
  std::pair<std::int64_t, std::string> saved;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    PaymentRepository repo(tx);
    auto r = parse_request(repo, caller.org_id, *body);
    if (!r) return r.error();
    r->created_by = caller.user_id;
    r->created_at = now;
    if (*id) {
      auto found = repo.find(caller.org_id, **id, true);
      if (!found) return found.error();
      if (!*found) return not_found(tr("请款单不存在", "Payment request not found"));
      if ((*found)->status != 0)
        return conflict((*found)->number + tr("：已审核或已处理的请款单不能修改", ": a reviewed or handled request cannot be changed"));
      saved = {**id, (*found)->number};
      return repo.replace(caller.org_id, **id, *r);
    }
    auto number = new_request_number(tx, req, caller, now);
    if (!number) return number.error();
    r->number = *number;
    auto made = repo.add(caller.org_id, *r);
    if (!made) return made.error();
    saved = {*made, *number};
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, *id ? 200 : 201, {{"id", std::to_string(saved.first)}, {"number", saved.second}});
}

// Each supplier with the bank details the pay dialog shows.
void handle_suppliers(const Request&, Response& res, const Caller& caller, db::Db& db) {
  auto suppliers = PaymentRepository(db).suppliers(caller.org_id);
  if (!suppliers) return http::reply_error(res, suppliers.error());
  json out = json::array();
  for (const auto& s : *suppliers)
    out.push_back({{"id", std::to_string(s.id)},
                   {"name", s.name},
                   {"bankName", s.bank.bank_name},
                   {"bankAccountName", s.bank.account_name},
                   {"bankAccountNo", s.bank.account_no}});
  http::reply_json(res, 200, out);
}

// ---- the pool ---------------------------------------------------------------------------------

void handle_pool(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // The requests waiting for payment, optionally narrowed by search, are grouped by supplier with
  // a count and a sum per group and in total.
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto search = text_field(req, *body, "search", 100);
  if (!search) return http::reply_error(res, search.error());
  auto waiting = PaymentRepository(db).pending_payment(caller.org_id, *search);
  if (!waiting) return http::reply_error(res, waiting.error());
  // Groups by supplier name order, the unassigned last; forms by review time within a group.
  struct Group {
    // Empty for the group of requests that have no supplier.
    std::optional<std::int64_t> id;
    std::string name;
    // Points into *waiting, which outlives every use of these pointers in this function.
    std::vector<const PaymentRequest*> forms;
    Money amount;
  };
  // The key (0, name + '\x1f' + id) sorts suppliers by name, keeps two suppliers of the same name
  // apart by id, and puts every request without a supplier under (1, ""), after all suppliers.
  std::map<std::pair<int, std::string>, Group> groups;
  Money total;
  for (const auto& r : *waiting) {
    auto& g = groups[{r.supplier_id ? 0 : 1, r.supplier_id ? r.supplier_name + '\x1f' + std::to_string(*r.supplier_id) : ""}];
    g.id = r.supplier_id;
    g.name = r.supplier_name;
    g.forms.push_back(&r);
    // An overflowing sum refuses the whole reply instead of showing a wrong amount.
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
    // The no-supplier group is not counted as a supplier.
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
    // The no-supplier group is sent without supplierId and supplierName.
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

// The paying account is, in order: the one the payer chose (which must exist and be live, and is
// then written to the request), else the request's own, else its method's default. With none of
// these the request is refused. Every line then becomes one out posting, linked back to its line,
// and the request moves from status 1 to 2, stamped as paid.
Result<void> pay_one(db::Sql& tx, std::int64_t org_id, const PaymentRequest& r, std::int64_t user_id, std::int64_t now,
                     const PayOptions& options) {
  PaymentRepository repo(tx);
  std::optional<std::int64_t> account = r.account_id;
  if (options.account_id) {
    // The account the payer chose pays, and the request then names it (with its method), so a paid
    // request never names another account than the one its postings left.
    auto chosen = repo.paying_account(org_id, *options.account_id);
    if (!chosen) return chosen.error();
    if (!*chosen) return not_found(tr("付款账户不存在", "Paying account not found"));
    if (!(*chosen)->live) return conflict(tr("付款账户已删除", "The paying account is deleted"));
    // The chosen account's method if it has one, else the request keeps its own.
    const auto method = (*chosen)->method_id ? (*chosen)->method_id : r.method_id;
    if (auto named = repo.set_method(org_id, r.id, method, options.account_id); !named) return named.error();
    account = options.account_id;
  }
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
  // A request without lines would be marked paid with nothing posted, so it is refused.
  if (lines->empty()) return conflict(tr("没有请款明细，无可付款项", "it has no request lines, so there is nothing to pay"));
  // The fee item for lines that have none.
  auto fallback_item = repo.purchase_payment_item(org_id, now);
  if (!fallback_item) return fallback_item.error();
  auto paying = repo.paying_account(org_id, *account);
  if (!paying) return paying.error();
  if (!*paying) return not_found(tr("资金账户不存在", "Fund account not found"));
  const std::string account_currency = (*paying)->currency;
  // A day before today is booked at its noon; today keeps the hour of paying.
  const Date day = options.day.value_or(local_date_of(now));
  // Today's payment keeps the current time; an earlier day is booked at local noon, so paying
  // "yesterday" posts at 12:00 yesterday.
  const std::int64_t at = day == local_date_of(now) ? now : local_day_start_ms(day) + 12 * 3'600'000;
  JournalRepository journal(tx);
  for (const auto& l : *lines) {
    PostingInput p;
    p.account_id = *account;
    p.fee_item_id = l.fee_item_id ? *l.fee_item_id : *fallback_item;
    p.direction = Direction::out;
    p.amount = l.amount;
    p.posted_at_ms = at;
    // Requests are in yuan; an account in another currency pays the same value in its own money.
    if (account_currency != rates::kBookCurrency) {
      // Converted at the rate of the payment's day, not of today.
      auto paid = rates::convert(tx, org_id, l.amount, rates::kBookCurrency, account_currency, day);
      if (!paid) return paid.error();
      p.amount = *paid;
    }
    p.doc_no = r.number;
    p.sku = l.sku.empty() ? r.sku : l.sku;
    // For a converted posting the remark also keeps the amount asked: for example the supplier's
    // name, then "CNY 385.00".
    p.remark = account_currency == rates::kBookCurrency
                   ? r.supplier_name
                   : r.supplier_name + (r.supplier_name.empty() ? "" : " ") + "CNY " + l.amount.to_string();
    p.source_kind = "payment";
    // The posting is dated at; now is passed as the time the entry is written.
    auto posting = journal.add(org_id, p, user_id, now);
    if (!posting) return posting.error();
    if (auto set = repo.set_line_posting(org_id, l.id, *posting); !set) return set.error();
  }
  // Stamped with the payment's time at, the same time as its postings.
  return repo.move(org_id, r.id, 1, 2, Stamp::paid, user_id, at);
}

}  // namespace

// The transitions are pending (0) to approved (1) or closed (3), approved to paid (2), and
// approved to closed. A change of method or remark has its own handler and is refused here.
Result<void> apply_action(db::Sql& tx, std::int64_t org_id, const PaymentRequest& r, PayAction action, std::int64_t user_id,
                          std::int64_t now, const PayOptions& options) {
  PaymentRepository repo(tx);
  switch (action) {
    case PayAction::approve: return repo.move(org_id, r.id, 0, 1, Stamp::audited, user_id, now);
    // A rejection is the review's decision, so it is stamped as the review.
    case PayAction::reject: return repo.move(org_id, r.id, 0, 3, Stamp::audited, user_id, now);
    // Voided before payment: nothing was paid, so nothing goes back to the account.
    case PayAction::void_request: return repo.move(org_id, r.id, 1, 3, Stamp::closed, user_id, now);
    case PayAction::pay: return pay_one(tx, org_id, r, user_id, now, options);
    case PayAction::change_method:
    case PayAction::edit_remark: break;
  }
  // Reached only for the actions the switch breaks out of.
  return invalid("unsupported action");
}

// Every route goes through with_funds; send-back picks each request's action from its own status
// with send_back_action.
void register_payment_routes(http::Router& router, db::Db& db) {
  router.get("finance/erp/account/getPaymentAccount", with_funds(db, handle_accounts_of_method));
  router.post("finance/erp/payment-form/list", with_funds(db, handle_list));
  router.post("finance/erp/payment-form/save", with_funds(db, handle_save));
  router.get("finance/erp/payment-form/suppliers", with_funds(db, handle_suppliers));
  router.get("finance/erp/payment-form/getdetail", with_funds(db, handle_detail));
  router.post("finance/erp/payment-form/getData", with_funds(db, handle_pay_preview));
  router.post("finance/erp/payment-form/approve", with_funds(db, [](const Request& req, Response& res, const Caller& c, db::Db& d) {
                run_batch(req, res, c, d, [](const PaymentRequest&) { return PayAction::approve; });
              }));
  router.post("finance/erp/payment-form/approveReturn",
              with_funds(db, [](const Request& req, Response& res, const Caller& c, db::Db& d) {
                run_batch(req, res, c, d, [](const PaymentRequest& r) { return send_back_action(r.status); });
              }));
  router.post("finance/erp/payment-form/paymentForm", with_funds(db, handle_pay));
  router.post("finance/erp/payment-form/updatePay", with_funds(db, handle_change_method));
  // The remark changes a record, so it is a POST: a GET could be set off by a link or a prefetch.
  router.post("finance/erp/payment-form/updateRemark", with_funds(db, handle_remark));
  router.post("finance/erp/payment-pool/list", with_funds(db, handle_pool));
}

}  // namespace tovrel::funds
