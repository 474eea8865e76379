// The ledger calls: general ledger, detail ledger and subject balances, each with its export. They
// only read; every figure comes from the books engine (ledger_books.h).
#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <span>

#include "accounting/accounting_json.h"
#include "accounting/handler_support.h"
#include "accounting/ledgers/ledger_books.h"
#include "accounting/setup/period_repository.h"
#include "accounting/vouchers/voucher_rules.h"
#include "date.h"
#include "http/paging.h"
#include "i18n.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::accounting {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// A day filter as the date pickers send it: "YYYY-MM-DD", possibly followed by a time.
Result<std::optional<Date>> optional_day(const json& body, std::string_view key) {
  // The key's text comes from optional_text with a limit of 40; a value it refuses (a wrong type,
  // say) returns its error unchanged.
  auto text = http::optional_text(body, key, 40);
  if (!text) return text.error();
  // An absent key, a null or a text of only spaces means no day filter at all, which is not an
  // error.
  if (!*text || http::trim(**text).empty()) return std::optional<Date>{};
  // The text is trimmed before parsing, so " 2026-12-05 " is read the same as "2026-12-05".
  auto day = Date::parse_day_of(http::trim(**text));
  // The message quotes the value as the caller sent it, through http::describe, not the trimmed
  // text.
  if (!day)
    return make_error("invalid", std::string(key) + tr(" 不是有效的日期（YYYY-MM-DD）：", " is not a valid date (YYYY-MM-DD): ") +
                                     http::describe(body[std::string(key)]));
  return std::optional<Date>{*day};
}

// Turns an optional text into a filter value: nullopt when missing or blank, else the trimmed
// copy, so "  202612 " becomes "202612".
std::optional<std::string> trimmed(const std::optional<std::string>& text) {
  if (!text || http::trim(*text).empty()) return std::nullopt;
  return std::string(http::trim(*text));
}

// A zero time stands for "never posted" and goes out as JSON null, not as the epoch's text.
json time_or_null(std::int64_t ms) { return ms ? json(iso_utc_text(ms)) : json(nullptr); }

// Without a day every time matches. With one, the span is half-open, so a time equal to end_ms
// falls on the next day.
bool same_day(std::int64_t ms, const std::optional<Date>& day) {
  if (!day) return true;
  const DaySpan span = local_day_span(*day);
  return ms >= span.start_ms && ms < span.end_ms;
}

// The one error all three row-limited exports return; the message carries the sheet writer's row
// limit.
Error too_many_rows() {
  return make_error("too_large", tr("导出的行数超过 ", "The export has more than ") + std::to_string(xlsx::kMaxDataRows) +
                                     tr(" 行，请缩小筛选范围", " rows; narrow the filter"));
}

// ---- general ledger ------------------------------------------------------------------------

struct LedgerFilter {
  // One subject by id; when absent, every subject of the chart is a candidate.
  std::optional<std::int64_t> subject_id;
  std::vector<std::string> subject_codes;  // a statement line's subjects; empty: every subject
  // A period code or a period name, already trimmed; compared with both in ledger_rows.
  std::optional<std::string> period;
  // Matched against a row's first and last posting times respectively.
  std::optional<Date> created_on, updated_on;
};

// Reads each filter key in turn; the first key that is malformed ends the reading with its error.
Result<LedgerFilter> read_ledger_filter(const json& body) {
  LedgerFilter f;
  auto subject = http::optional_id(body, "subjectId");
  if (!subject) return subject.error();
  f.subject_id = *subject;
  // A missing or null subjectCodes leaves the list empty, which means no narrowing by code.
  if (body.contains("subjectCodes") && !body["subjectCodes"].is_null()) {
    const json& codes = body["subjectCodes"];
    auto refused = [] {
      return make_error("invalid", tr("subjectCodes 应为至多 200 个科目编码的数组", "subjectCodes should be an array of at most 200 subject codes"));
    };
    // More than 200 entries, or anything but an array, is refused as a whole.
    if (!codes.is_array() || codes.size() > 200) return refused();
    for (const auto& c : codes) {
      // Each entry must be a string of at most 40 bytes (size counts bytes, not characters).
      if (!c.is_string() || c.get<std::string>().size() > 40) return refused();
      f.subject_codes.push_back(c.get<std::string>());
    }
  }
  // Period text is capped at 20 and then trimmed, so a blank period filters nothing.
  auto period = http::optional_text(body, "period", 20);
  if (!period) return period.error();
  f.period = trimmed(*period);
  auto created = optional_day(body, "createdTime");
  if (!created) return created.error();
  f.created_on = *created;
  auto updated = optional_day(body, "updatedTime");
  if (!updated) return updated.error();
  f.updated_on = *updated;
  return f;
}

// The rows the filter keeps, in subject code and period order.
Result<std::vector<LedgerRow>> ledger_rows(const Books& books, const LedgerFilter& f) {
  // Indexes into books.grid.subjects(), not subject ids.
  std::vector<std::size_t> subjects;
  // A subject id not in the chart is not_found rather than an empty list.
  if (f.subject_id) {
    auto s = books.grid.index_of_id(*f.subject_id);
    if (!s) return make_error("not_found", tr("会计科目不存在", "Subject not found"));
    subjects.push_back(*s);
  } else {
    // No subject id: every subject of the grid, in the grid's order.
    for (std::size_t i = 0; i < books.grid.subjects().size(); ++i) subjects.push_back(i);
  }
  // The code list intersects with the selection above: with both subjectId and subjectCodes only
  // the id's subject survives, and only if it is among the codes.
  if (!f.subject_codes.empty()) {
    // A set, so repeated codes collapse and each lookup is cheap; any unknown code is not_found,
    // even one the id filter would drop anyway.
    std::set<std::size_t> named;
    for (const auto& code : f.subject_codes) {
      auto s = books.grid.index_of_code(code);
      if (!s) return make_error("not_found", tr("会计科目 ", "Subject ") + code + tr(" 不存在", " not found"));
      named.insert(*s);
    }
    // erase_if keeps the remaining indexes in their grid order.
    std::erase_if(subjects, [&](std::size_t s) { return !named.contains(s); });
  }
  // general_ledger builds the rows for the chosen subjects; its error passes straight through.
  auto all = general_ledger(books.grid, subjects);
  if (!all) return all.error();
  std::vector<LedgerRow> kept;
  for (const auto& r : *all) {
    // r.period indexes books.periods, the periods in start-date order.
    const auto& period = books.periods[r.period];
    // A period filter matches the code, or the name as the period list shows it ("2026年12月").
    if (f.period && period.code != *f.period && period.name != *f.period) continue;
    // A row never posted (first_posted_ms 0) cannot match a created-day filter.
    if (f.created_on && !(r.first_posted_ms && same_day(r.first_posted_ms, f.created_on))) continue;
    // Likewise a row without a last posting time is dropped whenever an updated-day filter is set.
    if (f.updated_on && !(r.last_posted_ms && same_day(r.last_posted_ms, f.updated_on))) continue;
    kept.push_back(r);
  }
  return kept;
}

