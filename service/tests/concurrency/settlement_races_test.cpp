// Settlements posted to the books by many hands at once: different settlements into one period
// take numbers of their own, and a settlement posted twice at once still gets one voucher.
#include <map>
#include <string>
#include <vector>

#include "tests/concurrency/race_support.h"
#include "tests/http/service_fixture.h"
#include "tests/support/migration_import.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

constexpr int kSettlements = kClients / 2;  // each posted by two clients at once
// A second round numbers on after vouchers already in the period. SQLite's single writer takes the
// posters one at a time and leaves no window between reading the highest number and using it, so
// there one round (about two seconds of queueing) is enough.
int rounds() { return test_database_server() ? 2 : 1; }
constexpr const char* kPeriod = "205306";

std::string settlement_name(int round, int i) { return "S-RACE-" + std::to_string(round) + "-" + std::to_string(i); }

class SettlementRaces : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
    ASSERT_FALSE(admin.org_id.empty());
    ApiClient api = client();
    ASSERT_EQ(api.get("finance/accounting/periods/initByYear?year=2053", admin.auth()).status, 200);
    // All deposited on one day, so every voucher lands in one period and numbers against the others.
    std::string rows;
    for (int round = 0; round < rounds(); ++round)
      for (int i = 0; i < kSettlements; ++i) {
        const std::string id = settlement_name(round, i);
        rows += id + "\t2053-06-01 00:00:00 UTC\t2053-06-08 00:00:00 UTC\t2053-06-10 08:00:00 UTC\t90.00\tUSD\t\t\t\t\t\t\t\t\t\n";
        rows += id + "\t\t\t\t\t\tOrder\t" + id + "-o\tAmazon.com\tItemPrice\tPrincipal\t100.00\t2053-06-05\tTX-RACE-US\t1\n";
        rows += id + "\t\t\t\t\t\tOrder\t" + id + "-o\tAmazon.com\tItemFees\tCommission\t-10.00\t2053-06-05\tTX-RACE-US\t\n";
      }
    ASSERT_EQ(import_files(api, admin.auth(),
                           {{"exchange_rates", "rates.csv", "源记录 ID,币种,日期,汇率\nr1,USD,2053-06-05,7\nr2,USD,2053-06-10,7\n"},
                            settlement_report("race.csv", rows, "Tovrel Home 北美店")}),
              "");
  }

  SignedIn admin;
};

// Two clients post each settlement while the others post theirs into the same month: each
// settlement is posted by exactly one of its two, the other is told which voucher holds it, and
// the month's numbers run 1, 2, 3 … with none given twice or skipped.
TEST_F(SettlementRaces, PostingManySettlementsIntoOnePeriodAndEachOneTwice) {
  const std::int64_t org = std::stoll(admin.org_id);
  std::map<std::string, std::string> voucher_of;  // settlement -> the voucher its 200 answer named
  for (int round = 0; round < rounds(); ++round) {
    std::vector<Reply> answers(kClients);
    run_together(service().base_url(), kClients, [&](ApiClient& c, int slot) {
      answers[slot] =
          c.post("finance/erp/settlement/post", {{"settlementId", settlement_name(round, slot % kSettlements)}}, admin.auth());
    });
    for (int i = 0; i < kSettlements; ++i) {
      const std::string name = settlement_name(round, i);
      const Reply& a = answers[i];
      const Reply& b = answers[i + kSettlements];
      // A settlement nobody else posts must not be refused because others post theirs beside it.
      ASSERT_EQ((a.status == 200) + (b.status == 200), 1)
          << name << ": " << a.status << " " << a.body << " / " << b.status << " " << b.body
          << (a.status == 500 || b.status == 500 ? service().log_text() : "");
      const Reply& won = a.status == 200 ? a : b;
      const Reply& lost = a.status == 200 ? b : a;
      voucher_of[name] = won.json.value("voucherId", "");
      EXPECT_TRUE(answered_as_race(lost)) << name << ": " << lost.status << " " << lost.body;
      // The one who waited is told which voucher the settlement is in.
      EXPECT_NE(lost.message().find(won.json.value("voucherLabel", "?")), std::string::npos)
          << name << ": " << lost.body << " does not name " << won.body;
    }
  }

  auto store = open_store(service());
  ASSERT_NE(store, nullptr);
  auto linked = store->query(
      "SELECT s.settlement_id, s.voucher_id, (SELECT COUNT(*) FROM vouchers v WHERE v.org_id = s.org_id"
      " AND v.original_doc_no = s.settlement_id) FROM amazon_settlements s WHERE s.org_id = ? AND s.settlement_id LIKE 'S-RACE-%'",
      org);
  ASSERT_TRUE(linked) << linked.error().message;
  ASSERT_EQ(linked->size(), voucher_of.size());
  for (const auto& r : *linked) {
    EXPECT_EQ(r.integer(2), 1) << r.text(0) << ": vouchers made for it";
    EXPECT_EQ(r.is_null(1) ? "" : std::to_string(r.integer(1)), voucher_of[r.text(0)]) << r.text(0) << ": linked voucher";
  }

  auto numbers = store->query(
      "SELECT v.voucher_type, v.voucher_no FROM vouchers v JOIN accounting_periods p ON p.id = v.period_id"
      " WHERE v.org_id = ? AND p.period_code = ? ORDER BY v.voucher_type, v.voucher_no",
      org, std::string(kPeriod));
  ASSERT_TRUE(numbers) << numbers.error().message;
  std::map<std::string, std::vector<std::int64_t>> by_word;
  for (const auto& r : *numbers) by_word[r.text(0)].push_back(r.integer(1));
  ASSERT_EQ(by_word.size(), 1u);
  const auto& taken = by_word.at("记");
  ASSERT_EQ(taken.size(), voucher_of.size());
  for (std::size_t i = 0; i < taken.size(); ++i) EXPECT_EQ(taken[i], static_cast<std::int64_t>(i + 1)) << "记 numbers in " << kPeriod;

  expect_store_consistent(service(), org);
}

}  // namespace
}  // namespace tovrel::testing
