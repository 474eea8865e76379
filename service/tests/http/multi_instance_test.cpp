// Two services over one PostgreSQL database, as a team runs them behind a proxy: what one instance
// does must hold on the other. Runs in the PostgreSQL pass of the tests (TOVREL_TEST_DATABASE_URL);
// one SQLite file is never shared by two services.
#include <atomic>
#include <future>
#include <set>
#include <thread>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

class TwoInstances : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!test_database_server()) return;
    // A failed assertion here would mark the tests skipped, which ctest counts as no failure: each
    // test fails on the kept reason instead.
    if (!auth::init_crypto()) {
      why_ = "libsodium failed to start";
      return;
    }
    char pattern[] = "/tmp/tovrel-two-instances-XXXXXX";
    root_ = new std::filesystem::path(mkdtemp(pattern));
    // One data folder for both: the same database and the same token secret, as on a shared volume.
    ServiceOptions options;
    options.data_dir = *root_ / "data";
    options.extra_args = {"--sign-in-failures", std::to_string(kFailuresAllowed)};
    first_ = ServiceProcess::start(options, why_).release();
    if (first_) second_ = ServiceProcess::start(options, why_).release();
  }
  static void TearDownTestSuite() {
    delete first_;
    delete second_;
    if (root_) std::filesystem::remove_all(*root_);
    delete root_;
    first_ = second_ = nullptr;
    root_ = nullptr;
  }
  void SetUp() override {
    if (!test_database_server()) GTEST_SKIP() << "needs TOVREL_TEST_DATABASE_URL (the PostgreSQL pass of scripts/test)";
    ASSERT_NE(first_, nullptr) << why_;
    ASSERT_NE(second_, nullptr) << why_;
  }

  static SignedIn admin_on(ServiceProcess& s) {
    Reply r = ApiClient(s.base_url()).sign_in(std::string(demo::kDemoCompany), "admin", kDemoPassword);
    EXPECT_EQ(r.status, 200) << r.body;
    return {r.json.value("access_token", ""), r.json.value("refresh_token", ""), r.json.value("id_token", ""),
            r.json.value("org_id", "")};
  }

  static constexpr int kFailuresAllowed = 3;
  static inline ServiceProcess* first_ = nullptr;
  static inline ServiceProcess* second_ = nullptr;
  static inline std::filesystem::path* root_ = nullptr;
  static inline std::string why_;
};

