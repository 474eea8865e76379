// 1688 reconciliation: the bill import, the bills, the four record lists with the abnormal-order
// check, and the purchase-order payments an order leads to.
#include <algorithm>

#include "clock.h"
#include "db/concurrency.h"
#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "http/reply.h"
#include "i18n.h"
#include "recon/bill_file.h"
#include "recon/recon_repository.h"
#include "recon/recon_routes.h"
#include "recon/recon_rules.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::recon {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// Every reconciliation route below is a POST under this prefix, matching the paths the client
// calls.
const std::string kBase = "finance/erp/purchaseAlibabaSettlement/";
// An upload's file may be up to 20 MiB; the route's body limit adds 1 MiB on top so a file of full
// size still fits together with its multipart headers and boundaries.
constexpr std::size_t kMaxFileBytes = 20u * 1024 * 1024;

// An absent amount becomes JSON null rather than a zero amount, so the client can tell a missing
// cell from a real zero; time_or_null does the same for timestamps.
json money_or_null(const std::optional<std::int64_t>& cents) { return cents ? json(Money{*cents}.to_string()) : json(nullptr); }
json time_or_null(const std::optional<std::int64_t>& ms) { return ms ? json(china_text(*ms)) : json(nullptr); }

// Parsed form of the body shared by the four line lists and the payment list: the bill, an
// optional search text, whether only abnormal orders are wanted, and the page.
struct ListRequest {
  std::int64_t bill_id = 0;
  std::optional<std::string> search;
  bool check = false;
  db::Paging paging;
};

// A bill is required, and both a missing and a zero settlementid are refused; search is at most
// 100 characters; pages use currentpage and pagesize, with 20 rows when no size is given.
Result<ListRequest> read_list_request(const json& body) {
  ListRequest out;
  auto id = http::optional_id(body, "settlementid");
  if (!id) return id.error();
  if (!*id) return invalid(tr("请选择账单", "Choose a bill"));
  out.bill_id = **id;
  auto search = http::optional_text(body, "search", 100);
  if (!search) return search.error();
  // Search text that trims to nothing is dropped, so a blank box does not filter the list.
  if (*search && !http::trim(**search).empty()) out.search = http::trim(**search);
  auto check = http::optional_integer(body, "ischeck");
  if (!check) return check.error();
  // Only exactly 1 turns the check on; a missing ischeck, 0 or 2 all list every order.
  out.check = check->value_or(0) == 1;
  auto paging = http::read_paging(body, {.page_key = "currentpage", .size_key = "pagesize", .default_size = 20});
  if (!paging) return paging.error();
  out.paging = *paging;
  return out;
}

// Adapts a handler that takes parsed JSON: a body that fails to parse is answered with its error
// and f never runs. db is captured by reference, so it must outlive the router.
template <class F>
http::Handler with_body(db::Db& db, F f) {
  return [&db, f](const Request& req, Response& res, const Caller& caller) {
    auto body = http::json_body(req);
    if (!body) return http::reply_error(res, body.error());
    f(*body, res, caller, db);
  };
}

// The bill named by the request, which must be the caller's.
Result<ListRequest> list_request_for(db::Db& db, const Caller& caller, const json& body) {
  // bill_exists filters by the caller's org, so the id of another org's bill answers not found
  // exactly as an id that does not exist.
  auto lr = read_list_request(body);
  if (!lr) return lr.error();
  ReconRepository repo(db);
  auto exists = repo.bill_exists(caller.org_id, lr->bill_id);
  if (!exists) return exists.error();
  if (!*exists) return not_found(tr("账单不存在", "Bill not found"));
  return lr;
}

// The reasons are joined with a localized separator into remark; with no reasons, remark is null
// while reasons is an empty array.
json order_json(const StoredLine& l, const std::vector<std::string>& reasons) {
  std::string remark;
  for (const auto& r : reasons) remark += (remark.empty() ? "" : tr("；", "; ")) + r;
  return {{"id", l.id},
          {"orderid", l.order_id},
          {"remark", remark.empty() ? json(nullptr) : json(remark)},
          {"reasons", reasons},
          {"paytime", time_or_null(l.time_ms)},
          {"name", l.name},
          {"payamount", money_or_null(l.amount_cents)},
          {"confirmamount", money_or_null(l.confirm_cents)},
          {"confirmtime", time_or_null(l.confirm_ms)},
          {"paytype", l.pay_type},
          {"returntype", l.return_type},
          {"returnamount", money_or_null(l.return_cents)}};
}

