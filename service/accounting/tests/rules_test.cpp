// The pure rules of vouchers, periods and subjects, as tables of cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "accounting/setup/period_rules.h"
#include "accounting/setup/subject_rules.h"
#include "accounting/vouchers/voucher_rules.h"
#include "date.h"

namespace tovrel::accounting {
namespace {

// Every pair of the five statuses is tried, a status to itself included, so can_move must accept
// exactly two of the 25 moves and refuse the rest.
TEST(VoucherRules, OnlyReviewThenPostMoveAVoucher) {
  using enum VoucherStatus;
  const VoucherStatus all[] = {draft, pending, reviewed, posted, voided};
  for (auto from : all)
    for (auto to : all) {
      const bool expected = (from == pending && to == reviewed) || (from == reviewed && to == posted);
      EXPECT_EQ(can_move(from, to), expected) << int(from) << " -> " << int(to);
    }
  // Only draft and pending are editable; from reviewed onward a voucher can no longer be changed.
  for (auto [status, editable] : std::vector<std::pair<VoucherStatus, bool>>{
           {draft, true}, {pending, true}, {reviewed, false}, {posted, false}, {voided, false}})
    EXPECT_EQ(is_editable(status), editable) << int(status);
}

TEST(VoucherRules, NumbersReadAsWholeNumbersFromOne) {
  // Only plain digits are read, leading zeros allowed, giving 1 to 999999. Zero, 1000000, a sign,
  // a decimal point, a prefix such as 记- or a leading blank all give nullopt.
  for (auto [text, number] : std::vector<std::pair<std::string, std::optional<int>>>{
           {"1", 1}, {"001", 1}, {"0042", 42}, {"999999", 999999}, {"0", std::nullopt}, {"1000000", std::nullopt},
           {"", std::nullopt}, {"-1", std::nullopt}, {"1.0", std::nullopt}, {"记-001", std::nullopt}, {" 1", std::nullopt}})
    EXPECT_EQ(parse_voucher_no(text), number) << text;
  // Formatting pads to at least three digits and never cuts a longer number: 7 becomes "007", 1234
  // stays "1234".
  EXPECT_EQ(format_voucher_no(7), "007");
  EXPECT_EQ(format_voucher_no(1234), "1234");
  // The label is the word, a hyphen, then the padded number: 12 becomes "收-012".
  EXPECT_EQ(voucher_label("收", 12), "收-012");
}

// The chart is keyed by id. 1002 is a parent, 100201 its enabled leaf child, 6001 a leaf of type 5
// and direction 2, and 1012 is disabled. Fields left out take the Subject defaults.
std::map<std::int64_t, Subject> small_chart() {
  Subject bank{.id = 1, .code = "1002", .name = "银行存款", .is_leaf = false};
  Subject icbc{.id = 2, .code = "100201", .name = "工商银行", .level = 2, .parent_code = "1002"};
  Subject revenue{.id = 3, .code = "6001", .name = "主营业务收入", .type = 5, .direction = 2};
  Subject old{.id = 4, .code = "1012", .name = "其他货币资金", .enabled = false};
  return {{1, bank}, {2, icbc}, {3, revenue}, {4, old}};
}

TEST(VoucherRules, AVoucherForReviewIsCompleteAndBalancedToTheCent) {
  const auto chart = small_chart();
  // Every line gets the same summary and an empty first field, so only subject, debit and credit
  // vary between cases.
  auto line = [](std::optional<std::int64_t> subject, std::int64_t debit, std::int64_t credit) {
    return EntryLine{std::nullopt, "摘要", subject, Money{debit}, Money{credit}};
  };
  struct Case {
    std::string name;
    std::vector<EntryLine> lines;
    bool ok;
  };
  // A voucher passes only with at least two lines. Each line must name a known, enabled leaf
  // subject with an amount on one side only. The debit total must equal the credit total and be
  // nonzero, so 500 and -500 cancelling to zero is refused.
  const std::vector<Case> cases = {
      {"balanced", {line(2, 10000, 0), line(3, 0, 10000)}, true},
      {"split across lines", {line(2, 10, 0), line(2, 20, 0), line(3, 0, 30)}, true},
      {"one cent off", {line(2, 10000, 0), line(3, 0, 9999)}, false},
      {"all zero", {line(2, 0, 0), line(3, 0, 0)}, false},
      {"cancelling debits", {line(2, 500, 0), line(2, -500, 0)}, false},
      {"single line", {line(2, 100, 0)}, false},
      {"both sides on one line", {line(2, 100, 100), line(3, 0, 0)}, false},
      {"no subject", {line(std::nullopt, 100, 0), line(3, 0, 100)}, false},
      {"parent subject", {line(1, 100, 0), line(3, 0, 100)}, false},
      {"disabled subject", {line(4, 100, 0), line(3, 0, 100)}, false},
      {"another organisation's subject", {line(99, 100, 0), line(3, 0, 100)}, false},
      {"line without an amount", {line(2, 100, 0), line(3, 0, 100), line(3, 0, 0)}, false},
  };
  for (const auto& k : cases) {
    auto result = check_complete(k.lines, chart);
    // The error message is printed only when a case fails, to show which rule refused it.
    EXPECT_EQ(static_cast<bool>(result), k.ok) << k.name << (result ? "" : ": " + result.error().message);
  }
  // A draft is checked only for what it names: its subjects must be the organisation's.
  EXPECT_TRUE(check_subjects_known(std::vector{line(std::nullopt, 100, 0), line(1, 0, 0)}, chart));
  // Id 99 is not in the chart, so the line is refused even with no amounts.
  EXPECT_FALSE(check_subjects_known(std::vector{line(99, 0, 0)}, chart));
}

TEST(VoucherRules, ASubjectFilterTakesTheWholeBranch) {
  std::vector<Subject> chart;
  for (const auto& [id, s] : small_chart()) chart.push_back(s);
  chart.push_back({.id = 5, .code = "10020101", .name = "工行美元", .level = 3, .parent_code = "100201"});
  chart.push_back({.id = 6, .code = "100202", .name = "招行", .level = 2, .parent_code = "1002"});
  // From id 1 (1002) the walk follows parent_code down two levels: 100201, its child 10020101, and
  // 100202. The order is not fixed, so the result is sorted before comparing.
  auto branch = subject_and_descendants(chart, 1);
  std::sort(branch.begin(), branch.end());
  EXPECT_EQ(branch, (std::vector<std::int64_t>{1, 2, 5, 6}));
  EXPECT_EQ(subject_and_descendants(chart, 3), std::vector<std::int64_t>{3});
  // An id that is not in the chart yields an empty list, not an error.
  EXPECT_TRUE(subject_and_descendants(chart, 42).empty());
  chart.push_back({.id = 7, .code = "9001", .name = "环甲", .parent_code = "9002"});  // a loop made by hand
  chart.push_back({.id = 8, .code = "9002", .name = "环乙", .parent_code = "9001"});
  // 9001 and 9002 name each other as parent, yet the walk still ends and lists each id once.
  EXPECT_EQ(subject_and_descendants(chart, 7).size(), 2u);
}

TEST(PeriodRules, CodesAreCalendarMonths) {
  // A code is exactly six digits, a year and then a month from 01 to 12. Dashes, five or seven
  // digits, and month 00 or 13 are refused.
  for (auto [code, ok] : std::vector<std::pair<std::string, bool>>{
           {"202401", true}, {"209912", true}, {"202400", false}, {"202413", false}, {"2024-1", false},
           {"20241", false}, {"2024011", false}, {"abcdef", false}})
    EXPECT_EQ(parse_period_code(code).has_value(), ok) << code;
  const Period feb = month_period(2024, 2);
  EXPECT_EQ(feb.code, "202402");
  EXPECT_EQ(feb.name, "2024年2月");
  // 2024 is a leap year, so February ends on the 29th; in 2023 it ends on the 28th.
  EXPECT_EQ(feb.end, (Date{2024, 2, 29}));
  EXPECT_EQ(month_period(2023, 2).end, (Date{2023, 2, 28}));
  // A start after the end is refused, and so is a name of blanks only.
  EXPECT_FALSE(check_period_fields("202401", "一月", Date{2024, 1, 31}, Date{2024, 1, 1}));
  EXPECT_FALSE(check_period_fields("202401", "  ", Date{2024, 1, 1}, Date{2024, 1, 31}));
  EXPECT_TRUE(check_period_fields("202401", "一月", Date{2024, 1, 1}, Date{2024, 1, 31}));
}

TEST(PeriodRules, APeriodClosesWhenOpenAndFullyPostedAndReopensWhenClosed) {
  auto with_status = [](PeriodStatus s) {
    Period p = month_period(2024, 5);
    // Period keeps its status as an int, so the enum is cast when it is stored.
    p.status = static_cast<int>(s);
    return p;
  };
  using enum PeriodStatus;
  struct Case {
    PeriodStatus status;
    std::int64_t unposted;
    bool close, reopen, changes;
  };
  // Only an open period with no unposted vouchers may close, only a closed one may reopen, and
  // only an open one accepts changes. A closing period does none of the three.
  for (const auto& k : std::vector<Case>{{open, 0, true, false, true},
                                         {open, 3, false, false, true},
                                         {closing, 0, false, false, false},
                                         {closed, 0, false, true, false}}) {
    const Period p = with_status(k.status);
    EXPECT_EQ(static_cast<bool>(check_can_close(p, k.unposted)), k.close) << int(k.status) << "/" << k.unposted;
    EXPECT_EQ(static_cast<bool>(check_can_reopen(p)), k.reopen) << int(k.status);
    EXPECT_EQ(static_cast<bool>(check_accepts_changes(p)), k.changes) << int(k.status);
  }
}

TEST(Calendar, DatesExistOrAreRefused) {
  // Dates must be exact YYYY-MM-DD with two-digit fields and a day that exists; year 0000 is
  // refused.
  for (auto [text, ok] : std::vector<std::pair<std::string, bool>>{
           {"2024-02-29", true}, {"2023-02-29", false}, {"2024-04-31", false}, {"2024-4-01", false},
           {"2024/04/01", false}, {"2024-04-01T00:00", false}, {"0000-01-01", false}})
    EXPECT_EQ(Date::parse(text).has_value(), ok) << text;
}

// A day sent with a time is read by its day; trailing text or a zone is refused, never cut off.
TEST(Calendar, DayOfADateTimeOnlyWhenNothingElseFollows) {
  // A time may follow after a space or T, with optional seconds and fraction. A zone, trailing
  // words, a lone trailing space or dot, hour 24 or minute 61 is refused. The day itself must also
  // exist, so 02-30 fails.
  for (auto [text, ok] : std::vector<std::pair<std::string, bool>>{
           {"2026-12-01", true}, {"2026-12-01 08:30", true}, {"2026-12-01 23:59:59", true},
           {"2026-12-01T00:00:00.000", true}, {"2026-12-01 not a date", false}, {"2026-12-01T00:00:00Z", false},
           {"2026-12-01T00:00:00+08:00", false}, {"2026-12-01 24:00", false}, {"2026-12-01 08:61", false},
           {"2026-12-01 ", false}, {"2026-12-01T08:30:00.", false}, {"2026-02-30 08:00", false}}) {
    auto day = Date::parse_day_of(text);
    EXPECT_EQ(day.has_value(), ok) << text;
    if (day) EXPECT_EQ(day->to_string(), "2026-12-01") << text;
  }
}

// Instants as the pages show them: on the service's clock (here eight hours east of UTC, no daylight
// saving) and in UTC; an instant before 1970 keeps its own second and day.
TEST(Calendar, InstantsReadOnTheServiceClockAndInUtc) {
  // The old TZ is kept so the process clock can be restored after the test.
  const char* saved = std::getenv("TZ");
  const std::optional<std::string> zone = saved ? std::optional<std::string>(saved) : std::nullopt;
  // In POSIX TZ syntax, "XST-8" means eight hours east of UTC with no daylight saving. tzset makes
  // the C library reread the variable.
  setenv("TZ", "XST-8", 1);
  tzset();
  struct Case {
    std::int64_t ms;
    const char *local, *day, *utc;
  };
  // 1781136000000 ms is midnight UTC, which is 08:00 on the service clock. -1 ms is 23:59:59.999Z
  // on 1969-12-31 but 07:59:59 local on 1970-01-01. -57600001 ms is 16 hours and 1 ms before the
  // epoch: 07:59:59.999Z, or 15:59:59 local. Negative instants must round down to the earlier
  // second, not toward zero.
  for (const Case& c : std::vector<Case>{
           {1'781'136'000'000, "2026-06-11 08:00:00", "2026-06-11", "2026-06-11T00:00:00.000Z"},
           {1'781'193'599'999, "2026-06-11 23:59:59", "2026-06-11", "2026-06-11T15:59:59.999Z"},
           {1'781'193'600'000, "2026-06-12 00:00:00", "2026-06-12", "2026-06-11T16:00:00.000Z"},
           {-1, "1970-01-01 07:59:59", "1970-01-01", "1969-12-31T23:59:59.999Z"},
           {-57'600'001, "1969-12-31 15:59:59", "1969-12-31", "1969-12-31T07:59:59.999Z"}}) {
    EXPECT_EQ(local_time_text(c.ms), c.local) << c.ms;
    EXPECT_EQ(local_date_of(c.ms).to_string(), c.day) << c.ms;
    EXPECT_EQ(iso_utc_text(c.ms), c.utc) << c.ms;
  }
  // TZ is restored or removed and reread, so later tests see the original zone.
  if (zone) setenv("TZ", zone->c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

TEST(SubjectRules, PlacementKeepsTheTreeFiveLevelsDeepOneTypeAndWithoutLoops) {
  const std::vector<Subject> chart = {
      {.id = 1, .code = "1002", .name = "银行存款", .is_leaf = false},
      {.id = 2, .code = "100201", .name = "工商银行", .level = 2, .parent_code = "1002", .is_leaf = false},
      {.id = 3, .code = "10020101", .name = "工行美元", .level = 3, .parent_code = "100201"},
      {.id = 4, .code = "6001", .name = "收入", .level = 1, .type = 5},
      {.id = 5, .code = "1002010101", .name = "五级", .level = 5, .parent_code = "10020101"},
  };
  Subject fresh{.code = "100299", .name = "新账户"};
  // Under 1002 at level 1 the new subject gets level 2; with no parent it gets level 1.
  EXPECT_EQ(*level_under(chart, fresh, chart[0]), 2);
  EXPECT_EQ(*level_under(chart, fresh, std::nullopt), 1);
  EXPECT_FALSE(level_under(chart, fresh, chart[3])) << "another type";
  // The parent sits at level 5, and a child would need a sixth level.
  EXPECT_FALSE(level_under(chart, fresh, chart[4])) << "below the fifth level";
  // Placing 1002 under its grandchild 10020101 would make a loop.
  EXPECT_FALSE(level_under(chart, chart[0], chart[2])) << "under its own grandchild";
  EXPECT_FALSE(level_under(chart, chart[1], chart[1])) << "under itself";

  // Child codes add a two-digit serial to the parent's code. 100201 is taken, so 100202 comes
  // next. 6001 has no children, so it starts at 600101.
  EXPECT_EQ(next_child_code(chart, chart[0]), "100202");
  EXPECT_EQ(next_child_code(chart, chart[2]), "1002010102");
  EXPECT_EQ(next_child_code(chart, chart[3]), "600101");
}

}  // namespace
}  // namespace tovrel::accounting
