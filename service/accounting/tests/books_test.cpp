/*
 * Tests opening an organisation's books on a fresh, fully migrated temporary database with one new
 * organisation per test. ensure_books writes the standard chart plus one period for each month of
 * the given day's year and marks that day's month current. init_year_periods adds another year,
 * skipping existing months and refusing the whole year on any overlap. write_standard_chart fills
 * in the chart while keeping subjects the organisation already has. count() reads the rows of a
 * table for this test's organisation only.
 */
#include <gtest/gtest.h>

#include "accounting/setup/books.h"
#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "auth/identity_repository.h"
#include "db/migrate.h"
#include "i18n.h"
#include "tests/unit/temp_db.h"

namespace tovrel::accounting {
namespace {

class Books : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(db::migrate(t.db(), db::all_migrations(), 1));
    auto org = auth::create_organization(t.db(), "账簿测试", 1);
    ASSERT_TRUE(org);
    org_id = *org;
  }
  std::int64_t count(std::string_view table) {
    // The table name is spliced into the SQL text while org_id is bound, so the count covers only
    // this test's organisation.
    return (*t.db().query_one("SELECT COUNT(*) FROM " + std::string(table) + " WHERE org_id = ?", org_id))->integer(0);
  }
  testing::TempDb t;
  std::int64_t org_id = 0;
};

TEST_F(Books, OpenOnceWithTheStandardChartAndTheMonthsOfThisYear) {
  const Date today{2026, 12, 12};
  ASSERT_TRUE(ensure_books(t.db(), org_id, 1, today));
  ASSERT_TRUE(ensure_books(t.db(), org_id, 2, today));  // a second call changes nothing
  // One row per standard-chart entry, which shows that the second call added no subjects.
  EXPECT_EQ(count("accounting_subjects"), static_cast<std::int64_t>(standard_chart().size()));
  // Twelve periods, one for each month of 2026, the year of today.
  EXPECT_EQ(count("accounting_periods"), 12);

  SubjectRepository subjects(t.db());
  auto bank = *subjects.find_by_code(org_id, "1002");
  auto icbc = *subjects.find_by_code(org_id, "100201");
  auto input_vat = *subjects.find_by_code(org_id, "22210101");
  ASSERT_TRUE(bank && icbc && input_vat);
  EXPECT_FALSE(bank->is_leaf);
  EXPECT_TRUE(icbc->is_leaf);
  EXPECT_EQ(icbc->parent_code, "1002");
  EXPECT_EQ(icbc->level, 2);
  EXPECT_EQ(input_vat->level, 3);
  EXPECT_EQ(input_vat->parent_code, "222101");
  EXPECT_EQ((*subjects.find_by_code(org_id, "1602"))->direction, 2);  // contra asset
  EXPECT_EQ((*subjects.find_by_code(org_id, "6001"))->type, 5);

  auto periods = *PeriodRepository(t.db()).list(org_id);
  ASSERT_EQ(periods.size(), 12u);
  EXPECT_EQ(periods[1].code, "202602");
  // February 2026 ends on the 28th because 2026 is not a leap year.
  EXPECT_EQ(periods[1].end, (Date{2026, 2, 28}));
  // Exactly one period is current, and it is December, the month of today.
  int current = 0;
  for (const auto& p : periods) current += p.is_current;
  EXPECT_EQ(current, 1);
  EXPECT_TRUE(periods[11].is_current);
  EXPECT_EQ(periods[11].name, "2026年12月");
}

TEST_F(Books, InitialisingAYearSkipsItsExistingMonthsAndRefusesOverlaps) {
  ASSERT_TRUE(ensure_books(t.db(), org_id, 1, Date{2026, 12, 12}));
  // The first call adds all twelve months of 2027. Repeating it adds none because every month
  // already exists.
  EXPECT_EQ(*init_year_periods(t.db(), org_id, 2027, 2), 12);
  EXPECT_EQ(*init_year_periods(t.db(), org_id, 2027, 3), 0);

  // Starting March on 20 February makes it overlap the February that initialising 2028 would
  // create.
  Period early_march = month_period(2028, 3);  // hand-made, reaching back into February
  early_march.start = {2028, 2, 20};
  ASSERT_TRUE(PeriodRepository(t.db()).insert(org_id, early_march, 4));
  auto refused = init_year_periods(t.db(), org_id, 2028, 5);
  // The overlap refuses the whole year with a conflict, and the message names both periods.
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "conflict");
  EXPECT_EQ(refused.error().message, "期间 2028年2月 与已有期间 2028年3月（202803）的日期重叠，未初始化");
  // The message follows the request language: the Chinese text uses period names, the English text
  // uses codes. Chinese is restored right away for the rest of the run.
  set_request_language(Language::en);
  auto english = init_year_periods(t.db(), org_id, 2028, 5);
  set_request_language(Language::zh);
  ASSERT_FALSE(english);
  EXPECT_EQ(english.error().message, "Period 202802 overlaps the existing period 202803; no periods were set up");
  // 25 = 12 for 2026 + 12 for 2027 + the hand-made March, so neither refused run inserted any
  // month of 2028.
  EXPECT_EQ(count("accounting_periods"), 25);
}

TEST_F(Books, StandardChartKeepsTheOrganisationsOwnSubjects) {
  SubjectRepository subjects(t.db());
  // The organisation's own 1001 is written before the chart, so the chart must not overwrite or
  // duplicate it.
  Subject own;
  own.code = "1001";
  own.name = "备用金";
  ASSERT_TRUE(subjects.insert(org_id, own, 1));
  ASSERT_TRUE(subjects.write_standard_chart(org_id, 2));
  EXPECT_EQ((*subjects.find_by_code(org_id, "1001"))->name, "备用金");
  // The count still equals the chart size, so 1001 was taken as already present rather than added
  // a second time.
  EXPECT_EQ(count("accounting_subjects"), static_cast<std::int64_t>(standard_chart().size()));
}

}  // namespace
}  // namespace tovrel::accounting
