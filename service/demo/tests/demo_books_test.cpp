#include <gtest/gtest.h>

#include <map>
#include <set>

#include "accounting/setup/chart_of_accounts.h"
#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "auth/crypto.h"
#include "date.h"
#include "db/migrate.h"
#include "demo/demo_seed.h"
#include "tests/unit/temp_db.h"

namespace tovrel::demo {
namespace {

// The demo books must be true books whatever day the service first starts on (a year's turn
// included): every voucher handed in balances, every word and status shows, only months before last
// month are closed and hold nothing unposted, and no bank, receivable or stock dips below zero on
// any day, since a demo balance sheet with an overdrawn bank reads as a fault, not a going company.
TEST(DemoBooks, BalanceAndShowEveryWordAndStatusWhateverTheFirstDay) {
  ASSERT_TRUE(auth::init_crypto());
  for (Date today : {Date{2026, 12, 12}, Date{2027, 2, 1}}) {
    testing::TempDb fresh;
    ASSERT_TRUE(fresh.open());
    ASSERT_TRUE(db::migrate(fresh.db(), db::all_migrations(), 1));
    auto seeded = seed_demo(fresh.db(), std::string("demo-books-test"), utc_ms_of(today) + 12 * 3'600'000);
    ASSERT_TRUE(seeded) << today.to_string() << ": " << seeded.error().message;
    auto org_of = [&](std::string_view company) {
      return (*fresh.db().query_one("SELECT id FROM organizations WHERE company_name = ?", company))->integer(0);
    };
    const std::int64_t demo = org_of(kDemoCompany), second = org_of(kSecondCompany);

    auto by_word_status = *fresh.db().query(
        "SELECT voucher_type, status, COUNT(*), SUM(CASE WHEN debit_total_cents = credit_total_cents AND"
        " debit_total_cents > 0 THEN 1 ELSE 0 END) FROM vouchers WHERE org_id = ? GROUP BY voucher_type, status",
        demo);
    std::set<std::string> words;
    std::set<std::int64_t> statuses;
    for (const auto& r : by_word_status) {
      words.insert(r.text(0));
      statuses.insert(r.integer(1));
      EXPECT_EQ(r.integer(2), r.integer(3)) << r.text(0) << " status " << r.integer(1) << " has unbalanced vouchers";
    }
    EXPECT_EQ(words, (std::set<std::string>{"记", "收", "付", "转"})) << today.to_string();
    EXPECT_EQ(statuses, (std::set<std::int64_t>{0, 1, 2, 3, 4})) << today.to_string();

    const Date last_month = first_day_of_month(today.month == 1 ? today.year - 1 : today.year, today.month == 1 ? 12 : today.month - 1);
    auto periods = *accounting::PeriodRepository(fresh.db()).list(demo);
    for (const auto& p : periods) {
      EXPECT_EQ(p.status == 3, p.end < last_month) << p.code;
      EXPECT_EQ(p.is_current, p.contains(today)) << p.code;
    }
    auto unposted_in_closed = *fresh.db().query_one(
        "SELECT COUNT(*) FROM vouchers v JOIN accounting_periods p ON p.id = v.period_id"
        " WHERE v.org_id = ? AND p.status = 3 AND v.status <> 3",
        demo);
    EXPECT_EQ(unposted_in_closed->integer(0), 0);
    auto moves = *fresh.db().query(
        "SELECT s.subject_code, s.direction, v.voucher_date, SUM(e.debit_cents - e.credit_cents)"
        " FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id JOIN accounting_subjects s ON s.id = e.subject_id"
        " WHERE v.org_id = ? AND v.status <> 4 AND s.subject_type = 1"
        " GROUP BY s.subject_code, s.direction, v.voucher_date ORDER BY s.subject_code, v.voucher_date",
        demo);
    ASSERT_FALSE(moves.empty());
    std::map<std::string, std::int64_t> running;
    for (const auto& r : moves) {
      const std::int64_t natural = r.integer(1) == 1 ? r.integer(3) : -r.integer(3);
      EXPECT_GE(running[r.text(0)] += natural, 0) << r.text(0) << " on " << r.text(2) << " (" << today.to_string() << ")";
    }
    EXPECT_EQ(accounting::SubjectRepository(fresh.db()).list(second)->size(), accounting::standard_chart().size())
        << "both organisations have books";
  }
}

}  // namespace
}  // namespace tovrel::demo
