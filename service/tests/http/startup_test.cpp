// Start-up as a team runs it: replicas started together on one fresh PostgreSQL database, a build
// older than the database it is pointed at, and an administrator publishing a release that the
// desktop's upgrade check then offers.
#include <cstdio>
#include <future>
#include <map>
#include <set>

#include "date.h"
#include "db/postgres_db.h"
#include "money.h"
#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

std::pair<int, std::string> run_binary(const std::string& args) {
  std::string output;
  FILE* pipe = ::popen((std::string(service_binary()) + " " + args + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

SignedIn admin_on(const ServiceProcess& s) {
  Reply r = ApiClient(s.base_url()).sign_in(std::string(demo::kDemoCompany), "admin", kDemoPassword);
  EXPECT_EQ(r.status, 200) << r.body;
  return {r.json.value("access_token", ""), r.json.value("refresh_token", ""), r.json.value("id_token", ""),
          r.json.value("org_id", "")};
}

// The store of a running test service, opened beside it.
Result<std::unique_ptr<db::Db>> open_store_of(const ServiceProcess& s) {
  if (!test_database_server()) return open_service_sqlite(s.data_dir());
  std::string why;
  auto url = test_database_for(s.data_dir(), why);
  if (!url) return make_error("db", why);
  return db::open_postgres(*url, 1);
}

// A database that no single test service owns, dropped at the end.
struct SharedDatabase {
  std::filesystem::path root;
  std::string url;
  ~SharedDatabase() {
    if (!url.empty())
      if (auto server = db::open_postgres(*test_database_server(), 1))
        (void)(*server)->execute_script("DROP DATABASE IF EXISTS " + url.substr(url.rfind('/') + 1) + " WITH (FORCE)");
    if (!root.empty()) std::filesystem::remove_all(root);
  }
};

TEST(StartingTogether, TwoInstancesOnAFreshDatabaseBothServeOneDemoCompany) {
  if (!test_database_server()) GTEST_SKIP() << "needs TOVREL_TEST_DATABASE_URL (the PostgreSQL pass of scripts/test)";
  ASSERT_TRUE(auth::init_crypto());
  char pattern[] = "/tmp/tovrel-start-together-XXXXXX";
  SharedDatabase shared{mkdtemp(pattern), ""};
  std::string why;
  auto url = test_database_for(shared.root, why);
  ASSERT_TRUE(url) << why;
  shared.url = *url;

  // Each in a data folder of its own, both on the one database; released together.
  ServiceOptions options;
  options.sqlite = true;
  options.extra_args = {"--database", *url};
  std::promise<void> go;
  std::shared_future<void> ready = go.get_future().share();
  auto start = [&] {
    ready.wait();
    std::string failed;
    auto service = ServiceProcess::start(options, failed);
    return std::make_pair(std::move(service), failed);
  };
  auto first = std::async(std::launch::async, start);
  auto second = std::async(std::launch::async, start);
  go.set_value();
  std::vector<std::pair<std::unique_ptr<ServiceProcess>, std::string>> started;
  started.push_back(first.get());
  started.push_back(second.get());

  int seeded = 0;
  std::set<std::string> orgs;
  for (const auto& [service, failed] : started) {
    ASSERT_NE(service, nullptr) << failed;
    if (service->stdout_text().find("Demo accounts created") != std::string::npos) ++seeded;
    orgs.insert(admin_on(*service).org_id);
  }
  EXPECT_EQ(seeded, 1) << "the demo company is made by one instance only";
  EXPECT_EQ(orgs.size(), 1u) << "both instances serve the same company";
  const std::string waited = started[0].first->log_text() + started[1].first->log_text();
  EXPECT_NE(waited.find("another instance is starting on this database"), std::string::npos)
      << "one instance waited for the other's start-up work";
}

TEST(StartingOnANewerDatabase, AnOlderBuildRefusesNamingBothVersions) {
  ASSERT_TRUE(auth::init_crypto());
  std::string why;
  auto current = ServiceProcess::start({}, why);
  ASSERT_NE(current, nullptr) << why;
  auto store = open_store_of(*current);
  ASSERT_TRUE(store) << store.error().message;
  auto newest = (*store)->query_one("SELECT MAX(number) FROM schema_migrations");
  ASSERT_TRUE(newest && *newest);
  const std::int64_t ours = (*newest)->integer(0);
  ASSERT_TRUE((*store)->execute("INSERT INTO schema_migrations (number, name, applied_at) VALUES (?, ?, ?)",
                                ours + 7, "from a newer build", 0));

  ServiceOptions again;
  again.data_dir = current->data_dir();
  auto older = ServiceProcess::start(again, why);
  EXPECT_EQ(older, nullptr) << "a build behind the database's schema must not serve it";
  EXPECT_NE(why.find("schema is at version " + std::to_string(ours + 7)), std::string::npos) << why;
  EXPECT_NE(why.find("this build's schema version " + std::to_string(ours)), std::string::npos) << why;
  EXPECT_NE(why.find(std::string("tovrel-finance-service ") + TOVREL_SERVICE_VERSION), std::string::npos) << why;
}

TEST(PublishingARelease, TheUpgradeCheckOffersWhatTheAdministratorPublished) {
  ASSERT_TRUE(auth::init_crypto());
  std::string why;
  auto service = ServiceProcess::start({}, why);
  ASSERT_NE(service, nullptr) << why;
  std::string target = "--data-dir " + service->data_dir().string() + " --db-key-file " +
                       (service->data_dir() / "database-key").string();
  if (test_database_server()) {
    auto url = test_database_for(service->data_dir(), why);
    ASSERT_TRUE(url) << why;
    target += " --database " + *url;
  }
  ApiClient client(service->base_url());
  const SignedIn admin = admin_on(*service);
  auto finance_on = [&](const std::string& channel) {
    Reply r = client.get("platform/release-train/current?channel=" + channel, admin.auth());
    EXPECT_EQ(r.status, 200) << channel << ": " << r.body;
    for (const auto& c : r.json.value("components", json::array()))
      if (c.value("component", "") == "finance" && c.value("componentType", "") != "service") return c;
    return json();
  };
  // A fresh install offers only what runs, so no prompt shows.
  EXPECT_EQ(finance_on("stable").value("version", ""), TOVREL_SERVICE_VERSION);

  auto [status, output] =
      run_binary("publish-release " + target + " --version 9.1.0 --min-version 9.0.0 --enforcement forced");
  ASSERT_EQ(status, 0) << output;
  json offered = finance_on("stable");
  EXPECT_EQ(offered.value("version", ""), "9.1.0") << offered.dump();
  EXPECT_EQ(offered.value("minVersion", ""), "9.0.0") << offered.dump();
  EXPECT_EQ(offered.value("enforcement", ""), "forced") << offered.dump();

  // A later release replaces the offer, a minimum left out is cleared, and other channels are apart.
  std::tie(status, output) = run_binary("publish-release " + target + " --version 9.2.0");
  ASSERT_EQ(status, 0) << output;
  offered = finance_on("stable");
  EXPECT_EQ(offered.value("version", ""), "9.2.0") << offered.dump();
  EXPECT_FALSE(offered.contains("minVersion")) << offered.dump();
  EXPECT_EQ(offered.value("enforcement", ""), "recommended") << offered.dump();
  EXPECT_EQ(client.get("platform/release-train/current?channel=beta", admin.auth()).status, 404);
  std::tie(status, output) = run_binary("publish-release " + target + " --version 10.0.0-beta.2 --channel beta");
  ASSERT_EQ(status, 0) << output;
  EXPECT_EQ(finance_on("beta").value("version", ""), "10.0.0-beta.2");
  EXPECT_EQ(finance_on("stable").value("version", ""), "9.2.0");
}

TEST(PublishingARelease, RefusesAFolderWithoutADatabase) {
  if (test_database_server()) GTEST_SKIP() << "the folder's SQLite file is what is missing";
  char pattern[] = "/tmp/tovrel-publish-empty-XXXXXX";
  const std::filesystem::path empty = mkdtemp(pattern);
  auto [status, output] = run_binary("publish-release --data-dir " + empty.string() + " --version 9.1.0");
  EXPECT_EQ(status, 1) << output;
  EXPECT_NE(output.find("no database at"), std::string::npos) << output;
  EXPECT_FALSE(std::filesystem::exists(empty / "tovrel-finance.db")) << "no empty database made in passing";
  std::filesystem::remove_all(empty);
}

TEST(DemoFirstLook, TheBellHoldsAColleaguesWorkThatTheRecordsBearOut) {
  ASSERT_TRUE(auth::init_crypto());
  std::string why;
  auto service = ServiceProcess::start({}, why);
  ASSERT_NE(service, nullptr) << why;
  ApiClient client(service->base_url());
  const SignedIn admin = admin_on(*service);
  Reply listed = client.get("notifications?limit=50", admin.auth());
  ASSERT_EQ(listed.status, 200) << listed.body;
  json waiting, posted;
  for (const auto& n : listed.json.value("data", json::array())) {
    if (n.value("type", "") == "finance.payment_request") waiting = n;
    if (n.value("type", "") == "finance.voucher_posted") posted = n;
  }
  ASSERT_TRUE(waiting.is_object()) << listed.body;
  ASSERT_TRUE(posted.is_object()) << listed.body;
  EXPECT_GE(listed.json.value("unread", 0), 3) << "welcome, the request and the posting are all unread";

  auto store = open_store_of(*service);
  ASSERT_TRUE(store) << store.error().message;
  // The request named is really waiting, and was made by someone other than the reader.
  const std::string number = waiting["data"].value("requestNo", "");
  auto request = (*store)->query_one(
      "SELECT r.audit_status, u.username FROM payment_requests r JOIN users u ON u.id = r.created_by"
      " WHERE r.org_id = ? AND r.request_no = ?",
      std::stoll(admin.org_id), number);
  ASSERT_TRUE(request && *request) << number;
  EXPECT_EQ((*request)->integer(0), 0) << number;
  EXPECT_NE((*request)->text(1), "admin");
  // Every voucher the posting names is posted, by the colleague the notice names.
  auto vouchers = (*store)->query(
      "SELECT voucher_type, voucher_no, status, poster_name FROM vouchers WHERE org_id = ? AND poster_id <> preparer_id",
      std::stoll(admin.org_id));
  ASSERT_TRUE(vouchers) << vouchers.error().message;
  ASSERT_EQ(static_cast<std::int64_t>(vouchers->size()), posted["data"].value("count", 0)) << posted.dump();
  for (const auto& v : *vouchers) {
    char label[32];
    std::snprintf(label, sizeof label, "%s-%03lld", v.text(0).c_str(), static_cast<long long>(v.integer(1)));
    EXPECT_NE(posted.value("body", "").find(label), std::string::npos) << label << " in " << posted.dump();
    EXPECT_EQ(v.integer(2), 3) << label;
    EXPECT_NE(posted.value("body", "").find(v.text(3)), std::string::npos) << posted.dump();
  }
  // Nobody knows the colleague's password, the demo one included.
  EXPECT_EQ(client.sign_in(std::string(demo::kDemoCompany), "cashier", kDemoPassword).status, 401);
}

// What a newcomer first sees of the demo's money is true of the demo company: its settlements are
// paid out but for the newest of each store and marketplace, so nothing is overdue and the days of
// sales outstanding are about a payout cycle; its sales start on a month's first day, so no month
// compares a few days with a whole one; and every currency its stores sell in has its rates.
TEST(DemoFirstLook, TheMoneyFiguresAlarmOnlyOverWhatIsTrue) {
  ASSERT_TRUE(auth::init_crypto());
  std::string why;
  auto service = ServiceProcess::start({}, why);
  ASSERT_NE(service, nullptr) << why;
  ApiClient client(service->base_url());
  const SignedIn admin = admin_on(*service);

  Reply aging = client.post("finance/erp/receivable-report/summary", json::object(), admin.auth());
  ASSERT_EQ(aging.status, 200) << aging.body;
  EXPECT_GT(aging.json.value("unpaidCount", 0), 0) << "the newest settlements are still due: " << aging.body;
  EXPECT_NE(aging.json["aging"]["0-30"], "0.00") << aging.body;
  for (const char* older : {"31-60", "61-90", "90+"}) EXPECT_EQ(aging.json["aging"][older], "0.00") << older << ": " << aging.body;

  const Date today = today_local();
  Reply board = client.post("finance/erp/dashboard/overview",
                            {{"fromDate", add_days(today, -29).to_string()}, {"toDate", today.to_string()}, {"granularity", "month"}},
                            admin.auth());
  ASSERT_EQ(board.status, 200) << board.body;
  for (const auto& a : board.json["alerts"]) EXPECT_NE(a.value("kind", ""), "receivableOverdue") << a.dump();
  const double dso = board.json["cashFlow"].value("dso", 0.0);
  EXPECT_GT(dso, 0.0);
  EXPECT_LT(dso, 30.0) << "settlements are paid out a fortnight apart";

  auto store = open_store_of(*service);
  ASSERT_TRUE(store) << store.error().message;
  const std::int64_t org = std::stoll(admin.org_id);
  auto first = (*store)->query_one("SELECT MIN(posted_at) FROM amazon_settlement_lines WHERE org_id = ?", org);
  ASSERT_TRUE(first && *first && !(*first)->is_null(0));
  EXPECT_EQ(utc_date_of((*first)->integer(0)).day, 1) << utc_date_of((*first)->integer(0)).to_string();
  auto unrated = (*store)->query(
      "SELECT DISTINCT m.currency_code FROM shop_marketplaces m WHERE m.org_id = ? AND m.currency_code <> 'CNY' AND NOT EXISTS"
      " (SELECT 1 FROM exchange_rates r WHERE r.org_id = m.org_id AND r.currency_code = m.currency_code AND r.rate_day = ?)",
      org, today.to_string());
  ASSERT_TRUE(unrated) << unrated.error().message;
  for (const auto& r : *unrated) ADD_FAILURE() << r.text(0) << " is offered without a rate for today";
}

// The demo's books are made from its own documents, so at the end of every month the books close
// (and of last month, whose documents are all posted) each fund account's journal agrees with its
// subject, with nothing left out of the books; no account's journal is ever below zero; and a month's
// revenue is its settlements'. Revenue and the settlement figures are defined apart: the income
// statement's 营业收入 is sales less refunds (主营业务收入; the fees are expenses), so "equals" here
// is: revenue of a month = the monthly profit's sales less refunds on the deposit-day basis in yuan,
// the basis on which a settlement's voucher books it (its deposit day, at that day's rate).
TEST(DemoFirstLook, TheBooksTellTheStoryOfTheSettlementsAndTheFunds) {
  ASSERT_TRUE(auth::init_crypto());
  std::string why;
  auto service = ServiceProcess::start({}, why);
  ASSERT_NE(service, nullptr) << why;
  ApiClient client(service->base_url());
  const SignedIn admin = admin_on(*service);
  auto store = open_store_of(*service);
  ASSERT_TRUE(store) << store.error().message;
  const std::int64_t org = std::stoll(admin.org_id);

  auto months = (*store)->query(
      "SELECT p.period_code, p.status FROM accounting_periods p WHERE p.org_id = ? AND (p.status = 3 OR p.end_date < ?)"
      " AND EXISTS (SELECT 1 FROM vouchers v WHERE v.org_id = p.org_id AND v.period_id = p.id) ORDER BY p.period_code",
      org, first_day_of_month(today_local().year, today_local().month).to_string());
  ASSERT_TRUE(months) << months.error().message;
  ASSERT_GE(months->size(), 3u) << "two closed months and last month";
  for (const auto& m : *months) {
    const std::string code = m.text(0), month = code.substr(0, 4) + "-" + code.substr(4);
    Reply check = client.get("finance/erp/fund-books/check?month=" + month, admin.auth());
    ASSERT_EQ(check.status, 200) << check.body;
    EXPECT_EQ(check.json.value("disagreeing", -1), 0) << month << ": " << check.body;
    EXPECT_EQ(check.json.value("unbooked", -1), 0) << month << ": " << check.body;
    EXPECT_GE(check.json["accounts"].size(), 6u) << check.body;
    for (const auto& a : check.json["accounts"]) EXPECT_TRUE(a.value("agrees", false)) << month << ": " << a.dump();

    Reply income = client.post("finance/accounting/report/generate",
                               {{"templateCode", "INCOME_STATEMENT"}, {"period", code}, {"amountUnit", "1"}}, admin.auth());
    ASSERT_EQ(income.status, 200) << income.body;
    std::int64_t revenue = -1;
    for (const auto& item : income.json["items"])
      if (item.value("itemCode", "") == "OPERATING_REVENUE") revenue = item.value("amountCents", std::int64_t{-1});
    Reply figures = client.post("finance/erp/settlement/getSummaryMonth",
                                {{"currency", "CNY"}, {"datetype", "acc"}, {"fromDate", month}, {"endDate", month}}, admin.auth());
    ASSERT_EQ(figures.status, 200) << figures.body;
    const std::string key = month.substr(2);
    auto cents = [&](const char* row) {
      auto parsed = Money::parse(figures.json["maps"][row].value(key, "x"));
      EXPECT_TRUE(parsed) << row << " of " << key << ": " << figures.body;
      return parsed ? parsed->cents : 0;
    };
    EXPECT_GT(revenue, 0) << month;
    EXPECT_EQ(revenue, cents("in_principal") - cents("out_refund")) << month;
  }

  // Day by day, every fund account holds money or none, never less.
  auto days = (*store)->query(
      "SELECT a.account_name, d.day, d.in_cents - d.out_cents FROM fund_journal_days d JOIN fund_accounts a"
      " ON a.org_id = d.org_id AND a.id = d.account_id WHERE d.org_id = ? AND a.status = 1 ORDER BY a.id, d.day",
      org);
  ASSERT_TRUE(days) << days.error().message;
  ASSERT_FALSE(days->empty());
  std::map<std::string, std::int64_t> running;
  for (const auto& d : *days) EXPECT_GE(running[d.text(0)] += d.integer(2), 0) << d.text(0) << " on " << d.text(1);
  // The invented revenue of earlier demos is gone: every 主营业务收入 line comes from a settlement.
  auto invented = (*store)->query_one(
      "SELECT COUNT(*) FROM voucher_entries e JOIN vouchers v ON v.org_id = e.org_id AND v.id = e.voucher_id"
      " JOIN accounting_subjects s ON s.org_id = e.org_id AND s.id = e.subject_id WHERE e.org_id = ? AND s.subject_code = '6001'"
      " AND NOT EXISTS (SELECT 1 FROM amazon_settlements x WHERE x.org_id = v.org_id AND x.voucher_id = v.id)",
      org);
  ASSERT_TRUE(invented && *invented);
  EXPECT_EQ((*invented)->integer(0), 0);
}

}  // namespace
}  // namespace tovrel::testing
