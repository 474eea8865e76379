#include <gtest/gtest.h>

#include <map>
#include <set>

#include "accounting/setup/books.h"
#include "accounting/vouchers/demo_vouchers.h"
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
    return (*t.db().query_one("SELECT COUNT(*) FROM " + std::string(table) + " WHERE org_id = ?", org_id))->integer(0);
  }
  testing::TempDb t;
  std::int64_t org_id = 0;
};

TEST_F(Books, OpenOnceWithTheStandardChartAndTheMonthsOfThisYear) {
  const Date today{2026, 12, 12};
  ASSERT_TRUE(ensure_books(t.db(), org_id, 1, today));
  ASSERT_TRUE(ensure_books(t.db(), org_id, 2, today));  // a second call changes nothing
  EXPECT_EQ(count("accounting_subjects"), static_cast<std::int64_t>(standard_chart().size()));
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
  EXPECT_EQ(periods[1].end, (Date{2026, 2, 28}));
  int current = 0;
  for (const auto& p : periods) current += p.is_current;
  EXPECT_EQ(current, 1);
  EXPECT_TRUE(periods[11].is_current);
  EXPECT_EQ(periods[11].name, "2026年12月");
}

TEST_F(Books, InitialisingAYearSkipsItsExistingMonthsAndRefusesOverlaps) {
  ASSERT_TRUE(ensure_books(t.db(), org_id, 1, Date{2026, 12, 12}));
  EXPECT_EQ(*init_year_periods(t.db(), org_id, 2027, 2), 12);
  EXPECT_EQ(*init_year_periods(t.db(), org_id, 2027, 3), 0);

  Period early_march = month_period(2028, 3);  // hand-made, reaching back into February
  early_march.start = {2028, 2, 20};
  ASSERT_TRUE(PeriodRepository(t.db()).insert(org_id, early_march, 4));
  auto refused = init_year_periods(t.db(), org_id, 2028, 5);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().code, "conflict");
  EXPECT_EQ(refused.error().message, "期间 2028年2月 与已有期间 2028年3月（202803）的日期重叠，未初始化");
  set_request_language(Language::en);
  auto english = init_year_periods(t.db(), org_id, 2028, 5);
  set_request_language(Language::zh);
  ASSERT_FALSE(english);
  EXPECT_EQ(english.error().message, "Period 202802 overlaps the existing period 202803; no periods were set up");
  EXPECT_EQ(count("accounting_periods"), 25);
}

TEST_F(Books, StandardChartKeepsTheOrganisationsOwnSubjects) {
  SubjectRepository subjects(t.db());
  Subject own;
  own.code = "1001";
  own.name = "备用金";
  ASSERT_TRUE(subjects.insert(org_id, own, 1));
  ASSERT_TRUE(subjects.write_standard_chart(org_id, 2));
  EXPECT_EQ((*subjects.find_by_code(org_id, "1001"))->name, "备用金");
  EXPECT_EQ(count("accounting_subjects"), static_cast<std::int64_t>(standard_chart().size()));
}

// The demo books must be true books: whatever day the service first starts on, every voucher
// handed in balances, every word and status shows, and only months before last month are closed.
TEST_F(Books, DemoVouchersBalanceAndShowEveryWordAndStatus) {
  for (Date today : {Date{2026, 12, 12}, Date{2027, 2, 1}}) {
    testing::TempDb fresh;
    ASSERT_TRUE(db::migrate(fresh.db(), db::all_migrations(), 1));
    demo::DemoOrgs orgs;
    orgs.demo_org_id = *auth::create_organization(fresh.db(), "演示", 1);
    orgs.second_org_id = *auth::create_organization(fresh.db(), "第二", 1);
    orgs.demo_admin_id = *auth::create_user(fresh.db(), orgs.demo_org_id, {"admin", "演示管理员", "", "x", {}}, 1);
    auto seeded = fresh.db().transaction(
        [&](db::Sql& tx) { return seed_demo_accounting_on(tx, orgs, 1, today); });
    ASSERT_TRUE(seeded) << seeded.error().message;

    auto by_word_status = *fresh.db().query(
        "SELECT voucher_type, status, COUNT(*), SUM(CASE WHEN debit_total_cents = credit_total_cents AND"
        " debit_total_cents > 0 THEN 1 ELSE 0 END) FROM vouchers WHERE org_id = ? GROUP BY voucher_type, status",
        orgs.demo_org_id);
    std::set<std::string> words;
    std::set<std::int64_t> statuses;
    for (const auto& r : by_word_status) {
      words.insert(r.text(0));
      statuses.insert(r.integer(1));
      EXPECT_EQ(r.integer(2), r.integer(3)) << r.text(0) << " status " << r.integer(1) << " has unbalanced vouchers";
    }
    EXPECT_EQ(words, (std::set<std::string>{"记", "收", "付", "转"}));
    EXPECT_EQ(statuses, (std::set<std::int64_t>{0, 1, 2, 3, 4}));

    auto periods = *PeriodRepository(fresh.db()).list(orgs.demo_org_id);
    for (const auto& p : periods) {
      const bool before_last_month = p.end < first_day_of_month(today.month == 1 ? today.year - 1 : today.year,
                                                                today.month == 1 ? 12 : today.month - 1);
      EXPECT_EQ(p.status == 3, before_last_month) << p.code;
      EXPECT_EQ(p.is_current, p.contains(today)) << p.code;
    }
    auto unposted_in_closed = *fresh.db().query_one(
        "SELECT COUNT(*) FROM vouchers v JOIN accounting_periods p ON p.id = v.period_id"
        " WHERE v.org_id = ? AND p.status = 3 AND v.status <> 3", orgs.demo_org_id);
    EXPECT_EQ(unposted_in_closed->integer(0), 0);
    // Banks, receivables and stock never dip below zero on any day: a demo balance sheet
    // with an overdrawn bank reads as a fault, not as a going company.
    auto moves = *fresh.db().query(
        "SELECT s.subject_code, s.direction, v.voucher_date, SUM(e.debit_cents - e.credit_cents)"
        " FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id JOIN accounting_subjects s ON s.id = e.subject_id"
        " WHERE v.org_id = ? AND v.status <> 4 AND s.subject_type = 1"
        " GROUP BY s.subject_code, s.direction, v.voucher_date ORDER BY s.subject_code, v.voucher_date",
        orgs.demo_org_id);
    ASSERT_FALSE(moves.empty());
    std::map<std::string, std::int64_t> running;
    for (const auto& r : moves) {
      const std::int64_t natural = r.integer(1) == 1 ? r.integer(3) : -r.integer(3);
      EXPECT_GE(running[r.text(0)] += natural, 0) << r.text(0) << " on " << r.text(2);
    }
    EXPECT_EQ(SubjectRepository(fresh.db()).list(orgs.second_org_id)->size(), standard_chart().size())
        << "both organisations have books";
  }
}

}  // namespace
}  // namespace tovrel::accounting
