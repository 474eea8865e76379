// The books engine's arithmetic on a chart small enough to work by hand, and a property over
// random balanced books.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <random>
#include <string>

#include "accounting/ledgers/ledger_books.h"
#include "accounting/ledgers/ledger_rules.h"

namespace tovrel::accounting {
namespace {

Money yuan(std::int64_t y) { return Money{y * 100}; }

Subject subject(std::int64_t id, std::string code, std::string parent, int direction) {
  Subject s;
  s.id = id;
  s.code = std::move(code);
  s.name = s.code;
  s.parent_code = std::move(parent);
  s.level = s.parent_code == "0" ? 1 : 2;
  s.is_leaf = s.level == 2;
  s.direction = direction;
  return s;
}

// 1002 bank (debit) has a debit child and a credit child (a direction set against its parent);
// 2202 payables is credit; 1001 never moves. Periods: 0 = 2032-12, 1 = 2033-01, 2 = 2033-02 (quiet).
struct Fixture {
  std::vector<Subject> chart{subject(1, "1001", "0", 1), subject(2, "1002", "0", 1), subject(3, "100201", "1002", 1),
                             subject(4, "100209", "1002", 2), subject(5, "2202", "0", 2)};
  std::vector<PeriodTotal> totals{{3, 0, {yuan(500), yuan(200)}, 10, 20},
                                  {5, 0, {yuan(0), yuan(300)}, 15, 15},
                                  {4, 1, {yuan(0), yuan(400)}, 30, 30},
                                  {3, 1, {yuan(100), yuan(0)}, 25, 40}};
  std::vector<OpeningTotal> openings{{3, {yuan(1000), yuan(0)}}};
  BookGrid grid = *BookGrid::build(chart, 3, totals, openings);
  std::size_t at(const char* code) const { return *grid.index_of_code(code); }
};

TEST(LedgerRules, BalanceIsSignedOnTheSubjectsOwnDirection) {
  struct Case {
    int direction;
    std::int64_t debit, credit, balance;
    const char* side;
  };
  for (auto c : std::vector<Case>{{1, 300, 100, 200, "借"}, {1, 100, 300, -200, "借"}, {2, 100, 300, 200, "贷"},
                                  {2, 300, 100, -200, "贷"}, {1, 50, 50, 0, ""}, {2, 0, 0, 0, ""}}) {
    const Money b = signed_balance(c.direction, {Money{c.debit}, Money{c.credit}});
    EXPECT_EQ(b.cents, c.balance) << c.direction << " " << c.debit << "/" << c.credit;
    EXPECT_EQ(direction_text(c.direction, b), c.side) << c.balance;
  }
}

TEST(LedgerRules, GeneralLedgerCarriesBalancesAndRollsChildrenIntoTheParentsDirection) {
  Fixture f;
  struct Expected {
    const char* code;
    std::size_t period;
    std::int64_t opening, debit, credit, closing;
  };
  const std::vector<Expected> expected = {
      // Opening 1000 loaded, then movements carried month by month; the quiet period still shows.
      {"100201", 0, 1000, 500, 200, 1300}, {"100201", 1, 1300, 100, 0, 1400}, {"100201", 2, 1400, 0, 0, 1400},
      // The credit child's 400 credit is +400 on its own side but takes 400 off the debit parent.
      {"100209", 1, 0, 0, 400, 400}, {"100209", 2, 400, 0, 0, 400},
      {"1002", 0, 1000, 500, 200, 1300}, {"1002", 1, 1300, 100, 400, 1000}, {"1002", 2, 1000, 0, 0, 1000},
      {"2202", 0, 0, 0, 300, 300}, {"2202", 1, 300, 0, 0, 300}, {"2202", 2, 300, 0, 0, 300},
  };
  std::vector<std::size_t> all;
  for (std::size_t i = 0; i < f.grid.subjects().size(); ++i) all.push_back(i);
  auto rows = general_ledger(f.grid, all);
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), expected.size()) << "1001 never moved and has no rows";
  for (const auto& e : expected) {
    const auto it = std::find_if(rows->begin(), rows->end(),
                                 [&](const LedgerRow& r) { return r.subject == f.at(e.code) && r.period == e.period; });
    ASSERT_NE(it, rows->end()) << e.code << " " << e.period;
    EXPECT_EQ(it->opening, yuan(e.opening)) << e.code << " " << e.period;
    EXPECT_EQ(it->debit, yuan(e.debit)) << e.code << " " << e.period;
    EXPECT_EQ(it->credit, yuan(e.credit)) << e.code << " " << e.period;
    EXPECT_EQ(it->closing, yuan(e.closing)) << e.code << " " << e.period;
  }
  // The parent's posting times span its children's.
  EXPECT_EQ(f.grid.first_posted_ms(f.at("1002"), 1), 25);
  EXPECT_EQ(f.grid.last_posted_ms(f.at("1002"), 1), 40);
}

