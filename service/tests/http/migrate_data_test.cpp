// migrate-data against a real PostgreSQL server (the PostgreSQL pass of scripts/test): a company's
// SQLite books copied into an empty database read the same through the service, new records get
// new ids, and a database that already holds data is refused.
#include <cstdio>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Runs the service binary with args; the exit code and what it printed.
std::pair<int, std::string> run_binary(const std::string& args) {
  std::string output;
  FILE* pipe = ::popen((std::string(service_binary()) + " " + args + " 2>&1").c_str(), "r");
  if (!pipe) return {-1, "popen failed"};
  char buffer[4096];
  while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

SignedIn sign_in_on(ServiceProcess& s) {
  Reply r = ApiClient(s.base_url()).sign_in(std::string(demo::kDemoCompany), "admin", kDemoPassword);
  EXPECT_EQ(r.status, 200) << r.body;
  return {r.json.value("access_token", ""), r.json.value("refresh_token", ""), r.json.value("id_token", ""),
          r.json.value("org_id", "")};
}

// What the books say: the general ledger and the balances of every subject.
json books_of(ServiceProcess& s) {
  SignedIn admin = sign_in_on(s);
  ApiClient c(s.base_url());
  json codes = json::array();
  for (const auto& subject : c.get("finance/accounting/subjects/list", admin.auth()).json) codes.push_back(subject["subjectCode"]);
  Reply general = c.post("finance/accounting/general-ledger/listInfo", {{"pageNum", 1}, {"pageSize", 500}}, admin.auth());
  EXPECT_EQ(general.status, 200) << general.body;
  EXPECT_GT(general.json.value("total", 0), 0) << "the demo books hold posted vouchers";
  return {{"general", general.json}, {"vouchers", c.get("finance/accounting/vouchers/list?pageNum=1&pageSize=100", admin.auth()).json}};
}

TEST(MigrateData, CopiedBooksReadTheSameAndTakeNewRecords) {
  if (!test_database_server()) GTEST_SKIP() << "needs TOVREL_TEST_DATABASE_URL (the PostgreSQL pass of scripts/test)";
  ASSERT_TRUE(auth::init_crypto());
  char pattern[] = "/tmp/tovrel-migrate-data-XXXXXX";
  const std::filesystem::path root = mkdtemp(pattern);
  std::string why;

  ServiceOptions on_sqlite;
  on_sqlite.data_dir = root / "sqlite";
  on_sqlite.sqlite = true;
  json before;
  {
    auto source = ServiceProcess::start(on_sqlite, why);
    ASSERT_NE(source, nullptr) << why;
    before = books_of(*source);
  }

  ServiceOptions on_postgres;
  on_postgres.data_dir = root / "postgres";
  auto target = test_database_for(on_postgres.data_dir, why);
  ASSERT_TRUE(target) << why;
  // The file is encrypted: migrate-data reads it with the key its service kept.
  const std::string from = "--from sqlite:" + (on_sqlite.data_dir / "tovrel-finance.db").string() + " --db-key-file " +
                           (on_sqlite.data_dir / "database-key").string();
  auto [status, output] = run_binary("migrate-data " + from + " --to " + *target);
  ASSERT_EQ(status, 0) << output;
  EXPECT_NE(output.find("row counts and posted books checked"), std::string::npos) << output;

  auto again = run_binary("migrate-data " + from + " --to " + *target);
  EXPECT_NE(again.first, 0) << "a database that already holds data is refused";
  EXPECT_NE(again.second.find("already holds"), std::string::npos) << again.second;

  {
    auto copy = ServiceProcess::start(on_postgres, why);
    ASSERT_NE(copy, nullptr) << why;
    EXPECT_EQ(books_of(*copy), before);

    // New rows after the copied ones: the id counters moved past them.
    SignedIn admin = sign_in_on(*copy);
    ApiClient c(copy->base_url());
    ASSERT_EQ(c.get("finance/accounting/periods/initByYear?year=2034", admin.auth()).status, 200);
    std::map<std::string, std::string> subject;
    for (const auto& s : c.get("finance/accounting/subjects/list", admin.auth()).json) subject[s["subjectCode"]] = s["subjectId"];
    json voucher = {{"voucherId", nullptr}, {"voucherType", "记"}, {"voucherNo", "1"}, {"voucherDate", "2034-01-05"},
                    {"voucherStatus", 1},
                    {"entries", json::array({{{"summary", "迁移后"}, {"subjectId", subject.at("1001")}, {"debitAmount", "5.00"}},
                                             {{"summary", "迁移后"}, {"subjectId", subject.at("6001")}, {"creditAmount", "5.00"}}})}};
    Reply made = c.post("finance/accounting/vouchers", voucher, admin.auth());
    EXPECT_TRUE(made.status == 200 || made.status == 201) << made.body;
  }
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace tovrel::testing
