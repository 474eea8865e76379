// The notices the business areas send, against a real SQLite file: who is told, and who is not.
#include "notifications/notify.h"

#include <gtest/gtest.h>

#include "auth/identity_repository.h"
#include "tests/unit/temp_db.h"

namespace tovrel::notifications {
namespace {

class Notify : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.open());
    ASSERT_TRUE(db::migrate(t.db(), db::all_migrations(), 1));
    org = *auth::create_organization(t.db(), "甲公司", 1);
    other_org = *auth::create_organization(t.db(), "乙公司", 1);
    preparer = *auth::create_user(t.db(), org, {"zhang", "张三", "", "x", {}}, 1);
    reviewer = *auth::create_user(t.db(), org, {"li", "李四", "", "x", {}}, 1);
    outsider = *auth::create_user(t.db(), other_org, {"wang", "王五", "", "x", {}}, 1);
    auto period = t.db().query_one(
        "INSERT INTO accounting_periods (org_id, period_code, period_name, start_date, end_date, created_at, updated_at)"
        " VALUES (?, '202612', '2026年12月', '2026-12-01', '2026-12-31', 1, 1) RETURNING id",
        org);
    ASSERT_TRUE(period && *period);
    period_id = (**period).integer(0);
  }

  std::int64_t voucher(std::int64_t number, std::int64_t by) {
    auto row = t.db().query_one(
        "INSERT INTO vouchers (org_id, period_id, voucher_type, voucher_no, voucher_date, status, preparer_id, created_at,"
        " updated_at) VALUES (?, ?, '记', ?, '2026-12-05', 2, ?, 1, 1) RETURNING id",
        org, period_id, number, by);
    EXPECT_TRUE(row && *row);
    return row && *row ? (**row).integer(0) : 0;
  }

  std::vector<Notification> of(std::int64_t o, std::int64_t user) {
    auto rows = NotificationRepository(t.db()).page(o, user, {}, {1, 50});
    EXPECT_TRUE(rows);
    return rows ? *rows : std::vector<Notification>{};
  }

  http::Caller as(std::int64_t user, std::int64_t o, std::string name) {
    http::Caller c;
    c.user_id = user;
    c.org_id = o;
    c.username = std::move(name);
    return c;
  }

  testing::TempDb t;
  std::int64_t org = 0, other_org = 0, preparer = 0, reviewer = 0, outsider = 0, period_id = 0;
};

TEST_F(Notify, VouchersMovedBySomeoneElseTellTheirPreparerOnce) {
  const auto a = voucher(1, preparer), b = voucher(12, preparer), own = voucher(3, reviewer);
  notify_vouchers_moved(t.db(), as(reviewer, org, "li"), {a, b, own}, true);

  auto told = of(org, preparer);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].title, "凭证已审核");
  EXPECT_EQ(told[0].type, "finance.voucher_reviewed");
  EXPECT_EQ(told[0].body, "li 审核了您制单的凭证：记-001、记-012");
  EXPECT_EQ(told[0].data["link"], "/accounting/vouchers");
  EXPECT_TRUE(of(org, reviewer).empty()) << "no one is told of their own work";

  notify_vouchers_moved(t.db(), as(reviewer, org, "li"), {a}, false);
  told = of(org, preparer);
  ASSERT_EQ(told.size(), 2u);
  EXPECT_EQ(told[0].type, "finance.voucher_posted");
}

TEST_F(Notify, AnotherOrganisationsCallerReachesNoVoucherAndNoOne) {
  const auto a = voucher(1, preparer);
  notify_vouchers_moved(t.db(), as(outsider, other_org, "wang"), {a}, true);
  EXPECT_TRUE(of(org, preparer).empty());
  EXPECT_TRUE(of(other_org, outsider).empty());
}

TEST_F(Notify, APaymentRequestWaitingForReviewTellsEveryColleagueButItsAuthor) {
  auto request = t.db().query_one(
      "INSERT INTO payment_requests (org_id, request_no, created_by, created_at) VALUES (?, 'PR-7', ?, 1) RETURNING id", org,
      preparer);
  ASSERT_TRUE(request && *request);
  notify_payment_waiting(t.db(), org, (**request).integer(0));
  EXPECT_TRUE(of(org, preparer).empty());
  auto told = of(org, reviewer);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].severity, "warning");
  EXPECT_EQ(told[0].data["requestNo"], "PR-7");
  EXPECT_TRUE(of(other_org, outsider).empty());
  // Another organisation's id finds nothing to tell about.
  notify_payment_waiting(t.db(), other_org, (**request).integer(0));
  EXPECT_TRUE(of(other_org, outsider).empty());
}

}  // namespace
}  // namespace tovrel::notifications