TEST(LedgerRules, BalancesOverARangeGiveOpeningMovementClosingAndYearToDate) {
  Fixture f;
  auto year = balances_over(f.grid, 1, 2, 1);  // 2033-01..02, the year starting at period 1
  ASSERT_TRUE(year);
  const auto& bank = (*year)[f.at("1002")];
  EXPECT_EQ(bank.opening, yuan(1300));
  EXPECT_EQ(bank.debit, yuan(100));
  EXPECT_EQ(bank.credit, yuan(400));
  EXPECT_EQ(bank.closing, yuan(1000));
  EXPECT_EQ(bank.year_debit, yuan(100));
  EXPECT_EQ(bank.year_credit, yuan(400));

  auto december = balances_over(f.grid, 0, 0, 0);
  ASSERT_TRUE(december);
  EXPECT_EQ((*december)[f.at("2202")].opening, yuan(0));
  EXPECT_EQ((*december)[f.at("2202")].closing, yuan(300));
  EXPECT_EQ((*december)[f.at("100201")].opening, yuan(1000)) << "the loaded opening balance comes first";
}

TEST(LedgerRules, ABalanceIsShownPositiveOnTheSideItIsOn) {
  struct Case {
    int direction;
    std::int64_t balance, shown;
    const char* side;
  };
  // A liability (credit) overdrawn by 64.00 is a 64.00 debit, not a negative credit; likewise an asset.
  for (auto c : std::vector<Case>{{2, -6400, 6400, "借"}, {2, 6400, 6400, "贷"}, {1, 500, 500, "借"},
                                  {1, -500, 500, "贷"}, {1, 0, 0, "平"}, {2, 0, 0, "平"}}) {
    const ShownBalance b = shown_balance(c.direction, Money{c.balance});
    EXPECT_EQ(b.amount.cents, c.shown) << c.direction << " " << c.balance;
    EXPECT_EQ(b.side, c.side) << c.direction << " " << c.balance;
  }
}

// The three-column book's frame: the opening row at the start of the range and of a new year, each
// month's total and the year's running total, whose year began before the range in the first case.
TEST(LedgerRules, BookFrameGivesOpeningMonthAndYearToDateRows) {
  Fixture f;
  const std::vector<std::size_t> year_start{0, 1, 1};  // 2032-12 alone, then 2033-01..02
  struct Row {
    BookRowKind kind;
    std::size_t period;
    std::int64_t debit, credit, balance;
  };
  struct Case {
    const char* code;
    std::size_t from, to;
    std::vector<Row> rows;
  };
  using K = BookRowKind;
  const std::vector<Case> cases = {
      {"1002", 0, 2, {{K::opening, 0, 0, 0, 1000}, {K::month_total, 0, 500, 200, 1300}, {K::year_total, 0, 500, 200, 1300},
                      {K::opening, 1, 0, 0, 1300}, {K::month_total, 1, 100, 400, 1000}, {K::year_total, 1, 100, 400, 1000},
                      {K::month_total, 2, 0, 0, 1000}, {K::year_total, 2, 100, 400, 1000}}},
      // From February: January's movement is in the opening and still in the year's total.
      {"1002", 2, 2, {{K::opening, 2, 0, 0, 1000}, {K::month_total, 2, 0, 0, 1000}, {K::year_total, 2, 100, 400, 1000}}},
      {"2202", 0, 1, {{K::opening, 0, 0, 0, 0}, {K::month_total, 0, 0, 300, 300}, {K::year_total, 0, 0, 300, 300},
                      {K::opening, 1, 0, 0, 300}, {K::month_total, 1, 0, 0, 300}, {K::year_total, 1, 0, 0, 300}}},
  };
  for (const auto& c : cases) {
    auto rows = book_frame(f.grid, f.at(c.code), c.from, c.to, year_start);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), c.rows.size()) << c.code << " " << c.from;
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const auto& got = (*rows)[i];
      const auto& want = c.rows[i];
      EXPECT_EQ(got.kind, want.kind) << c.code << " " << c.from << " row " << i;
      EXPECT_EQ(got.period, want.period) << c.code << " " << c.from << " row " << i;
      EXPECT_EQ(got.debit, yuan(want.debit)) << c.code << " " << c.from << " row " << i;
      EXPECT_EQ(got.credit, yuan(want.credit)) << c.code << " " << c.from << " row " << i;
      EXPECT_EQ(got.balance, yuan(want.balance)) << c.code << " " << c.from << " row " << i;
    }
  }
}

