// The books engine at a seller's real volume, against a plain-text ledger tool on the same postings.
// N balanced postings (default 1 000 000: 250 000 four-line vouchers over 24 months) are written
// into the second demo company of a fresh database through the voucher repository's own insert,
// review and post calls, then the real service answers the trial balance of the last period (the
// batch balance call over every subject), the general ledger's first page and detail-ledger pages
// of the busiest subject. The same postings go to a journal file for `ledger balance`; every
// subject's closing balance must agree between the two. Times are printed, never asserted.
//
//   tovrel-ledger-bench [--postings N] [--runs N] [--keep]
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "accounting/setup/books.h"
#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/vouchers/voucher_repository.h"
#include "tests/support/bench_support.h"

namespace {

using namespace tovrel;
using namespace tovrel::testing::bench;
using nlohmann::json;

// Used both to open the books for the load and to sign the running service in, so the HTTP queries
// read the organisation the vouchers were written to.
constexpr const char* kCompany = "云帆贸易";

// Formats cents through Money, so journal amounts and mismatch reports use the same notation.
std::string money_text(std::int64_t cents) { return Money{cents}.to_string(); }

// What the load leaves for the measuring phase. The per-code line counts pick the busiest subject
// and its page counts. The last month's code is the period the trial balance is asked about.
struct Loaded {
  std::map<std::string, std::int64_t> entries_by_code;
  std::string last_period;
};

// Writes the vouchers through the repository, in chunks of one transaction each, and the journal.
Result<Loaded> load(db::Db& db, std::int64_t org, std::int64_t user, int vouchers, std::ofstream& journal) {
  // Periods are created and the chart is read in one transaction before any voucher is written.
  // Each chunk below can then look up period and subject ids from memory.
  Loaded out;
  std::vector<accounting::Period> months;
  std::map<std::string, accounting::Subject> chart;
  auto prepared = db.transaction([&](db::Sql& tx) -> Result<void> {
    for (int year : {2031, 2032})
      if (auto made = accounting::init_year_periods(tx, org, year, 1); !made) return made.error();
    auto periods = accounting::PeriodRepository(tx).list(org);
    if (!periods) return periods.error();
    // Only months of the two created years are kept, in the order the repository lists them.
    // Vouchers are spread over this list by index, so its order decides their dates.
    for (const auto& p : *periods)
      if (p.start.year == 2031 || p.start.year == 2032) months.push_back(p);
    auto subjects = accounting::SubjectRepository(tx).list(org);
    if (!subjects) return subjects.error();
    // The chart is keyed by code. Every code a template names must be in it: operator[] below
    // would otherwise insert a default subject.
    for (const auto& s : *subjects) chart[s.code] = s;
    return {};
  });
  if (!prepared) return prepared.error();
  // The last kept month becomes the period the trial balance and the detail books are asked about.
  out.last_period = months.back().code;
  // The ledger account of a subject is its path from the top of the chart, so `ledger` rolls
  // parents up the way the books engine does.
  auto account = [&](const std::string& code) {
    std::string path = code;
    // Walks parent_code links upward until a parent is not in the chart, prefixing each ancestor.
    // In a chart where 660101's parent is 6601 and 6601 has none, the path is 6601:660101.
    for (auto at = chart.find(chart[code].parent_code); at != chart.end(); at = chart.find(at->second.parent_code))
      path = at->first + ":" + path;
    return path;
  };

  // A fixed seed makes every run draw the same templates, days and amounts, so runs at the same
  // count load identical books and journals.
  std::uint64_t seed = 20240601;
  // One counter per month and voucher word, at slot m*4 + word_slot(word), so numbering restarts
  // at 1 for each word in each month. word_slot must stay within 0..3 to keep the index in range.
  std::vector<int> next_number(months.size() * 4, 0);
  // Each chunk of 5000 vouchers (20 000 lines) is one transaction covering insert, review and
  // post. A failing chunk stops the load; chunks before it were already committed.
  constexpr int kChunk = 5000;
  for (int start = 0; start < vouchers; start += kChunk) {
    auto chunk = db.transaction([&](db::Sql& tx) -> Result<void> {
      accounting::VoucherRepository repo(tx);
      std::vector<std::int64_t> ids;
      for (int i = start; i < std::min(vouchers, start + kChunk); ++i) {
        // Voucher i goes to month i*months/vouchers, so months fill evenly in index order. With
        // 250 000 vouchers over 24 months, vouchers 0–10 416 land in the first month and 239 584
        // onward in the last. The product is taken in size_t to avoid int overflow.
        const std::size_t m = static_cast<std::size_t>(i) * months.size() / vouchers;
        const auto& period = months[m];
        const VoucherTemplate& t = kSellerVouchers[next_random(seed) % std::size(kSellerVouchers)];
        accounting::VoucherHeader h;
        h.period_id = period.id;
        h.word = t.word;
        h.number = ++next_number[m * 4 + word_slot(t.word)];
        // The day is 1 plus a draw modulo the period's last day number, so it falls in 1..end.day,
        // for example 1..28 in a 28-day month.
        h.date = Date{period.start.year, period.start.month, 1 + static_cast<int>(next_random(seed) % period.end.day)};
        // Inserted pending, then reviewed and posted in bulk at the end of the chunk. Posting thus
        // goes through the repository's status calls rather than a direct write.
        h.status = accounting::VoucherStatus::pending;
        h.preparer_name = "云帆财务";

        // The same amounts feed the voucher lines and the journal. The ledger tool refuses a
        // transaction that does not balance.
        const auto amounts = balanced_amounts(t, seed);
        std::vector<accounting::EntryLine> lines;
        // Journal transaction header: unpadded year/month/day, then word-number and the summary.
        journal << h.date.year << '/' << h.date.month << '/' << h.date.day << ' ' << t.word << '-' << h.number << ' '
                << t.summary << '\n';
        for (int k = 0; k < 4; ++k) {
          accounting::EntryLine l;
          l.summary = t.summary;
          // Each line carries its amount on one side only, chosen by the template's debit flag.
          l.subject_id = chart[t.codes[k]].id;
          (t.debit[k] ? l.debit : l.credit) = Money{amounts[k]};
          lines.push_back(l);
          // Counted per line, not per voucher, so a template naming one code twice adds two.
          ++out.entries_by_code[t.codes[k]];
          // The journal gets the same amount signed, debit positive and credit negative. That is
          // the debit minus credit the closing comparison later expects.
          journal << "    " << account(t.codes[k]) << "    " << money_text(t.debit[k] ? amounts[k] : -amounts[k]) << '\n';
        }
        // A blank line ends the journal transaction.
        journal << '\n';
        // Each new id is gathered so the whole chunk is reviewed and posted in two calls.
        auto id = repo.insert(org, h, user, lines, 1);
        if (!id) return id.error();
        ids.push_back(*id);
      }
      // Review runs before posting, both inside the chunk's transaction. A failure in either also
      // rolls back that chunk's inserts.
      if (auto ok = repo.mark_reviewed(org, ids, user, "云帆财务", 2); !ok) return ok;
      return repo.mark_posted(org, ids, user, "云帆财务", 3);
    });
    if (!chunk) return chunk.error();
  }
  return out;
}

// One result row: median, min and max in milliseconds, then a note such as a row count. The name
// column is padded to 40 characters.
void print(const char* name, const Timing& t, const std::string& extra) {
  std::printf("  %-40s %9.2f ms %9.2f ms %9.2f ms   %s\n", name, t.median, t.min, t.max, extra.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv, "tovrel-ledger-bench", "postings", {1'000'000, 9}, 400, 4'000'000);
  if (!options) return 2;
  // The count read is postings, divided by four for vouchers, so a remainder is dropped: 1 000 003
  // gives 250 000 vouchers.
  const int vouchers = options->count / 4;
  const int runs = options->runs;
  std::string why;
  auto folder = DemoFolder::create("tovrel-ledger-bench", options->keep, why);
  if (!folder) {
    std::cerr << why << "\n";
    return 1;
  }
  const std::filesystem::path& dir = folder->dir();

  const auto journal_path = dir / "postings.journal";
  Loaded loaded;
  const auto load_started = Clock::now();
  {
    // The books handle and the journal stream live only inside this block. The direct connection
    // is destroyed and the journal flushed and closed before the service starts and before ledger
    // reads the file.
    auto books = folder->open_books(kCompany);
    if (!books) {
      std::cerr << books.error().message << "\n";
      return 1;
    }
    std::ofstream journal(journal_path);
    auto made = load(*books->db, books->org_id, books->user_id, vouchers, journal);
    if (!made) {
      std::cerr << "load: " << made.error().message << "\n";
      return 1;
    }
    loaded = std::move(*made);
    if (auto settled = settle_after_fill(*books->db); !settled) {
      std::cerr << settled.error().message << "\n";
      return 1;
    }
  }
  // The time covers period setup, journal writing and settle_after_fill as well as the repository
  // calls.
  std::printf("loaded and posted %d vouchers (%d postings) through the voucher repository in %.1f s\n", vouchers,
              vouchers * 4, ms_since(load_started) / 1000);

  auto running = folder->start_signed_in(kCompany, why);
  if (!running) {
    std::cerr << why << "\n";
    return 1;
  }
  testing::ApiClient& client = *running->client;
  const testing::Auth& auth = running->auth;
  // One list call supplies three things. It gives the codes for the batch balance request, each
  // subject's direction for turning closings back into debit minus credit, and the ids the detail
  // calls take.
  json codes = json::array();
  std::map<std::string, int> direction;
  std::map<std::string, std::string> id_of;
  for (const auto& s : client.get("finance/accounting/subjects/list", auth).json) {
    codes.push_back(s["subjectCode"]);
    direction[s["subjectCode"]] = s["direction"];
    id_of[s["subjectCode"]] = s["subjectId"];
  }
  // The busiest subject has the most entry lines. Ties keep the first code in map order, so the
  // choice is the same on every run.
  std::string busiest;
  for (const auto& [code, n] : loaded.entries_by_code)
    if (busiest.empty() || n > loaded.entries_by_code[busiest]) busiest = code;

  std::printf("books engine over HTTP on %s, %d runs each (median / min / max):\n", store_name().c_str(), runs);
  int failed = 0;
  // Every subject code goes in one batch request for the last period's END_BALANCE. The last
  // response is kept for the comparison with ledger below.
  const Timing trial = measure(runs, [&] {
    return client.post("finance/accounting/subject-balance/balances",
                       {{"startPeriod", loaded.last_period}, {"subjectCodes", codes}, {"amountType", "END_BALANCE"}}, auth);
  });
  // A failed call is counted while the run goes on; the exit status reports it.
  failed += !trial.ok;
  print("trial balance, last period (batch call)", trial, std::to_string(codes.size()) + " subjects");
  const Timing general = measure(runs, [&] {
    return client.post("finance/accounting/general-ledger/listInfo", {{"pageNum", 1}, {"pageSize", 10}}, auth);
  });
  failed += !general.ok;
  print("general ledger, first page", general, "total " + general.last.json.value("total", json(0)).dump() + " rows");
  // Pages of ten: ceiling of entries/10, at least 1. For example, 100 001 entries give 10 001
  // pages.
  const int last_page = static_cast<int>(std::max<std::int64_t>(1, (loaded.entries_by_code[busiest] + 9) / 10));
  // Pages 1, 1000, middle and last show how cost grows with offset. With fewer than 1000 pages,
  // page 1000 lies past the end. With a single page the middle is page 0.
  for (int page : {1, 1000, last_page / 2, last_page}) {
    const Timing detail = measure(runs, [&] {
      return client.post("finance/accounting/detail-ledger/listInfo",
                         {{"pageNum", page}, {"pageSize", 10}, {"subjectId", id_of[busiest]}}, auth);
    });
    failed += !detail.ok;
    const std::string name = "detail ledger " + busiest + ", page " + std::to_string(page);
    print(name.c_str(), detail, std::to_string(loaded.entries_by_code[busiest]) + " entries");
  }

  // The three-column book of the busiest subject over the last year: the page that opens it, and
  // the last one, whose entries are at the far end of December.
  const std::string year_start = loaded.last_period.substr(0, 4) + "01";
  // The range starts at the last period code's first four characters followed by 01, so it spans
  // the months of the last period's year.
  json book_range = {{"subjectId", id_of[busiest]}, {"fromPeriod", year_start}, {"toPeriod", loaded.last_period}, {"pageSize", 50}};
  json first_book = book_range;
  first_book["pageNum"] = 1;
  const Timing book = measure(runs, [&] { return client.post("finance/accounting/detail-ledger/book", first_book, auth); });
  failed += !book.ok;
  // The first page's total sets which page is the last one.
  const std::int64_t book_rows = book.last.json.value("total", std::int64_t{0});
  print(("detail book " + busiest + " " + year_start + "-" + loaded.last_period + ", first page").c_str(), book,
        std::to_string(book_rows) + " rows");
  json last_book = book_range;
  // Ceiling of rows/50, at least 1, so 2 451 rows give page 50.
  last_book["pageNum"] = std::max<std::int64_t>(1, (book_rows + 49) / 50);
  const Timing book_end = measure(runs, [&] { return client.post("finance/accounting/detail-ledger/book", last_book, auth); });
  failed += !book_end.ok;
  print(("detail book " + busiest + ", last page").c_str(), book_end, "page " + last_book["pageNum"].dump());
  // The general ledger book over the same range, ten subjects per page.
  const Timing general_book = measure(runs, [&] {
    return client.post("finance/accounting/general-ledger/book",
                       {{"fromPeriod", year_start}, {"toPeriod", loaded.last_period}, {"pageSize", 10}}, auth);
  });
  failed += !general_book.ok;
  print("general ledger book, last year, first page", general_book,
        "total " + general_book.last.json.value("total", json(0)).dump() + " subjects");

  // The same question to the plain-text tool.
  const auto out_path = dir / "ledger-balance.txt";
  // Paths are single-quoted for the shell. --no-total drops the grand total. The format asks for
  // one account|amount line per account, which the loop below splits at the bar.
  const std::string command = "ledger -f '" + journal_path.string() +
                              "' balance --no-total --format '%(account)|%(quantity(scrub(display_total)))\\n' > '" +
                              out_path.string() + "'";
  const auto ledger_started = Clock::now();
  // The measured time includes starting the process and reading the whole journal. Any non-zero
  // status, from the shell or from ledger, stops the bench.
  const int status = std::system(command.c_str());
  const double ledger_ms = ms_since(ledger_started);
  if (status != 0) {
    std::cerr << "`ledger` failed (is the Debian package ledger installed?)\n";
    return 1;
  }
  std::printf("closing balances of every subject, last period:  books engine %.2f ms  |  ledger balance %.0f ms\n",
              trial.median, ledger_ms);

  // Every account ledger printed must match our closing balance, turned back to debit - credit.
  std::ifstream printed(out_path);
  std::string line;
  int compared = 0, differ = 0;
  // Closing balances in cents from the trial balance's last response, keyed by subject code.
  const json& ours = trial.last.json["balancesCents"];
  while (std::getline(printed, line)) {
    const auto bar = line.find('|');
    if (bar == std::string::npos) continue;
    std::string account = line.substr(0, bar);
    // The code is the text after the last colon, undoing the path built during the load. An
    // account with no colon is taken whole. Parent accounts print rolled up and are compared like
    // any other.
    const std::string code = account.substr(account.rfind(':') == std::string::npos ? 0 : account.rfind(':') + 1);
    auto theirs = Money::parse(line.substr(bar + 1));
    // A line whose amount will not parse, or whose code the engine did not return, counts as a
    // difference, so the run fails.
    if (!theirs || !ours.contains(code)) {
      std::cerr << "cannot compare: " << line << "\n";
      ++differ;
      continue;
    }
    const std::int64_t closing = ours[code].get<std::int64_t>();
    // A subject whose direction is 2 has its closing negated, bringing it back to debit minus
    // credit. A closing of 500.00 there is compared with ledger's -500.00.
    const std::int64_t raw = direction[code] == 2 ? -closing : closing;
    ++compared;
    if (raw != theirs->cents) {
      ++differ;
      std::cerr << "subject " << code << ": books engine " << money_text(raw) << ", ledger " << theirs->to_string() << "\n";
    }
  }
  std::printf("compared %d subjects with ledger: %s\n", compared, differ ? "DIFFERENT" : "all equal");
  // Success needs every timed call to succeed, no difference and at least one compared line, so an
  // empty ledger output also fails.
  return failed == 0 && differ == 0 && compared > 0 ? 0 : 1;
}
