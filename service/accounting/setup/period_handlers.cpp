// Accounting period calls: list, detail, create, update, delete, close, reopen and a year at once.
#include "accounting/accounting_json.h"
#include "accounting/handler_support.h"
#include "accounting/setup/period_repository.h"
#include "accounting/vouchers/voucher_repository.h"
#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "i18n.h"
#include "log.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::accounting {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;


// Reads a period from the JSON body. periodId is required only for an update. Code, name and dates
// may be absent in the JSON; they are trimmed and default to empty, and check_period_fields judges
// what is missing or malformed.
Result<Period> parse_period(const Request& req, bool with_id) {
  auto body = http::json_body(req);
  if (!body) return body.error();
  Period p;
  if (with_id) {
    auto id = http::optional_id(*body, "periodId");
    if (!id) return id.error();
    if (!*id) return invalid(tr("缺少期间 periodId", "Missing the period's periodId"));
    p.id = **id;
  }
  auto code = http::optional_text(*body, "periodCode", 20);
  if (!code) return code.error();
  auto name = http::optional_text(*body, "periodName", 50);
  if (!name) return name.error();
  auto start = http::optional_text(*body, "startDate", 20);
  if (!start) return start.error();
  auto end = http::optional_text(*body, "endDate", 20);
  if (!end) return end.error();
  p.code = http::trim(code->value_or(""));
  p.name = http::trim(name->value_or(""));
  auto start_date = Date::parse(http::trim(start->value_or("")));
  auto end_date = Date::parse(http::trim(end->value_or("")));
  if (auto ok = check_period_fields(p.code, p.name, start_date, end_date); !ok) return ok.error();
  p.start = *start_date;
  p.end = *end_date;
  return p;
}

// Refuses a code held by another period and dates that overlap another period. Passing p.id leaves
// the period itself out of both checks, so an update may keep its own code and range.
Result<void> check_free(PeriodRepository& periods, std::int64_t org, const Period& p) {
  auto same = periods.find_by_code(org, p.code);
  if (!same) return same.error();
  if (*same && (*same)->id != p.id) return conflict(tr("期间编码 ", "Period code ") + p.code + tr(" 已存在", " already exists"));
  auto clash = periods.find_overlapping(org, p.start, p.end, p.id);
  if (!clash) return clash.error();
  if (*clash)
    return conflict(tr("期间日期与 ", "The period dates overlap ") + tr((*clash)->name, (*clash)->code) + tr("（", " (") +
                    (*clash)->start.to_string() + tr(" 到 ", " to ") + (*clash)->end.to_string() + tr("）重叠", ")"));
  return {};
}

// Reads without a lock; used to return the stored row after a write.
Result<Period> find_existing(PeriodRepository& periods, std::int64_t org, std::int64_t id) {
  auto found = periods.find(org, id);
  if (!found) return found.error();
  if (!*found) return not_found(tr("会计期间不存在", "Accounting period not found"));
  return **found;
}

// The period is held until the transaction ends, so no voucher is saved into it, reviewed or
// posted there while its state changes, and the state read is the one the change starts from.
Result<Period> lock_existing(PeriodRepository& periods, std::int64_t org, std::int64_t id) {
  auto found = periods.lock(org, id, db::RowLock::exclusive);
  if (!found) return found.error();
  if (!*found) return not_found(tr("会计期间不存在", "Accounting period not found"));
  return **found;
}

// The code comes from the period query parameter. The lookup by code only finds the id, and the
// row is then read again under the exclusive lock, so callers act on the locked state.
Result<Period> find_by_code_query(PeriodRepository& periods, std::int64_t org, const Request& req) {
  const std::string code = http::trim(req.query("period").value_or(""));
  if (code.empty()) return invalid(tr("缺少期间编码 period", "Missing the period code (period)"));
  auto found = periods.find_by_code(org, code);
  if (!found) return found.error();
  if (!*found) return not_found(tr("会计期间 ", "Accounting period ") + code + tr(" 不存在", " not found"));
  return lock_existing(periods, org, (*found)->id);
}