using Originals = std::map<std::int64_t, OriginalMovements>;

// A row's figures in the currency its subject is kept in; none for a subject kept in yuan.
Result<std::optional<OriginalBalance>> row_original(const Books& books, const Originals& originals, const LedgerRow& r) {
  // Originals are keyed by subject id, so the grid index is turned into the subject's id first.
  auto kept = originals.find(books.grid.subjects()[r.subject].id);
  // A subject kept in yuan has no entry: an empty optional, not an error.
  if (kept == originals.end()) return std::optional<OriginalBalance>{};
  // From and to are both r.period, so the figures are that single period's opening, movement and
  // closing in the currency.
  auto balance = original_balance(kept->second, r.period, r.period);
  if (!balance) return balance.error();
  return std::optional<OriginalBalance>{*balance};
}

// Writes all nine currency keys on every row, null for a yuan subject, so each row has the same
// shape.
void put_originals(json& out, const std::optional<OriginalBalance>& o) {
  // The lambdas pick a field through a pointer to member; figure formats it with amount_json,
  // cents gives the raw integer.
  const auto figure = [&](Money OriginalBalance::*field) { return o ? amount_json((*o).*field) : json(nullptr); };
  const auto cents = [&](Money OriginalBalance::*field) { return o ? json(((*o).*field).cents) : json(nullptr); };
  out["originalCurrency"] = o ? json(o->currency) : json(nullptr);
  out["originalBeginBalance"] = figure(&OriginalBalance::opening);
  out["originalBeginBalanceCents"] = cents(&OriginalBalance::opening);
  out["originalDebitTotal"] = figure(&OriginalBalance::debit);
  out["originalDebitTotalCents"] = cents(&OriginalBalance::debit);
  out["originalCreditTotal"] = figure(&OriginalBalance::credit);
  out["originalCreditTotalCents"] = cents(&OriginalBalance::credit);
  out["originalEndBalance"] = figure(&OriginalBalance::closing);
  out["originalEndBalanceCents"] = cents(&OriginalBalance::closing);
}

// The export's original-currency cells: blank for a subject kept in yuan.
std::vector<xlsx::Cell> original_cells(const std::optional<OriginalBalance>& o) {
  // Five blanks, one per column of original_columns, so a yuan row lines up with the currency
  // rows.
  if (!o) return {std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}};
  // Same order as original_columns: currency, opening, debit, credit, closing.
  return {o->currency, o->opening, o->debit, o->credit, o->closing};
}

// Five columns, appended after the yuan columns by the general ledger and balance exports.
std::vector<xlsx::Column> original_columns() {
  return {{tr("原币币种", "Original currency"), 10},
          {tr("原币期初余额", "Original opening balance"), 16},
          {tr("原币借方合计", "Original debit total"), 16},
          {tr("原币贷方合计", "Original credit total"), 16},
          {tr("原币期末余额", "Original closing balance"), 16}};
}

// ledgerId joins subject id and period code, so subject 42 in 202612 gives "42-202612", one per
// row.
json ledger_json(const Books& books, const LedgerRow& r) {
  const auto& s = books.grid.subjects()[r.subject];
  const auto& p = books.periods[r.period];
  return {{"ledgerId", std::to_string(s.id) + "-" + p.code},
          {"period", p.code},
          {"periodName", p.name},
          {"subjectId", std::to_string(s.id)},
          {"subjectCode", s.code},
          {"subjectName", s.name},
          {"subjectLevel", s.level},
          {"beginBalance", amount_json(r.opening)},
          {"beginBalanceCents", r.opening.cents},
          {"beginDirection", direction_text(s.direction, r.opening)},
          {"debitTotal", amount_json(r.debit)},
          {"debitTotalCents", r.debit.cents},
          {"creditTotal", amount_json(r.credit)},
          {"creditTotalCents", r.credit.cents},
          {"endBalance", amount_json(r.closing)},
          {"endBalanceCents", r.closing.cents},
          {"endDirection", direction_text(s.direction, r.closing)},
          {"createdTime", time_or_null(r.first_posted_ms)},
          {"updatedTime", time_or_null(r.last_posted_ms)}};
}

// Loads the whole books, filters in memory, then pages; total counts every filtered row, not just
// the page.
void handle_general_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto paging = http::read_paging(*body, {.page_key = "pageNum", .size_key = "pageSize", .default_size = 10, .max_size = 500});
  if (!paging) return http::reply_error(res, paging.error());
  auto filter = read_ledger_filter(*body);
  if (!filter) return http::reply_error(res, filter.error());
  auto books = load_books(db, caller.org_id);
  if (!books) return http::reply_error(res, books.error());
  auto rows = ledger_rows(*books, *filter);
  if (!rows) return http::reply_error(res, rows.error());
  // Currency movements are read for every period, since rows of any period may land on the page.
  auto originals = read_original_movements(db, caller.org_id, books->periods);
  if (!originals) return http::reply_error(res, originals.error());
  json page = json::array();
  const auto total = static_cast<std::int64_t>(rows->size());
  // Walks from offset to the lesser of total and offset + size: offset 20, size 10, total 25 shows
  // rows 20 to 24.
  for (std::int64_t i = paging->offset(); i < total && i < paging->offset() + paging->size; ++i) {
    const auto& row = (*rows)[static_cast<std::size_t>(i)];
    auto original = row_original(*books, *originals, row);
    if (!original) return http::reply_error(res, original.error());
    json one = ledger_json(*books, row);
    // Added after ledger_json so the currency keys sit beside the yuan figures of the same row.
    put_originals(one, *original);
    page.push_back(std::move(one));
  }
  http::reply_json(res, 200, http::page_json(std::move(page), total));
}