TEST(LedgerRules, TotalsOfSubjectsOutsideTheChartOrPeriodsAreLeftOut) {
  Fixture f;
  f.totals.push_back({99, 0, {yuan(7), yuan(0)}, 1, 1});  // another organisation's subject id
  f.totals.push_back({3, 9, {yuan(7), yuan(0)}, 1, 1});   // a period index past the end
  auto grid = BookGrid::build(f.chart, 3, f.totals, f.openings);
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->movement(f.at("100201"), 0).debit, yuan(500));
}

TEST(LedgerRules, AnOverflowingTotalIsRefusedNotWrapped) {
  Fixture f;
  f.totals.push_back({3, 0, {Money{std::numeric_limits<std::int64_t>::max() - 10}, Money{}}, 1, 1});
  auto grid = BookGrid::build(f.chart, 3, f.totals, f.openings);
  ASSERT_FALSE(grid);
  EXPECT_EQ(grid.error().code, "invalid");
}

// Random balanced books over a two-level chart with both directions: the trial balance of any range
// nets to zero over the top-level subjects, and every row is opening + movement = closing.
// The ledgers show created times on the service's clock, so a created-time filter for a day is that
// local day (here eight hours east of UTC), not the UTC day that starts eight hours later.
TEST(LedgerRules, ACreatedDayIsTheLocalDay) {
  const char* saved = std::getenv("TZ");
  const std::optional<std::string> zone = saved ? std::optional<std::string>(saved) : std::nullopt;
  setenv("TZ", "XST-8", 1);
  tzset();
  const DaySpan day = local_day_span(Date{2031, 1, 5});
  const DaySpan month_end = local_day_span(Date{2031, 1, 31});
  if (zone) setenv("TZ", zone->c_str(), 1);
  else unsetenv("TZ");
  tzset();
  constexpr std::int64_t kHour = 3'600'000;
  EXPECT_EQ(day.start_ms, utc_ms_of(Date{2031, 1, 5}) - 8 * kHour);
  EXPECT_EQ(day.end_ms, day.start_ms + 24 * kHour);
  EXPECT_EQ(month_end.end_ms, utc_ms_of(Date{2031, 2, 1}) - 8 * kHour);
}

TEST(LedgerRules, RandomBalancedBooksAlwaysTrialBalance) {
  std::vector<Subject> chart;
  std::vector<std::int64_t> leaves;
  std::int64_t id = 1;
  for (int top = 0; top < 6; ++top) {
    const std::string code = std::to_string(1000 + top);
    chart.push_back(subject(id++, code, "0", top % 2 ? 2 : 1));
    for (int child = 0; child < 3; ++child) {
      // Children do not always follow their parent's direction.
      chart.push_back(subject(id, code + std::to_string(10 + child), code, child == 2 ? 2 : 1));
      leaves.push_back(id++);
    }
  }
  std::mt19937_64 rng(42);
  for (int round = 0; round < 50; ++round) {
    const std::size_t periods = 1 + rng() % 14;
    std::vector<PeriodTotal> totals;
    for (int v = 0; v < 40; ++v) {
      const std::size_t p = rng() % periods;
      const std::int64_t amount = static_cast<std::int64_t>(rng() % 2'000'000) - 200'000;  // some red-ink lines
      totals.push_back({leaves[rng() % leaves.size()], p, {Money{amount}, Money{}}, 1, 1});
      totals.push_back({leaves[rng() % leaves.size()], p, {Money{}, Money{amount}}, 1, 1});
    }
    const std::int64_t opening = static_cast<std::int64_t>(rng() % 100'000);
    std::vector<OpeningTotal> openings{{leaves[0], {Money{opening}, Money{}}}, {leaves[5], {Money{}, Money{opening}}}};
    auto grid = BookGrid::build(chart, periods, totals, openings);
    ASSERT_TRUE(grid);
    const std::size_t from = rng() % periods, to = from + rng() % (periods - from);
    auto rows = balances_over(*grid, from, to, from);
    ASSERT_TRUE(rows);
    Money net_opening, net_closing, debit, credit;
    for (const auto& r : *rows) {
      EXPECT_EQ(r.closing, r.opening + signed_balance(r.subject.direction, {r.debit, r.credit})) << r.subject.code;
      if (r.subject.parent_code != "0") continue;
      const bool debit_side = r.subject.direction == 1;
      net_opening += debit_side ? r.opening : -r.opening;
      net_closing += debit_side ? r.closing : -r.closing;
      debit += r.debit;
      credit += r.credit;
    }
    EXPECT_EQ(net_opening.cents, 0) << "round " << round;
    EXPECT_EQ(net_closing.cents, 0) << "round " << round;
    EXPECT_EQ(debit, credit) << "round " << round;
  }
}

}  // namespace
}  // namespace tovrel::accounting