// An order with no purchase orders of our own is compared against a default OwnSide. A missing
// bill amount counts as 0, and the refund is taken as a positive number whichever sign the bill
// stored, e.g. a return of -1250 cents and one of 1250 both compare as 1250.
std::vector<std::string> reasons_of(const StoredLine& l, const std::map<std::string, OwnSide>& sides) {
  auto it = sides.find(l.order_id);
  const OwnSide own = it == sides.end() ? OwnSide{} : it->second;
  const std::int64_t refund = l.return_cents ? (*l.return_cents < 0 ? -*l.return_cents : *l.return_cents) : 0;
  return mismatch_reasons({l.amount_cents.value_or(0), refund}, own);
}

// With the check on, the whole list is read and matched here; without it, counting and paging are
// left to the database. In both cases each row carries its reasons.
void handle_order_list(const json& body, Response& res, const Caller& caller, db::Db& db) {
  auto lr = list_request_for(db, caller, body);
  if (!lr) return http::reply_error(res, lr.error());
  ReconRepository repo(db);
  auto sides = repo.own_sides(caller.org_id, lr->bill_id);
  if (!sides) return http::reply_error(res, sides.error());
  json rows = json::array();
  std::int64_t total = 0;
  if (lr->check) {
    // The abnormal ones are known only after matching, so the page is cut from the matched list.
    auto all = repo.lines(caller.org_id, lr->bill_id, LineKind::order, lr->search);
    if (!all) return http::reply_error(res, all.error());
    // total counts abnormal orders only, and a row is kept when its place among them falls in
    // [offset, offset + size). For example, offset 20 and size 20 keep abnormal orders 21 to 40,
    // while total still reports every abnormal order.
    const std::int64_t first = lr->paging.offset();
    for (const auto& l : *all) {
      auto reasons = reasons_of(l, *sides);
      if (reasons.empty()) continue;
      if (total >= first && total < first + lr->paging.size) rows.push_back(order_json(l, reasons));
      ++total;
    }
  } else {
    auto count = repo.count_lines(caller.org_id, lr->bill_id, LineKind::order, lr->search);
    if (!count) return http::reply_error(res, count.error());
    auto page = repo.page_lines(caller.org_id, lr->bill_id, LineKind::order, lr->search, lr->paging);
    if (!page) return http::reply_error(res, page.error());
    total = *count;
    // Reasons are still worked out here, so a normal listing shows the remark on an abnormal
    // order.
    for (const auto& l : *page) rows.push_back(order_json(l, reasons_of(l, *sides)));
  }
  http::reply_json(res, 200, {{"records", rows}, {"total", total}});
}

// Serves the pay, returnorder and returnpay lists; if constexpr picks each kind's fields when the
// template is compiled, and the final branch is the one used for returnpay.
template <LineKind Kind>
void handle_line_list(const json& body, Response& res, const Caller& caller, db::Db& db) {
  auto lr = list_request_for(db, caller, body);
  if (!lr) return http::reply_error(res, lr.error());
  ReconRepository repo(db);
  auto count = repo.count_lines(caller.org_id, lr->bill_id, Kind, lr->search);
  if (!count) return http::reply_error(res, count.error());
  auto page = repo.page_lines(caller.org_id, lr->bill_id, Kind, lr->search, lr->paging);
  if (!page) return http::reply_error(res, page.error());
  json rows = json::array();
  for (const auto& l : *page) {
    if constexpr (Kind == LineKind::pay)
      rows.push_back({{"id", l.id}, {"paytime", time_or_null(l.time_ms)}, {"paymethod", l.method}, {"paytype", l.pay_type},
                      {"amount", money_or_null(l.amount_cents)}});
    else if constexpr (Kind == LineKind::returnorder)
      rows.push_back({{"id", l.id}, {"orderid", l.order_id}, {"name", l.name}, {"payamount", money_or_null(l.amount_cents)},
                      {"returntime", time_or_null(l.time_ms)}, {"returnamount", money_or_null(l.return_cents)},
                      {"returntype", l.return_type}, {"returnto", l.return_to}});
    else
      rows.push_back({{"id", l.id}, {"returntime", time_or_null(l.time_ms)}, {"amount", money_or_null(l.amount_cents)},
                      {"returntype", l.return_type}, {"number", l.number}});
  }
  http::reply_json(res, 200, {{"records", rows}, {"total", *count}});
}