TEST_F(TwoInstances, ANotificationRaisedOnOneReachesTheOthersStream) {
  SignedIn admin = admin_on(*first_);
  std::promise<std::string> received;
  auto result = received.get_future();
  std::atomic<bool> opened{false};
  std::thread reader([&] {
    httplib::Client stream(second_->base_url());
    stream.set_read_timeout(10, 0);
    std::string text;
    bool delivered = false;
    stream.Get(("/api/v1/notifications/stream?access_token=" + admin.access_token).c_str(),
               httplib::Headers{{"Origin", "tovrel://app"}}, [&](const char* data, std::size_t length) {
                 text.append(data, length);
                 opened = true;
                 if (!delivered && text.find("跨实例") != std::string::npos) {
                   received.set_value(text);
                   delivered = true;
                 }
                 return !delivered;
               });
    if (!delivered) received.set_value(text);
  });
  for (int i = 0; i < 100 && !opened; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ApiClient on_first(first_->base_url());
  EXPECT_EQ(on_first.post("notifications", {{"title", "跨实例"}, {"category", "finance"}}, admin.auth()).status, 201);
  ASSERT_EQ(result.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  reader.join();
  EXPECT_NE(result.get().find("\"title\":\"跨实例\""), std::string::npos) << result.get();
}

TEST_F(TwoInstances, ARefreshTokenRotatedOnOneIsRefusedOnTheOther) {
  SignedIn admin = admin_on(*first_);
  Reply renewed = ApiClient(first_->base_url()).post("auth/refresh", {{"refreshToken", admin.refresh_token}});
  ASSERT_EQ(renewed.status, 200) << renewed.body;
  ApiClient on_second(second_->base_url());
  EXPECT_EQ(on_second.post("auth/refresh", {{"refreshToken", admin.refresh_token}}).status, 401);
  EXPECT_EQ(on_second.post("auth/refresh", {{"refreshToken", renewed.json["refresh_token"]}}).status, 200);
}

// The per-user limit counts failures wherever they happened: two on one instance and one on the
// other lock the user out on both.
TEST_F(TwoInstances, FailedSignInsOnOneCountOnTheOther) {
  const std::string company(demo::kSecondCompany);
  ApiClient on_first(first_->base_url()), on_second(second_->base_url());
  for (int i = 0; i < kFailuresAllowed; ++i)
    EXPECT_EQ((i % 2 ? on_second : on_first).sign_in(company, "viewer", "wrong-Password-1").status, 401);
  EXPECT_EQ(on_first.sign_in(company, "viewer", kDemoPassword, "").status, 429);
  EXPECT_EQ(on_second.sign_in(company, "viewer", kDemoPassword, "").status, 429);
}

// Eight clients, four on each instance, each asking for the next number and saving with it, again
// when the number was taken meanwhile: every voucher is saved once, under a number of its own.
TEST_F(TwoInstances, VoucherNumbersStayUniqueWhenBothNumberAtOnce) {
  SignedIn admin = admin_on(*first_);
  ApiClient setup(first_->base_url());
  ASSERT_EQ(setup.get("finance/accounting/periods/initByYear?year=2033", admin.auth()).status, 200);
  std::map<std::string, std::string> subject;
  for (const auto& s : setup.get("finance/accounting/subjects/list", admin.auth()).json)
    subject[s["subjectCode"]] = s["subjectId"];

  constexpr int kClients = 8, kEach = 5;
  std::mutex mutex;
  std::vector<std::string> numbers;
  std::vector<std::string> faults;
  std::vector<std::thread> clients;
  for (int k = 0; k < kClients; ++k) {
    clients.emplace_back([&, k] {
      ApiClient c((k % 2 ? second_ : first_)->base_url());
      for (int saved = 0, tries = 0; saved < kEach && tries < 200; ++tries) {
        Reply next = c.post("finance/accounting/vouchers/nextVoucherNo", {{"voucherType", "记"}, {"voucherDate", "2033-03-01"}},
                            admin.auth());
        if (next.status != 200) {
          std::lock_guard lock(mutex);
          faults.push_back("next number: " + next.body);
          return;
        }
        const std::string number = next.json["voucherNo"];
        json body = {{"voucherId", nullptr},
                     {"voucherType", "记"},
                     {"voucherNo", number},
                     {"voucherDate", "2033-03-01"},
                     {"voucherStatus", 1},
                     {"entries", json::array({{{"summary", "收款"}, {"subjectId", subject.at("1001")}, {"debitAmount", "1.00"}},
                                              {{"summary", "收款"}, {"subjectId", subject.at("6001")}, {"creditAmount", "1.00"}}})}};
        Reply r = c.post("finance/accounting/vouchers", body, admin.auth());
        std::lock_guard lock(mutex);
        if (r.status == 200 || r.status == 201) {
          numbers.push_back(number);
          ++saved;
        } else if (r.status != 409 || r.message().find("已被使用") == std::string::npos) {
          faults.push_back(std::to_string(r.status) + " " + r.body);
          return;
        }
      }
    });
  }
  for (auto& t : clients) t.join();
  EXPECT_TRUE(faults.empty()) << faults.front();
  EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kClients * kEach));
  EXPECT_EQ(std::set<std::string>(numbers.begin(), numbers.end()).size(), numbers.size());

  Reply list = setup.get("finance/accounting/vouchers/list?pageNum=1&pageSize=100&voucherDateStart=2033-03&voucherDateEnd=2033-03",
                         admin.auth());
  ASSERT_EQ(list.status, 200) << list.body;
  EXPECT_EQ(list.json.value("total", json(0)).get<int>(), kClients * kEach);
}

}  // namespace
}  // namespace tovrel::testing