// Same filter as the list, but the whole result goes to one sheet instead of a page.
void handle_general_export(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto filter = read_ledger_filter(*body);
  if (!filter) return http::reply_error(res, filter.error());
  // The export carries the subject and the period only; the page's date filters do not narrow it.
  filter->created_on.reset();
  // Reset after read_ledger_filter, so a malformed date is still refused even though it would not
  // be used.
  filter->updated_on.reset();
  auto books = load_books(db, caller.org_id);
  if (!books) return http::reply_error(res, books.error());
  auto rows = ledger_rows(*books, *filter);
  if (!rows) return http::reply_error(res, rows.error());
  // The count is checked before reading currencies or creating the sheet, so an oversized export
  // builds nothing.
  if (static_cast<std::int64_t>(rows->size()) > xlsx::kMaxDataRows) return http::reply_error(res, too_many_rows());
  auto originals = read_original_movements(db, caller.org_id, books->periods);
  if (!originals) return http::reply_error(res, originals.error());
  std::vector<xlsx::Column> columns{{tr("会计期间", "Period"), 12},
                                    {tr("科目编码", "Subject code"), 12},
                                    {tr("会计科目", "Subject"), 24},
                                    {tr("期初余额", "Opening balance"), 16},
                                    {tr("期初方向", "Opening side"), 10},
                                    {tr("本期借方合计", "Period debit total"), 16},
                                    {tr("本期贷方合计", "Period credit total"), 16},
                                    {tr("期末余额", "Closing balance"), 16},
                                    {tr("期末方向", "Closing side"), 10}};
  // Only a chart with subjects kept in a currency has the original-currency columns.
  if (!originals->empty()) std::ranges::copy(original_columns(), std::back_inserter(columns));
  // The sheet is created with its columns fixed; every row added must follow the same order.
  auto sheet = xlsx::SheetWriter::create(tr("总账", "General ledger"), columns);
  if (!sheet) return http::reply_error(res, sheet.error());
  for (const auto& r : *rows) {
    const auto& s = books->grid.subjects()[r.subject];
    // Yuan cells in column order; the two direction cells read the side from the subject's
    // direction and the signed amount.
    std::vector<xlsx::Cell> cells{books->periods[r.period].code, s.code, s.name, r.opening,
                                  direction_text(s.direction, r.opening), r.debit, r.credit, r.closing,
                                  direction_text(s.direction, r.closing)};
    // Currency cells only when the columns were added; a yuan subject then gets five blanks from
    // original_cells.
    if (!originals->empty()) {
      auto original = row_original(*books, *originals, r);
      if (!original) return http::reply_error(res, original.error());
      std::ranges::copy(original_cells(*original), std::back_inserter(cells));
    }
    // A failed row ends the export with that error; no partial file is sent.
    auto added = (*sheet)->add_row(cells);
    if (!added) return http::reply_error(res, added.error());
  }
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  // The file name carries the current time in milliseconds.
  http::reply_file(res, *file, xlsx::kContentType, "ledger_" + std::to_string(now_ms()) + ".xlsx");
}

// ---- detail ledger -------------------------------------------------------------------------

// The detail ledger's filter. `period` (a period code, or its name as the period list shows it)
// is what the general ledger hands over when the user opens a subject's entries of one period.
Result<DetailFilter> read_detail_filter(const json& body, db::Sql& db, std::int64_t org_id) {
  // Fills each filter field from the body in turn; the first malformed key returns its error.
  DetailFilter f;
  auto subject = http::optional_id(body, "subjectId");
  if (!subject) return subject.error();
  f.subject_id = *subject;
  auto period = http::optional_text(body, "period", 20);
  if (!period) return period.error();
  if (auto wanted = trimmed(*period)) {
    // The period list is read only when a period was asked for.
    auto periods = PeriodRepository(db).list(org_id);
    if (!periods) return periods.error();
    // A period the organisation does not have matches no voucher, as the general ledger's filter does;
    // ids start at 1, so 0 is such a period.
    f.period_id = 0;
    // The loop does not stop at a match, so if one period's code equals another's name the later
    // one in the list wins.
    for (const auto& p : *periods)
      if (p.code == *wanted || p.name == *wanted) f.period_id = p.id;
  }
  auto day = optional_day(body, "voucherDate");
  if (!day) return day.error();
  // An absent or blank voucherDate leaves voucher_date empty.
  f.voucher_date = *day;
  // The voucher number text is capped at 20.
  auto number = http::optional_text(body, "voucherNo", 20);
  if (!number) return number.error();
  if (auto text = trimmed(*number)) {
    // "记-007" as the page shows it, or the number alone.
    const auto dash = text->rfind('-');
    // Without a dash the whole text is the number; with one, only what follows the dash.
    auto parsed = parse_voucher_no(dash == std::string::npos ? *text : text->substr(dash + 1));
    if (!parsed)
      return make_error("invalid", tr("凭证编号应为数字：", "The voucher number should be digits: ") +
                                       http::describe(body["voucherNo"]));
    f.voucher_no = *parsed;
    // A text with a dash also names a word, trimmed before checking.
    if (dash != std::string::npos) {
      auto word = http::trim(text->substr(0, dash));
      // An empty word ("-007") is allowed and filters by number alone; any other word must be one
      // of the four.
      if (!word.empty() && !is_voucher_word(word))
        return make_error("invalid", tr("凭证字应为记、收、付或转：", "The voucher word should be 记, 收, 付 or 转: ") +
                                         http::describe(body["voucherNo"]));
      if (!word.empty()) f.voucher_word = word;
    }
  }
  // Summary text is capped at 200, then trimmed; blank means no summary filter.
  auto summary = http::optional_text(body, "summary", 200);
  if (!summary) return summary.error();
  f.summary_part = trimmed(*summary);
  auto created = optional_day(body, "createdTime");
  if (!created) return created.error();
  f.created_on = *created;
  return f;
}

// Ids go out as strings; createdTime is always a time text here, as every entry has one.
json detail_json(const DetailRow& d) {
  return {{"detailId", std::to_string(d.entry_id)},
          {"voucherId", std::to_string(d.voucher_id)},
          {"voucherDate", d.date.to_string()},
          {"voucherType", d.word},
          {"voucherNo", format_voucher_no(d.number)},
          {"entryNo", d.entry_no},
          {"summary", d.summary},
          {"subjectCode", d.subject_code},
          {"subjectName", d.subject_name},
          {"debitAmount", amount_json(d.debit)},
          {"debitCents", d.debit.cents},
          {"creditAmount", amount_json(d.credit)},
          {"creditCents", d.credit.cents},
          {"balance", amount_json(d.balance)},
          {"balanceCents", d.balance.cents},
          {"balanceDirection", direction_text(d.direction, d.balance)},
          {"createdTime", iso_utc_text(d.created_at_ms)},
          {"originalCurrency", d.original_currency ? json(*d.original_currency) : json(nullptr)},
          {"originalAmount", d.original ? amount_json(*d.original) : json(nullptr)},
          {"originalCents", d.original ? json(d.original->cents) : json(nullptr)}};
}