// total and totalpayprice cover every row the filter matches, not just the current page.
void handle_payment_list(const json& body, Response& res, const Caller& caller, db::Db& db) {
  auto lr = list_request_for(db, caller, body);
  if (!lr) return http::reply_error(res, lr.error());
  auto type = http::optional_text(body, "searchtype", 20);
  if (!type) return http::reply_error(res, type.error());
  ReconRepository::PaymentFilter filter;
  if (lr->search) {
    // Only searchtype "orderid" searches by order id; any other value, or none, searches by SKU.
    // An order id search is an exact match, and in payment_query it replaces the restriction to
    // the bill's orders.
    if (type->value_or("sku") == "orderid") filter.order_id = lr->search;
    else filter.sku = lr->search;
  }
  ReconRepository repo(db);
  auto count = repo.count_payments(caller.org_id, lr->bill_id, filter);
  if (!count) return http::reply_error(res, count.error());
  auto sum = repo.payment_total(caller.org_id, lr->bill_id, filter);
  if (!sum) return http::reply_error(res, sum.error());
  auto page = repo.page_payments(caller.org_id, lr->bill_id, filter, lr->paging);
  if (!page) return http::reply_error(res, page.error());
  json rows = json::array();
  for (const auto& p : *page)
    rows.push_back({{"number", p.number},
                    {"paystatus", p.paid ? 1 : 0},
                    {"wname", p.warehouse},
                    {"image", p.image.empty() ? json(nullptr) : json(p.image)},
                    {"mname", p.product_name},
                    {"sku", p.sku},
                    {"cname", p.supplier},
                    {"payment_method", p.payment_method.empty() ? json(nullptr) : json(p.payment_method)},
                    {"purchases", p.quantity},
                    {"totalin", p.received ? json(*p.received) : json(nullptr)},
                    {"orderprice", Money{p.order_cents}.to_string()},
                    {"totalpay", Money{p.paid_total_cents}.to_string()},
                    {"fee_type", p.fee_type},
                    {"opttime", p.paid_on ? json(*p.paid_on) : json(nullptr)},
                    {"payprice", money_or_null(p.amount_cents)},
                    {"name", p.operator_name.empty() ? json(nullptr) : json(p.operator_name)},
                    {"remark", p.remark}});
  http::reply_json(res, 200, {{"records", rows}, {"total", *count}, {"totalpayprice", Money{*sum}.to_string()}});
}

// Each bound is optional, and a non-blank bound must read as a day. Both bounds are inclusive,
// e.g. fromDate 2024-03-01 keeps a bill posted on that day.
void handle_bills(const json& body, Response& res, const Caller& caller, db::Db& db) {
  std::optional<std::string> range[2];
  const char* keys[2] = {"fromDate", "toDate"};
  for (int i = 0; i < 2; ++i) {
    auto text = http::optional_text(body, keys[i], 20);
    if (!text) return http::reply_error(res, text.error());
    if (*text && !http::trim(**text).empty()) {
      range[i] = day_text(**text);
      if (!range[i]) return http::reply_error(res, invalid(tr("日期格式应为 YYYY-MM-DD", "Dates are written YYYY-MM-DD")));
    }
  }
  ReconRepository repo(db);
  auto bills = repo.bills(caller.org_id, range[0], range[1]);
  if (!bills) return http::reply_error(res, bills.error());
  // id and settlementid carry the same value.
  json out = json::array();
  for (const auto& b : *bills)
    out.push_back({{"id", b.id},
                   {"settlementid", b.id},
                   {"postdate", b.post_date},
                   {"alibabaAccount", b.account},
                   {"amount", Money{b.amount_cents}.to_string()},
                   {"quantity", b.quantity},
                   {"paydate", b.pay_date.empty() ? json(nullptr) : json(b.pay_date)},
                   {"loaddate", time_or_null(b.load_ms)}});
  http::reply_json(res, 200, out);
}

// The lines and the bill header are deleted in one transaction, so they go together or not at all.
// An id with no bill in the caller's org commits nothing and answers not found; success answers
// with no content.
void handle_delete(const json& body, Response& res, const Caller& caller, db::Db& db) {
  auto id = http::optional_id(body, "settlementid");
  if (!id) return http::reply_error(res, id.error());
  if (!*id) return http::reply_error(res, invalid(tr("请选择账单", "Choose a bill")));
  bool found = false;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    auto gone = ReconRepository(tx).delete_bill(caller.org_id, **id);
    if (!gone) return gone.error();
    found = *gone;
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  if (!found) return http::reply_error(res, not_found(tr("账单不存在", "Bill not found")));
  http::reply_no_content(res);
}

