#pragma once
// What every bench of the service does around its own question: its options, a throw-away data
// folder holding the demo organisations, that folder's database opened for filling straight in,
// the real service started on it with a signed-in admin, and the median / min / max of repeated
// calls. Benches print their figures and never fail on time.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "db/db.h"
#include "tests/support/api_client.h"
#include "tests/support/service_process.h"

namespace tovrel::testing::bench {

// The store the bench runs on: PostgreSQL when TOVREL_TEST_DATABASE_URL names a server (each
// folder gets its own database there), else the folder's SQLite file.
std::string store_name();

using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point t0);

// The same pseudo-random sequence from the same seed: every run fills the same data.
std::uint64_t next_random(std::uint64_t& state);

struct Options {
  int count = 0;  // what the bench fills: vouchers, postings …
  int runs = 0;   // timed calls per case
  bool keep = false;
};
// "--<count_flag> N" (clamped to [min_count, max_count]), "--runs N", "--keep"; anything else
// prints the usage and gives nullopt.
std::optional<Options> parse_options(int argc, char** argv, std::string_view program, std::string_view count_flag,
                                     Options defaults, int min_count, int max_count);

// The owner of a database filled straight in, with the ids the fill writes under.
struct DemoBooks {
  std::unique_ptr<db::Db> db;
  std::int64_t org_id = 0;
  std::int64_t user_id = 0;
};

// After a bulk fill: PostgreSQL's planner statistics brought up to date, as its autovacuum would
// soon do on a running server; SQLite is left as the service leaves it.
Result<void> settle_after_fill(db::Db& db);

// The real service on the folder with the company's admin signed in.
struct SignedInService {
  std::unique_ptr<ServiceProcess> service;
  std::unique_ptr<ApiClient> client;
  Auth auth;
};

// A fresh data folder in which a first start of the service has made the schema and the demo
// organisations; removed at the end unless kept.
class DemoFolder {
 public:
  static std::unique_ptr<DemoFolder> create(std::string_view name, bool keep, std::string& why);
  ~DemoFolder();
  DemoFolder(const DemoFolder&) = delete;
  DemoFolder& operator=(const DemoFolder&) = delete;

  const std::filesystem::path& dir() const { return dir_; }
  // The folder's database on one connection, and the ids of the company's admin.
  Result<DemoBooks> open_books(std::string_view company) const;
  // Starts the service on what was filled; nullopt with why when it does not start or sign in.
  std::optional<SignedInService> start_signed_in(std::string_view company, std::string& why) const;

 private:
  DemoFolder(std::filesystem::path dir, bool keep) : dir_(std::move(dir)), keep_(keep) {}
  ServiceOptions options() const;

  std::filesystem::path dir_;
  bool keep_;
};

struct Timing {
  double median = 0, min = 0, max = 0;
  bool ok = true;
  Reply last;  // the last answer, for what the bench prints beside the times
};
// One call to warm up (it also opens the connection), then runs timed calls; stops at the first
// answer that is not 200 and says so on standard error.
Timing measure(int runs, const std::function<Reply()>& call);

// Four-line vouchers of the kinds a seller books most, by subject code; `debit` says the side of
// each line.
struct VoucherTemplate {
  const char* word;
  const char* summary;
  const char* codes[4];
  bool debit[4];
};
inline constexpr VoucherTemplate kSellerVouchers[] = {
    {"记", "亚马逊平台费用", {"660101", "660104", "660103", "112201"}, {true, true, true, false}},
    {"收", "亚马逊结算回款", {"101201", "660303", "660101", "112201"}, {true, true, true, false}},
    {"付", "支付供应商货款", {"2202", "22210101", "660303", "100201"}, {true, true, true, false}},
    {"转", "采购商品入库", {"1405", "22210101", "2202", "100202"}, {true, true, false, false}},
    {"付", "发放工资", {"221101", "222104", "100201", "660303"}, {true, false, false, true}},
};

// Cents of a template's four lines drawn from seed: three at random, the last one balancing them,
// every line positive.
std::array<std::int64_t, 4> balanced_amounts(const VoucherTemplate& t, std::uint64_t& seed);
// Where a voucher word's numbers are counted: 记 0, 收 1, 付 2, anything else 3.
int word_slot(std::string_view word);

}  // namespace tovrel::testing::bench