// Paging is left to detail_page, which returns the page's rows and the filtered total.
void handle_detail_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto paging = http::read_paging(*body, {.page_key = "pageNum", .size_key = "pageSize", .default_size = 10, .max_size = 500});
  if (!paging) return http::reply_error(res, paging.error());
  auto filter = read_detail_filter(*body, db, caller.org_id);
  if (!filter) return http::reply_error(res, filter.error());
  auto page = detail_page(db, caller.org_id, *filter, *paging);
  if (!page) return http::reply_error(res, page.error());
  json rows = json::array();
  for (const auto& d : page->rows) rows.push_back(detail_json(d));
  http::reply_json(res, 200, http::page_json(std::move(rows), page->total));
}

// Streams every matching row into the sheet instead of paging.
void handle_detail_export(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto filter = read_detail_filter(*body, db, caller.org_id);
  if (!filter) return http::reply_error(res, filter.error());
  // Subject, period, number and summary only, as the page sends them: the days do not narrow it.
  filter->voucher_date.reset();
  // Only the two days are dropped; subject, period, voucher number and word and summary still
  // narrow the rows.
  filter->created_on.reset();
  auto sheet = xlsx::SheetWriter::create(tr("明细账", "Subsidiary ledger"),
                                         {{tr("凭证日期", "Date"), 12},
                                          {tr("凭证编号", "Voucher"), 12},
                                          {tr("科目编码", "Subject code"), 12},
                                          {tr("会计科目", "Subject"), 24},
                                          {tr("摘要", "Summary"), 36},
                                          {tr("借方金额", "Debit"), 16},
                                          {tr("贷方金额", "Credit"), 16},
                                          {tr("当前余额", "Balance"), 16},
                                          {tr("余额方向", "Side"), 10}});
  if (!sheet) return http::reply_error(res, sheet.error());
  // each_detail_row calls the visitor per row; an error from it stops the walk and comes back
  // here.
  auto written = each_detail_row(db, caller.org_id, *filter, [&](const DetailRow& d) -> Result<void> {
    // Checked before adding, so exactly kMaxDataRows rows pass and the next one refuses the
    // export.
    if ((*sheet)->data_rows() >= xlsx::kMaxDataRows) return too_many_rows();
    // Nine cells in the column order above; this export has no currency columns.
    return (*sheet)->add_row({d.date, voucher_label(d.word, d.number), d.subject_code, d.subject_name,
                              d.summary, d.debit, d.credit, d.balance, direction_text(d.direction, d.balance)});
  });
  if (!written) return http::reply_error(res, written.error());
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  http::reply_file(res, *file, xlsx::kContentType, "ledger_detail_" + std::to_string(now_ms()) + ".xlsx");
}

// ---- three-column books -------------------------------------------------------------------

struct BookRequest {
  // Period codes as sent; empty means book_range chooses the default.
  std::optional<std::string> from, to;
};

// Both bounds are optional, capped at 20 and trimmed; which periods they resolve to is left to
// book_range.
Result<BookRequest> read_book_range(const json& body) {
  BookRequest r;
  auto from = http::optional_text(body, "fromPeriod", 20);
  if (!from) return from.error();
  r.from = trimmed(*from);
  auto to = http::optional_text(body, "toPeriod", 20);
  if (!to) return to.error();
  r.to = trimmed(*to);
  return r;
}

// The view points into the optional's string, so that string must outlive the call using it; the
// handlers keep it in their BookRequest.
std::optional<std::string_view> view_of(const std::optional<std::string>& text) {
  return text ? std::optional<std::string_view>{*text} : std::nullopt;
}

// The machine keys a page uses for rowKind.
std::string_view book_kind_key(BookRowKind kind) {
  switch (kind) {
    case BookRowKind::opening: return "OPENING";
    case BookRowKind::entry: return "ENTRY";
    case BookRowKind::month_total: return "MONTH_TOTAL";
    case BookRowKind::year_total: return "YEAR_TOTAL";
  }
  // Reached only by a value outside the four enumerators.
  return "";
}

// The text shown in the summary column of non-entry rows.
std::string book_kind_text(BookRowKind kind) {
  switch (kind) {
    case BookRowKind::opening: return tr("期初余额", "Opening balance");
    case BookRowKind::month_total: return tr("本月合计", "Month total");
    case BookRowKind::year_total: return tr("本年累计", "Year to date");
    // Entry rows show their entry's own summary instead, so no text here.
    case BookRowKind::entry: break;
  }
  return "";
}

// The day a row stands on: an opening on its period's first day, totals on its last.
Date book_row_day(BookRowKind kind, const Period& p) { return kind == BookRowKind::opening ? p.start : p.end; }

// Builds one JSON book row; the balance is split by shown_balance into an amount and a side for
// display.
json book_row_json(BookRowKind kind, const Period& p, Money debit, Money credit, Money balance, int direction,
                   const std::optional<DetailRow>& entry) {
  // shown_balance takes the subject's direction and the signed balance and gives the amount with
  // its side.
  const ShownBalance shown = shown_balance(direction, balance);
  json row = {{"rowKind", book_kind_key(kind)},
              {"period", p.code},
              {"periodName", p.name},
              {"voucherDate", (entry ? entry->date : book_row_day(kind, p)).to_string()},
              {"summary", entry ? entry->summary : book_kind_text(kind)},
              {"debitAmount", amount_json(debit)},
              {"debitCents", debit.cents},
              {"creditAmount", amount_json(credit)},
              {"creditCents", credit.cents},
              {"balance", amount_json(shown.amount)},
              {"balanceCents", shown.amount.cents},
              {"balanceSide", shown.side}};
  // Voucher and subject fields appear only on entry rows; the others lack these keys.
  if (entry) {
    row["detailId"] = std::to_string(entry->entry_id);
    row["voucherId"] = std::to_string(entry->voucher_id);
    row["voucherType"] = entry->word;
    row["voucherNo"] = format_voucher_no(entry->number);
    row["subjectCode"] = entry->subject_code;
    row["subjectName"] = entry->subject_name;
  }
  return row;
}

