#pragma once
// The books engine: posted totals per organisation, subject and period, kept in the same
// transaction that posts a voucher, and the readings every report takes from them. Reading a
// balance costs subjects x periods rows, whatever the number of postings.
//
// Other areas read balances through read_balances only (statements, dashboards): it is the one
// place that knows how openings, movements, roll-ups and directions combine.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accounting/ledgers/ledger_rules.h"
#include "accounting/setup/period_rules.h"
#include "date.h"
#include "db/db.h"
#include "db/list_query.h"

namespace tovrel::accounting {

// Adds a voucher that has just been marked posted (status 3) to the period totals. Call it inside
// the transaction that posts, once per voucher; refused (code invalid) when a total would overflow.
Result<void> add_posted_voucher(db::Sql& sql, std::int64_t org_id, std::int64_t voucher_id, std::int64_t now_ms);

// Balances of every subject of the organisation's chart (in code order, parents included) over the
// periods from_period to to_period (period codes "YYYYMM", inclusive; from may equal to):
//   opening      balance at the start of from_period: the loaded opening balances plus every period
//                before it, across years;
//   debit/credit posted debits and credits within the range (the raw sides, never netted);
//   closing      opening + the range's movement;
//   year_debit/year_credit  posted from the first period of to_period's calendar year to its end.
// Balances are signed on the subject's own direction (debit subjects debit - credit); a parent
// holds its whole subtree, each child converted to the parent's direction. Only posted vouchers
// (status 3) count. Refused (code not_found) for an unknown period code, (invalid) when from_period
// starts after to_period or a sum does not fit.
Result<std::vector<SubjectBalance>> read_balances(db::Sql& sql, std::int64_t org_id, std::string_view from_period,
                                                  std::string_view to_period);

// Every subject kept in a foreign currency, by id, with what its posted lines moved in that currency
// in each of periods (the organisation's periods in start-date order, as Books::periods). The one
// reading of a subject's own money: the ledgers, their exports and the funds-against-books check
// all take it from here.
Result<std::map<std::int64_t, OriginalMovements>> read_original_movements(db::Sql& sql, std::int64_t org_id,
                                                                           const std::vector<Period>& periods);
// Those subjects' balances in their currency over from_period to to_period, as read_balances.
Result<std::map<std::int64_t, OriginalBalance>> read_original_balances(db::Sql& sql, std::int64_t org_id,
                                                                        std::string_view from_period, std::string_view to_period);

// Everything the ledger pages read: the chart as a grid of subtree movements and the periods in
// start-date order (the grid's period indexes).
struct Books {
  BookGrid grid;
  std::vector<Period> periods;
  std::optional<std::size_t> period_index(std::string_view code) const;
};
Result<Books> load_books(db::Sql& sql, std::int64_t org_id);

// The detail ledger: posted entries with the balance after each one. The balance runs over all the
// posted entries of the subject (a parent: its subtree, in the parent's direction; no subject: each
// entry's own subject) in date, word, number and line order; the filters only narrow which rows
// are shown.
struct DetailFilter {
  std::optional<std::int64_t> subject_id;
  std::optional<std::int64_t> period_id;  // the vouchers of one accounting period
  std::optional<Date> voucher_date;
  std::optional<std::string> voucher_word;  // 记, 收, 付 or 转
  std::optional<int> voucher_no;
  std::optional<std::string> summary_part;
  std::optional<Date> created_on;  // the entry's creation day (UTC)
};
struct DetailRow {
  std::int64_t entry_id = 0, voucher_id = 0;
  Date date;
  std::string word;
  int number = 0, entry_no = 0;
  std::string summary, subject_code, subject_name;
  Money debit, credit, balance;
  int direction = 1;  // the direction the balance is signed on
  std::int64_t created_at_ms = 0;
  // A line on a subject kept in a foreign currency: the amount in it, on the line's own side.
  std::optional<std::string> original_currency;
  std::optional<Money> original;
};
struct DetailPage {
  std::vector<DetailRow> rows;
  std::int64_t total = 0;
};
Result<DetailPage> detail_page(db::Sql& sql, std::int64_t org_id, const DetailFilter& filter, const db::Paging& paging);
// Every row of the filter, one at a time (exports).
Result<void> each_detail_row(db::Sql& sql, std::int64_t org_id, const DetailFilter& filter,
                             const std::function<Result<void>(const DetailRow&)>& visit);

// The periods a book covers, as indexes into Books::periods. The last defaults to the current period
// (else the latest), the first to the first period of the last one's year. Refused (not_found) for
// an unknown period code or an organisation without periods, (invalid) for a first after the last.
struct BookRange {
  std::size_t from = 0, to = 0;
};
Result<BookRange> book_range(const Books& books, std::optional<std::string_view> from, std::optional<std::string_view> to);
// For each period, the index of the first period of its calendar year.
std::vector<std::size_t> year_starts(const std::vector<Period>& periods);

// The three-column detail ledger (三栏式明细账) of one subject, a parent holding its subtree, over a
// range of periods: book_frame's rows with each period's posted entries before its month total,
// paged over all of them. Only the entries of the periods the page shows are read.
// A subject kept in a foreign currency shows, beside the yuan, the amounts in that currency: each
// line's original amount on its side and the balance they leave, signed like the yuan balance.
struct OriginalFigures {
  Money debit, credit, balance;
};
struct BookRow {
  BookRowKind kind = BookRowKind::opening;
  std::size_t period = 0;            // index into Book::periods
  Money debit, credit, balance;      // balance signed on the subject's direction, after the row
  std::optional<DetailRow> entry;    // entry rows only
  std::optional<OriginalFigures> original{};  // with Book::currency only
};
struct Book {
  Subject subject;
  std::optional<std::string> currency;  // the subject's own, when it is kept in one
  std::vector<Period> periods;
  BookRange range;
  std::vector<BookRow> rows;
  std::int64_t total = 0;
};
Result<Book> detail_book(db::Sql& sql, std::int64_t org_id, std::int64_t subject_id, std::optional<std::string_view> from,
                         std::optional<std::string_view> to, const db::Paging& paging);

// The span of a calendar day on the service's clock, as the ledgers show their times: [start, end).
struct DaySpan {
  std::int64_t start_ms, end_ms;
};
DaySpan local_day_span(Date day);

}  // namespace tovrel::accounting