// The rows that could not be read, with their line and reason first and then their cells as the
// file had them, so they can be corrected and imported again.
Result<std::filesystem::path> error_workbook(const std::vector<BadRow>& bad) {
  // A file's rows come as wide as its widest; the workbook keeps each up to its last filled cell.
  auto filled = [](const std::vector<std::string>& cells) {
    // Trailing empty cells are trimmed, e.g. cells {"a", "", "b", "", ""} count as 3 filled.
    std::size_t n = cells.size();
    while (n > 0 && cells[n - 1].empty()) --n;
    return n;
  };
  // The widest filled row sets how many file columns follow the three fixed ones: rows filled to 5
  // and 7 cells give 3 + 7 = 10 columns.
  std::size_t width = 0;
  for (const auto& b : bad) width = std::max(width, filled(b.cells));
  std::vector<xlsx::Column> columns = {{tr("行号", "Line"), 8}, {tr("区段", "Section"), 12}, {tr("原因", "Reason"), 40}};
  for (std::size_t c = 0; c < width; ++c) columns.push_back({tr("第 " + std::to_string(c + 1) + " 列", "Column " + std::to_string(c + 1)), 16});
  auto sheet = xlsx::SheetWriter::create(tr("异常行", "Rows with errors"), columns);
  if (!sheet) return sheet.error();
  for (const auto& b : bad) {
    std::vector<xlsx::Cell> cells = {static_cast<std::int64_t>(b.line), b.section, b.reason};
    // Only the filled cells are copied, and then each row is padded to the column count, so a row
    // filled to 5 cells in a 10-column sheet gets 2 empty cells at its end.
    cells.insert(cells.end(), b.cells.begin(), b.cells.begin() + static_cast<std::ptrdiff_t>(filled(b.cells)));
    cells.resize(columns.size());
    if (auto ok = (*sheet)->add_row(cells); !ok) return ok.error();
  }
  return (*sheet)->finish();
}

// The path of an upload: the part must be a multipart field named file, read_grid reads it by its
// name and content, and read_bill turns the grid into a bill. The bill is then stored in one
// transaction. Rows that could not be read do not stop the save.
void handle_upload(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  if (!req.raw().is_multipart_form_data() || !req.raw().has_file("file"))
    return http::reply_error(res, invalid(tr("请以 multipart 表单上传 file 字段", "Send the file as the file field of a multipart form")));
  const auto& part = req.raw().get_file_value("file");
  // The name is stored with the bill, so it must be 1 to 255 characters long with no slash,
  // backslash, CR or LF.
  if (part.filename.empty() || part.filename.size() > 255 || part.filename.find_first_of("/\\\r\n") != std::string::npos)
    return http::reply_error(res, invalid(tr("文件名无效", "The file name is not valid")));
  auto grid = read_grid(part.filename, part.content);
  if (!grid) return http::reply_error(res, grid.error());
  auto bill = read_bill(*grid);
  if (!bill) return http::reply_error(res, bill.error());
  std::int64_t bill_id = 0;
  // Each run assigns bill_id again, so after a retry it holds the id from the run that succeeded.
  const auto store = [&](db::Sql& tx) -> Result<void> {
    auto id = ReconRepository(tx).replace_bill(caller.org_id, caller.user_id, *bill, part.filename, now_ms());
    if (!id) return id.error();
    bill_id = *id;
    return {};
  };
  // Two imports of one bill at once both find none to replace, and the second meets the first's
  // key; run again, it replaces that bill as any later import of the same bill does.
  auto saved = db::transaction_with_retry(db, store);
  // At most three runs in all, and only a duplicate error leads to another; any other error is
  // answered at once.
  for (int again = 0; again < 2 && !saved && saved.error().code == "duplicate"; ++again)
    saved = db::transaction_with_retry(db, store);
  if (!saved) return http::reply_error(res, saved.error());
  // By this point the good lines are already saved; instead of JSON the reply is the workbook of
  // bad rows, flagged by the two headers.
  if (!bill->bad_rows.empty()) {
    auto file = error_workbook(bill->bad_rows);
    if (!file) return http::reply_error(res, file.error());
    res.set_header("X-Has-Error", "1");
    res.set_header("X-Error-Count", std::to_string(bill->bad_rows.size()));
    return http::reply_file(res, *file, xlsx::kContentType, "error.xlsx");
  }
  // lines is the number of lines read from the file, not counting the bad rows.
  http::reply_json(res, 200, {{"settlementid", bill_id}, {"lines", bill->lines.size()}});
}

}  // namespace

// db is captured by reference in every route, so it must outlive the router.
void register_recon_routes(http::Router& router, db::Db& db) {
  router.post(kBase + "uploadPayDate", [&db](const Request& req, Response& res, const Caller& c) { handle_upload(req, res, c, db); },
              {.max_body_bytes = kMaxFileBytes + 1024 * 1024});
  router.post(kBase + "list", with_body(db, handle_bills));
  router.post(kBase + "delete", with_body(db, handle_delete));
  router.post(kBase + "orderList", with_body(db, handle_order_list));
  router.post(kBase + "payList", with_body(db, handle_line_list<LineKind::pay>));
  router.post(kBase + "orderReturnList", with_body(db, handle_line_list<LineKind::returnorder>));
  router.post(kBase + "returnPayList", with_body(db, handle_line_list<LineKind::returnpay>));
  router.post(kBase + "paymentList", with_body(db, handle_payment_list));
}

}  // namespace tovrel::recon