// A book row of a subject kept in a foreign currency carries the same figures in that currency.
void put_book_original(json& row, int direction, const OriginalFigures& o) {
  // The currency balance is split into amount and side the same way as the yuan one.
  const ShownBalance shown = shown_balance(direction, o.balance);
  // Only cents are written for currency figures, no formatted amounts.
  row["originalDebitCents"] = o.debit.cents;
  row["originalCreditCents"] = o.credit.cents;
  row["originalBalanceCents"] = shown.amount.cents;
  row["originalBalanceSide"] = shown.side;
}

// The subject header both book pages send; direction is the subject's own.
json subject_head_json(const Subject& s) {
  return {{"subjectId", std::to_string(s.id)},
          {"subjectCode", s.code},
          {"subjectName", s.name},
          {"direction", s.direction}};
}

// Seven columns, with the side column before the balance as in bound books; the general book
// export removes the voucher column and adds two.
std::vector<xlsx::Column> book_columns() {
  return {{tr("日期", "Date"), 12},
          {tr("凭证编号", "Voucher"), 12},
          {tr("摘要", "Summary"), 36},
          {tr("借方", "Debit"), 16},
          {tr("贷方", "Credit"), 16},
          {tr("借或贷", "Dr/Cr"), 8},
          {tr("余额", "Balance"), 16}};
}

// A book prints as the bound books do: A4 across, its column headers on every page, the book, the
// subject and the months at the top of each page and the page numbers at the foot.
xlsx::PageSetup book_page_setup(std::string_view book, std::string_view subject, const Period& from, const Period& to) {
  // One period shows only its name (or code); a range joins both, so 202601 to 202612 reads
  // "202601 to 202612" in English.
  const std::string months = from.code == to.code ? tr(from.name, from.code) : tr(from.name + " 至 " + to.name, from.code + " to " + to.code);
  // The header puts the subject left, the book centre and the months right; &P and &N are the
  // spreadsheet's page number and page count codes.
  return {1,
          "&L" + xlsx::header_footer_text(subject, 120) + "&C" + xlsx::header_footer_text(book) + "&R" +
              xlsx::header_footer_text(months),
          tr("&C第 &P 页，共 &N 页", "&CPage &P of &N")};
}

// A subject is required; paging defaults to 50 rows a page, at most 500.
void handle_detail_book(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto paging = http::read_paging(*body, {.page_key = "pageNum", .size_key = "pageSize", .default_size = 50, .max_size = 500});
  if (!paging) return http::reply_error(res, paging.error());
  auto subject = http::optional_id(*body, "subjectId");
  if (!subject) return http::reply_error(res, subject.error());
  // A missing subject id is a 400 before anything is read.
  if (!*subject) return http::reply_error(res, 400, tr("请选择会计科目", "Choose a subject"));
  auto range = read_book_range(*body);
  if (!range) return http::reply_error(res, range.error());
  // The range strings live in range, which outlives this call, so the views stay valid.
  auto book = detail_book(db, caller.org_id, **subject, view_of(range->from), view_of(range->to), *paging);
  if (!book) return http::reply_error(res, book.error());
  json rows = json::array();
  for (const auto& r : book->rows) {
    // r.period indexes the book's own periods; the direction is the subject's, which a parent also
    // uses for its subtree.
    json row = book_row_json(r.kind, book->periods[r.period], r.debit, r.credit, r.balance, book->subject.direction, r.entry);
    // Currency figures only on rows that have them, that is a subject kept in a currency.
    if (r.original) put_book_original(row, book->subject.direction, *r.original);
    rows.push_back(std::move(row));
  }
  json out = http::page_json(std::move(rows), book->total);
  out["subject"] = subject_head_json(book->subject);
  out["currency"] = book->currency ? json(*book->currency) : json(nullptr);
  // The resolved bounds are echoed back so the page can show the defaults book_range chose.
  out["fromPeriod"] = book->periods[book->range.from].code;
  out["toPeriod"] = book->periods[book->range.to].code;
  http::reply_json(res, 200, out);
}

// Like the page, but the whole book goes to one sheet with print settings.
void handle_detail_book_export(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto subject = http::optional_id(*body, "subjectId");
  if (!subject) return http::reply_error(res, subject.error());
  if (!*subject) return http::reply_error(res, 400, tr("请选择会计科目", "Choose a subject"));
  auto range = read_book_range(*body);
  if (!range) return http::reply_error(res, range.error());
  // Asks for one page of kMaxDataRows rows, the most the sheet takes.
  auto book = detail_book(db, caller.org_id, **subject, view_of(range->from), view_of(range->to), {1, xlsx::kMaxDataRows});
  if (!book) return http::reply_error(res, book.error());
  // total counts every row of the book, so a longer book is refused rather than cut short.
  if (book->total > xlsx::kMaxDataRows) return http::reply_error(res, too_many_rows());
  auto sheet = xlsx::SheetWriter::create(tr("明细账", "Subsidiary ledger"), book_columns());
  if (!sheet) return http::reply_error(res, sheet.error());
  // The print setup is set before any row is added.
  if (auto printed = (*sheet)->set_page_setup(book_page_setup(tr("明细账", "Subsidiary ledger"),
                                                              book->subject.code + " " + book->subject.name,
                                                              book->periods[book->range.from], book->periods[book->range.to]));
      !printed)
    return http::reply_error(res, printed.error());
  for (const auto& r : book->rows) {
    const auto& p = book->periods[r.period];
    const ShownBalance shown = shown_balance(book->subject.direction, r.balance);
    // Cells follow book_columns: date, voucher, summary, debit, credit, side, amount; non-entry
    // rows leave the voucher cell empty.
    auto added = (*sheet)->add_row({r.entry ? r.entry->date : book_row_day(r.kind, p),
                                    r.entry ? voucher_label(r.entry->word, r.entry->number) : std::string(),
                                    r.entry ? r.entry->summary : book_kind_text(r.kind), r.debit, r.credit, shown.side,
                                    shown.amount});
    if (!added) return http::reply_error(res, added.error());
  }
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  // The file name is built from the subject code and the range's period codes, with no time.
  http::reply_file(res, *file, xlsx::kContentType,
                   "ledger_book_" + book->subject.code + "_" + book->periods[book->range.from].code + "_" +
                       book->periods[book->range.to].code + ".xlsx");
}

// The general ledger as a book: each subject with a balance or a movement in the range, its rows
// from book_frame; paged over subjects.
struct GeneralBookSubject {
  // An index into books.grid.subjects().
  std::size_t subject = 0;
  // The book_frame rows of the range: openings, month totals and year totals.
  std::vector<BookFrameRow> rows;
  // Set only when the subject appears in the currency movements.
  std::optional<std::string> currency;     // the subject's own, when it is kept in one
  // Filled in step with rows, so originals[n] belongs to rows[n]; empty for a yuan subject.
  std::vector<OriginalFigures> originals;  // then one per row, in that currency
};