// Sends the error when the step failed, otherwise an empty success reply.
void reply_done(Response& res, const Result<void>& done) {
  if (!done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// Loads every period and cuts the requested page out in memory; a page that starts past the end
// returns an empty array. Pages default to 1000 rows, at most 5000.
void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto paging = http::read_paging(req, {.page_key = "pageNum", .size_key = "pageSize", .default_size = 1000, .max_size = 5000});
  if (!paging) return http::reply_error(res, paging.error());
  auto periods = PeriodRepository(db).list(caller.org_id);
  if (!periods) return http::reply_error(res, periods.error());
  json out = json::array();
  const auto first = static_cast<std::size_t>(paging->offset());
  for (std::size_t i = first; i < periods->size() && i < first + static_cast<std::size_t>(paging->size); ++i)
    out.push_back(to_json((*periods)[i]));
  http::reply_json(res, 200, out);
}

// A path id that does not parse is answered as not found, the same as an unknown id.
void handle_detail(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = path_id(req, "periodId");
  if (!id) return http::reply_error(res, 404, tr("会计期间不存在", "Accounting period not found"));
  reply_found(res, PeriodRepository(db).find(caller.org_id, *id), tr("会计期间不存在", "Accounting period not found"));
}

void handle_save(const Request& req, Response& res, const Caller& caller, db::Db& db, bool update) {
  // The body is parsed and checked before the transaction, so a malformed request never opens one.
  auto p = parse_period(req, update);
  if (!p) return http::reply_error(res, p.error());
  std::optional<Period> saved;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    PeriodRepository periods(tx);
    const std::int64_t org = caller.org_id;
    if (update) {
      // For an update the stored row is locked first; check_can_edit then decides from its state
      // and from how many of its vouchers would fall outside the new dates.
      auto old = lock_existing(periods, org, p->id);
      if (!old) return old.error();
      // Its vouchers must stay inside it: a voucher's period is the one its date falls in.
      auto stranded = VoucherRepository(tx).count_outside(org, p->id, p->start, p->end);
      if (!stranded) return stranded.error();
      if (auto ok = check_can_edit(*old, *stranded); !ok) return ok;
    }
    // Runs for both create and update, after the lock, so the code and overlap checks see the
    // locked state.
    if (auto free = check_free(periods, org, *p); !free) return free;
    if (update) {
      if (auto ok = periods.update_fields(org, *p, now_ms()); !ok) return ok;
      // The reply carries the row as read back after the write, not the parsed body.
      auto reread = find_existing(periods, org, p->id);
      if (!reread) return reread.error();
      saved = *reread;
    } else {
      auto id = periods.insert(org, *p, now_ms());
      if (!id) return id.error();
      auto reread = find_existing(periods, org, *id);
      if (!reread) return reread.error();
      saved = *reread;
    }
    return {};
  });
  if (!done) return http::reply_error(res, done.error());
  // An update answers 200 and a create 201, both with the saved period.
  http::reply_json(res, update ? 200 : 201, to_json(*saved));
}

void handle_delete(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = path_id(req, "periodId");
  if (!id) return http::reply_error(res, 404, tr("会计期间不存在", "Accounting period not found"));
  reply_done(res, db.transaction([&](db::Sql& tx) -> Result<void> {
    PeriodRepository periods(tx);
    auto p = lock_existing(periods, caller.org_id, *id);
    if (!p) return p.error();
    // Only vouchers counted in this period under the lock decide whether check_can_delete allows
    // removal.
    auto used = VoucherRepository(tx).count_in_period(caller.org_id, p->id);
    if (!used) return used.error();
    if (auto ok = check_can_delete(*p, *used); !ok) return ok;
    return periods.remove(caller.org_id, p->id);
  }));
}

// The period is locked by code, its unposted vouchers are counted, and the close order is checked
// against every period before its status is set to closed.
void handle_close(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  reply_done(res, db.transaction([&](db::Sql& tx) -> Result<void> {
    PeriodRepository periods(tx);
    const std::int64_t org = caller.org_id;
    auto p = find_by_code_query(periods, org, req);
    if (!p) return p.error();
    auto unposted = VoucherRepository(tx).count_unposted(org, p->id);
    if (!unposted) return unposted.error();
    if (auto ok = check_can_close(*p, *unposted); !ok) return ok;
    auto all = periods.list(org);
    if (!all) return all.error();
    if (auto ok = check_close_order(*p, *all); !ok) return ok;
    if (auto ok = periods.set_status(org, p->id, PeriodStatus::closed, now_ms()); !ok) return ok;
    // Only a current period hands on the mark; closing any other period leaves the current mark
    // where it is.
    if (!p->is_current) return {};
    // Closing the current period moves the mark on: back to today's month when it is open and later
    // (a reopened month closed again hands the mark back to where work stood), else to the next one.
    const Date today = today_local();
    // Example: today is in March and March accepts changes, so closing a reopened January moves
    // the mark to March. If March is closed or missing, the second loop takes the first period in
    // list order that starts after January's end, such as February. With no later period, the mark
    // stays on the period just closed.
    for (const auto& now : *all)
      if (now.contains(today) && p->end < now.start && accepts_changes(now)) return periods.make_current(org, now.id, now_ms());
    for (const auto& next : *all)
      if (p->end < next.start) return periods.make_current(org, next.id, now_ms());
    return {};
  }));
}