// A row's figures in the subject's currency, from the general ledger's own reading of them: the
// month's movement, the year's up to the month, or the balance the range opens with.
Result<OriginalFigures> book_row_original(const OriginalMovements& m, const BookFrameRow& row, std::span<const std::size_t> starts) {
  // Year totals run from the first period of the row's year; the other kinds cover only the row's
  // period.
  const bool year = row.kind == BookRowKind::year_total;
  // For periods 202601 to 202612 at indexes 0 to 11, a year total at index 5 reads
  // original_balance(m, 0, 5).
  auto balance = original_balance(m, year ? starts[row.period] : row.period, row.period);
  if (!balance) return balance.error();
  // An opening row has no movement, just the balance the period opens with.
  if (row.kind == BookRowKind::opening) return OriginalFigures{{}, {}, balance->opening};
  // Month and year rows take the span's debit and credit and its closing balance.
  return OriginalFigures{balance->debit, balance->credit, balance->closing};
}

Result<std::vector<GeneralBookSubject>> general_book(const Books& books, const Originals& originals,
                                                     std::optional<std::int64_t> subject_id, BookRange range) {
  // Year starts are computed once and shared by every subject's frame.
  const auto starts = year_starts(books.periods);
  std::vector<GeneralBookSubject> out;
  for (std::size_t s = 0; s < books.grid.subjects().size(); ++s) {
    const auto& subject = books.grid.subjects()[s];
    // A named subject is taken even when disabled; without a name only enabled subjects are.
    if (subject_id ? subject.id != *subject_id : !subject.enabled) continue;
    auto frame = book_frame(books.grid, s, range.from, range.to, starts);
    if (!frame) return frame.error();
    // A subject is quiet when every row has zero debit, credit and balance.
    const bool quiet = std::all_of(frame->begin(), frame->end(), [](const BookFrameRow& r) {
      return r.debit.cents == 0 && r.credit.cents == 0 && r.balance.cents == 0;
    });
    // Quiet subjects are dropped only from the whole-chart book; a named subject always appears.
    if (quiet && !subject_id) continue;
    GeneralBookSubject one{s, std::move(*frame), std::nullopt, {}};
    // Currency figures are worked out for every row of a kept subject, not just the rows a page
    // will show.
    if (auto kept = originals.find(subject.id); kept != originals.end()) {
      one.currency = kept->second.currency;
      for (const auto& row : one.rows) {
        auto figures = book_row_original(kept->second, row, starts);
        if (!figures) return figures.error();
        one.originals.push_back(*figures);
      }
    }
    out.push_back(std::move(one));
  }
  // A named subject that is not in the chart gives not_found, not an empty book.
  if (subject_id && out.empty()) return make_error("not_found", tr("会计科目不存在", "Subject not found"));
  return out;
}

struct GeneralBook {
  Books books;
  BookRange range;
  std::vector<GeneralBookSubject> subjects;
};

// Loads the books, resolves the range, reads currency movements, then builds the subjects; each
// step's error ends the call.
Result<GeneralBook> read_general_book(db::Sql& db, std::int64_t org_id, std::optional<std::int64_t> subject_id, const BookRequest& r) {
  auto books = load_books(db, org_id);
  if (!books) return books.error();
  auto range = book_range(*books, view_of(r.from), view_of(r.to));
  if (!range) return range.error();
  auto originals = read_original_movements(db, org_id, books->periods);
  if (!originals) return originals.error();
  auto subjects = general_book(*books, *originals, subject_id, *range);
  if (!subjects) return subjects.error();
  // Books are moved into the result, so the grid indexes in subjects stay valid with it.
  return GeneralBook{std::move(*books), *range, std::move(*subjects)};
}

// Pages over subjects, each with all its rows; at most 200 subjects a page.
void handle_general_book(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto paging = http::read_paging(*body, {.page_key = "pageNum", .size_key = "pageSize", .default_size = 10, .max_size = 200});
  if (!paging) return http::reply_error(res, paging.error());
  auto subject = http::optional_id(*body, "subjectId");
  if (!subject) return http::reply_error(res, subject.error());
  auto request = read_book_range(*body);
  if (!request) return http::reply_error(res, request.error());
  auto loaded = read_general_book(db, caller.org_id, *subject, *request);
  if (!loaded) return http::reply_error(res, loaded.error());
  // The bindings refer into loaded, which lives to the end of the handler.
  const auto& [books, range, subjects] = *loaded;
  json page = json::array();
  const auto total = static_cast<std::int64_t>(subjects.size());
  // Same bounds as the other list pages, counted in subjects.
  for (std::int64_t i = paging->offset(); i < total && i < paging->offset() + paging->size; ++i) {
    const auto& one = subjects[static_cast<std::size_t>(i)];
    const auto& s = books.grid.subjects()[one.subject];
    json rows = json::array();
    for (std::size_t n = 0; n < one.rows.size(); ++n) {
      const auto& r = one.rows[n];
      json row = book_row_json(r.kind, books.periods[r.period], r.debit, r.credit, r.balance, s.direction, std::nullopt);
      // originals[n] exists only for a currency subject, hence the check.
      if (one.currency) put_book_original(row, s.direction, one.originals[n]);
      rows.push_back(std::move(row));
    }
    json head = subject_head_json(s);
    head["currency"] = one.currency ? json(*one.currency) : json(nullptr);
    head["rows"] = std::move(rows);
    page.push_back(std::move(head));
  }
  json out = http::page_json(std::move(page), total);
  // The resolved bounds are echoed back as in the detail book.
  out["fromPeriod"] = books.periods[range.from].code;
  out["toPeriod"] = books.periods[range.to].code;
  http::reply_json(res, 200, out);
}

// Writes every subject general_book keeps, with no paging.
void handle_general_book_export(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto subject = http::optional_id(*body, "subjectId");
  if (!subject) return http::reply_error(res, subject.error());
  auto request = read_book_range(*body);
  if (!request) return http::reply_error(res, request.error());
  auto loaded = read_general_book(db, caller.org_id, *subject, *request);
  if (!loaded) return http::reply_error(res, loaded.error());
  const auto& [books, range, subjects] = *loaded;
  auto columns = book_columns();
  // Removing index 1 leaves date, summary, debit, credit, side, balance.
  columns.erase(columns.begin() + 1);  // a general ledger has no voucher of its own
  // Code and name go in front, giving eight yuan columns in the order of the cells below.
  columns.insert(columns.begin(), {{tr("科目编码", "Subject code"), 12}, {tr("会计科目", "Subject"), 24}});
  // Only a book that holds a subject kept in a currency has the original-currency columns.
  const bool with_originals = std::ranges::any_of(subjects, [](const GeneralBookSubject& one) { return one.currency.has_value(); });
  if (with_originals)
    std::ranges::copy(std::vector<xlsx::Column>{{tr("原币币种", "Original currency"), 10},
                                                {tr("原币借方", "Original debit"), 16},
                                                {tr("原币贷方", "Original credit"), 16},
                                                {tr("原币余额", "Original balance"), 16}},
                      std::back_inserter(columns));
  auto sheet = xlsx::SheetWriter::create(tr("总账", "General ledger"), std::move(columns));
  if (!sheet) return http::reply_error(res, sheet.error());
  // A named subject gives its code and name for the page header; the whole chart a general label.
  const std::string subject_text = *subject && !subjects.empty()
                                       ? books.grid.subjects()[subjects.front().subject].code + " " +
                                             books.grid.subjects()[subjects.front().subject].name
                                       : tr("全部科目", "All subjects");
  if (auto printed = (*sheet)->set_page_setup(
          book_page_setup(tr("总账", "General ledger"), subject_text, books.periods[range.from], books.periods[range.to]));
      !printed)
    return http::reply_error(res, printed.error());
  for (const auto& one : subjects) {
    const auto& s = books.grid.subjects()[one.subject];
    for (std::size_t n = 0; n < one.rows.size(); ++n) {
      const auto& r = one.rows[n];
      const ShownBalance shown = shown_balance(s.direction, r.balance);
      // Cells in the same order as the columns after the erase and insert.
      std::vector<xlsx::Cell> cells{s.code, s.name, book_row_day(r.kind, books.periods[r.period]), book_kind_text(r.kind),
                                    r.debit, r.credit, shown.side, shown.amount};
      if (with_originals) {
        // The balance signed on the subject's side, as the general ledger's export gives it.
        if (one.currency) {
          const auto& o = one.originals[n];
          std::ranges::copy(std::vector<xlsx::Cell>{*one.currency, o.debit, o.credit, o.balance}, std::back_inserter(cells));
        } else {
          // Four blanks for a yuan subject, matching the four currency columns.
          cells.insert(cells.end(), 4, std::monostate{});
        }
      }
      auto added = (*sheet)->add_row(cells);
      if (!added) return http::reply_error(res, added.error());
    }
  }
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  http::reply_file(res, *file, xlsx::kContentType,
                   "general_ledger_book_" + books.periods[range.from].code + "_" + books.periods[range.to].code + ".xlsx");
}

// ---- subject balances ----------------------------------------------------------------------

enum class AmountType { begin, debit, credit, end };

// Exact, case-sensitive match; anything else, the empty text included, is invalid.
Result<AmountType> amount_type(std::string_view text) {
  if (text == "BEGIN_BALANCE") return AmountType::begin;
  if (text == "DEBIT_TOTAL") return AmountType::debit;
  if (text == "CREDIT_TOTAL") return AmountType::credit;
  if (text == "END_BALANCE") return AmountType::end;
  return make_error("invalid", tr("金额类型应为 BEGIN_BALANCE、DEBIT_TOTAL、CREDIT_TOTAL 或 END_BALANCE",
                                  "The amount type should be BEGIN_BALANCE, DEBIT_TOTAL, CREDIT_TOTAL or END_BALANCE"));
}

// Picks the figure the amount type asks for from a yuan balance.
Money amount_of(const SubjectBalance& b, AmountType type) {
  switch (type) {
    case AmountType::begin: return b.opening;
    case AmountType::debit: return b.debit;
    case AmountType::credit: return b.credit;
    case AmountType::end: return b.closing;
  }
  // Reached only by a value outside the enumeration.
  return {};
}

// The same choice over the currency balance.
Money original_amount_of(const OriginalBalance& b, AmountType type) {
  switch (type) {
    case AmountType::begin: return b.opening;
    case AmountType::debit: return b.debit;
    case AmountType::credit: return b.credit;
    case AmountType::end: return b.closing;
  }
  return {};
}

// Reads the query string; the amount type is checked before the missing-value check, so an empty
// query reports the amount type first.
void handle_one_balance(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  const auto period = http::text_query(req, "period").value_or("");
  const auto code = http::text_query(req, "subjectCode").value_or("");
  auto type = amount_type(http::text_query(req, "amountType").value_or(""));
  if (!type) return http::reply_error(res, type.error());
  if (period.empty() || code.empty())
    return http::reply_error(res, 400, tr("请提供会计期间和科目编码", "Give the accounting period and the subject code"));
  // One period as both bounds; an unknown period code comes back not_found from read_balances.
  auto balances = read_balances(db, caller.org_id, period, period);
  if (!balances) return http::reply_error(res, balances.error());
  auto originals = read_original_balances(db, caller.org_id, period, period);
  if (!originals) return http::reply_error(res, originals.error());
  // The first subject with the code answers; no further subjects are looked at.
  for (const auto& b : *balances) {
    if (b.subject.code != code) continue;
    // A subject kept in yuan answers the bare amount, as it always has; one kept in a currency answers
    // {balance, original} so the amount in that currency comes with it.
    auto o = originals->find(b.subject.id);
    // A yuan subject answers a bare amount, not an object.
    if (o == originals->end()) return http::reply_json(res, 200, amount_json(amount_of(b, *type)));
    const Money figure = original_amount_of(o->second, *type);
    return http::reply_json(res, 200, {{"balance", amount_json(amount_of(b, *type))},
                                       {"original", {{"currency", o->second.currency}, {"amount", amount_json(figure)}, {"cents", figure.cents}}}});
  }
  // Reached only when no subject of the chart has the code.
  http::reply_error(res, 404, tr("会计科目不存在", "Subject not found"));
}