void handle_reopen(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  reply_done(res, db.transaction([&](db::Sql& tx) -> Result<void> {
    PeriodRepository periods(tx);
    auto p = find_by_code_query(periods, caller.org_id, req);
    if (!p) return p.error();
    // The state and order checks run before the reason is read, so a refused reopen never looks at
    // the reason.
    if (auto ok = check_can_reopen(*p); !ok) return ok;
    auto all = periods.list(caller.org_id);
    if (!all) return all.error();
    if (auto ok = check_reopen_order(*p, *all); !ok) return ok;
    auto reason = reopen_reason(req.query("reason").value_or(""));
    if (!reason) return reason.error();
    if (auto ok = periods.reopen(caller.org_id, p->id, *reason, caller.user_id, now_ms()); !ok) return ok;
    // Work resumes in the reopened period.
    if (auto ok = periods.make_current(caller.org_id, p->id, now_ms()); !ok) return ok;
    // The reason is free text from the caller and stays out of the log.
    service::log_line("period " + p->code + " of organisation " + caller.org_id_text() + " reopened by user " +
                      std::to_string(caller.user_id));
    return {};
  }));
}

void handle_init_year(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  const std::string text = http::trim(req.query("year").value_or(""));
  auto year = http::id_from_text(text, "year");
  // Only a positive whole number from 2000 to 2100 passes; a missing, zero or non-numeric year is
  // a 400.
  if (!year || !*year || **year < 2000 || **year > 2100)
    return http::reply_error(res, 400, tr("请输入有效年份(2000-2100)", "Enter a valid year (2000-2100)"));
  // The periods are created through init_year_periods with today's date, so its whole-year
  // conflict refusal and its current-period rule apply here too.
  reply_added(res, db, [&](db::Sql& tx) { return init_year_periods(tx, caller.org_id, static_cast<int>(**year), now_ms()); });
}

// Every period of the organisation in date order, the way the page shows them.
void handle_export(const Request&, Response& res, const Caller& caller, db::Db& db) {
  auto periods = PeriodRepository(db).list(caller.org_id);
  if (!periods) return http::reply_error(res, periods.error());
  auto sheet = xlsx::SheetWriter::create(tr("会计期间", "Accounting periods"), {{tr("期间编码", "Period code"), 12},
                                                                               {tr("期间名称", "Period name"), 16},
                                                                               {tr("开始日期", "Start date"), 12},
                                                                               {tr("结束日期", "End date"), 12},
                                                                               {tr("状态", "Status"), 10},
                                                                               {tr("当前期间", "Current"), 10},
                                                                               {tr("反结账原因", "Reopen reason"), 30}});
  if (!sheet) return http::reply_error(res, sheet.error());
  for (const auto& p : *periods) {
    // Any status other than closed or closing is shown as open.
    const std::string status = p.status == static_cast<int>(PeriodStatus::closed)    ? tr("已结账", "Closed")
                               : p.status == static_cast<int>(PeriodStatus::closing) ? tr("结账中", "Closing")
                                                                                      : tr("开启", "Open");
    // Only the current period gets a mark in the current column; the others leave it empty.
    auto row = (*sheet)->add_row({p.code, p.name, p.start, p.end, status,
                                  p.is_current ? tr("是", "Yes") : std::string(), p.reopen_reason});
    if (!row) return http::reply_error(res, row.error());
  }
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  http::reply_file(res, *file, xlsx::kContentType, "fin-accounting-periods.xlsx");
}

}  // namespace

// Closing, reopening and year setup are GET calls that take the period code or year from the query
// string, and export is a POST; each is wrapped by with_books. The list, detail, save and delete
// handlers go to register_record_routes with periodId as the path key.
void register_period_routes(http::Router& router, db::Db& db) {
  const std::string base = "finance/accounting/periods";
  router.get(base + "/closing", with_books(db, handle_close));
  router.get(base + "/unclosing", with_books(db, handle_reopen));
  router.get(base + "/initByYear", with_books(db, handle_init_year));
  router.post(base + "/export", with_books(db, handle_export));
  register_record_routes(router, db, base, "periodId", {handle_list, handle_detail, handle_save, handle_delete});
}

}  // namespace tovrel::accounting