// Answers several subjects for one period, named startPeriod.
void handle_many_balances(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto period = http::required_text(*body, "startPeriod", 20);
  if (!period) return http::reply_error(res, period.error());
  auto type_text = http::required_text(*body, "amountType", 20);
  if (!type_text) return http::reply_error(res, type_text.error());
  auto type = amount_type(*type_text);
  if (!type) return http::reply_error(res, type.error());
  // Only an array is accepted; entries that are not strings are skipped, not refused.
  const json& codes = (*body)["subjectCodes"];
  if (!codes.is_array())
    return http::reply_error(res, 400, tr("subjectCodes 应为科目编码的数组", "subjectCodes should be an array of subject codes"));
  // A set, so repeated codes are answered once; codes not in the chart are simply absent from the
  // reply.
  std::set<std::string> wanted;
  for (const auto& c : codes)
    if (c.is_string()) wanted.insert(c.get<std::string>());
  auto balances = read_balances(db, caller.org_id, *period, *period);
  if (!balances) return http::reply_error(res, balances.error());
  auto originals = read_original_balances(db, caller.org_id, *period, *period);
  if (!originals) return http::reply_error(res, originals.error());
  // Three objects keyed by subject code: formatted amounts, cents and currency figures.
  json out = json::object(), cents = json::object(), in_currency = json::object();
  for (const auto& b : *balances)
    if (wanted.contains(b.subject.code)) {
      const Money m = amount_of(b, *type);
      out[b.subject.code] = amount_json(m);
      cents[b.subject.code] = m.cents;
      // A subject kept in a currency answers in it too, beside the yuan.
      if (auto o = originals->find(b.subject.id); o != originals->end()) {
        const Money figure = original_amount_of(o->second, *type);
        in_currency[b.subject.code] = {{"currency", o->second.currency}, {"amount", amount_json(figure)}, {"cents", figure.cents}};
      }
    }
  http::reply_json(res, 200, {{"balances", out}, {"balancesCents", cents}, {"originals", in_currency}});
}

// Exports one period's balances, for one subject or every enabled one.
void handle_balance_export(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto subject_id = http::optional_id(*body, "subjectId");
  if (!subject_id) return http::reply_error(res, subject_id.error());
  auto period_id = http::optional_id(*body, "periodId");
  if (!period_id) return http::reply_error(res, period_id.error());
  // The page's choice of period: the one named, else the current one, else the latest.
  auto periods = PeriodRepository(db).list(caller.org_id);
  if (!periods) return http::reply_error(res, periods.error());
  const Period* chosen = nullptr;
  // No break: with an id the matching period, without one the last current period in the list.
  for (const auto& p : *periods)
    if (*period_id ? p.id == **period_id : p.is_current) chosen = &p;
  // The latest fallback applies only when no id was sent; an id that matches nothing gives 404.
  if (!chosen && !*period_id)
    for (const auto& p : *periods)
      if (!chosen || p.code > chosen->code) chosen = &p;
  // Reached with an unknown id, or with no periods at all.
  if (!chosen) return http::reply_error(res, 404, tr("会计期间不存在", "Accounting period not found"));
  auto balances = read_balances(db, caller.org_id, chosen->code, chosen->code);
  if (!balances) return http::reply_error(res, balances.error());
  auto originals = read_original_balances(db, caller.org_id, chosen->code, chosen->code);
  if (!originals) return http::reply_error(res, originals.error());

  std::vector<xlsx::Column> columns{{tr("科目编码", "Subject code"), 12},
                                    {tr("科目名称", "Subject name"), 24},
                                    {tr("会计期间", "Period"), 10},
                                    {tr("期初借方", "Opening debit"), 16},
                                    {tr("期初贷方", "Opening credit"), 16},
                                    {tr("本期借方发生额", "Period debit movement"), 16},
                                    {tr("本期贷方发生额", "Period credit movement"), 16},
                                    {tr("期末借方", "Closing debit"), 16},
                                    {tr("期末贷方", "Closing credit"), 16}};
  if (!originals->empty()) std::ranges::copy(original_columns(), std::back_inserter(columns));
  auto sheet = xlsx::SheetWriter::create(tr("科目余额表", "Subject balances"), columns);
  if (!sheet) return http::reply_error(res, sheet.error());
  for (const auto& b : *balances) {
    // Named subject only, else every enabled subject.
    if (*subject_id ? b.subject.id != **subject_id : !b.subject.enabled) continue;
    // Each balance in the column of the side it is on, positive, so a liability overdrawn shows as a debit.
    const ShownBalance opening = shown_balance(b.subject.direction, b.opening);
    const ShownBalance closing = shown_balance(b.subject.direction, b.closing);
    // Each balance fills the column of its side and leaves Money{} in the other; the movements
    // stay raw.
    std::vector<xlsx::Cell> cells{b.subject.code, b.subject.name, chosen->code,
                                  opening.debit_side() ? opening.amount : Money{},
                                  opening.debit_side() ? Money{} : opening.amount, b.debit, b.credit,
                                  closing.debit_side() ? closing.amount : Money{},
                                  closing.debit_side() ? Money{} : closing.amount};
    // Currency cells only when the columns exist; yuan subjects then get five blanks.
    if (!originals->empty()) {
      auto o = originals->find(b.subject.id);
      std::ranges::copy(original_cells(o == originals->end() ? std::nullopt : std::optional{o->second}), std::back_inserter(cells));
    }
    auto added = (*sheet)->add_row(cells);
    if (!added) return http::reply_error(res, added.error());
  }
  auto file = (*sheet)->finish();
  if (!file) return http::reply_error(res, file.error());
  // The file name carries the current time in milliseconds.
  http::reply_file(res, *file, xlsx::kContentType, "subject_balance_" + std::to_string(now_ms()) + ".xlsx");
}

}  // namespace

// Every ledger route sits under one base path and is wrapped by with_books; only the single
// balance is a GET.
void register_ledger_routes(http::Router& router, db::Db& db) {
  const std::string base = "finance/accounting/";
  router.post(base + "general-ledger/listInfo", with_books(db, handle_general_list));
  router.post(base + "general-ledger/export", with_books(db, handle_general_export));
  router.post(base + "detail-ledger/listInfo", with_books(db, handle_detail_list));
  router.post(base + "detail-ledger/export", with_books(db, handle_detail_export));
  router.post(base + "general-ledger/book", with_books(db, handle_general_book));
  router.post(base + "general-ledger/bookExport", with_books(db, handle_general_book_export));
  router.post(base + "detail-ledger/book", with_books(db, handle_detail_book));
  router.post(base + "detail-ledger/bookExport", with_books(db, handle_detail_book_export));
  router.get(base + "subject-balance/balance", with_books(db, handle_one_balance));
  router.post(base + "subject-balance/balances", with_books(db, handle_many_balances));
  router.post(base + "subject-balance/export", with_books(db, handle_balance_export));
}

}  // namespace tovrel::accounting
