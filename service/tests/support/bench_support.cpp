/*
 * Shared machinery for the service's benches. DemoFolder::create makes a temporary folder and runs
 * the service once on it so it holds the schema and demo organisations. A bench then either opens
 * that folder's database through open_books to fill it, or starts the service on it with
 * start_signed_in and times calls with measure. The store follows the environment: PostgreSQL when
 * a test database server is set, otherwise the folder's SQLite file, unencrypted only when
 * TOVREL_BENCH_UNENCRYPTED is also set.
 */
#include "tests/support/bench_support.h"

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <vector>

#include "auth/identity_repository.h"
#include "db/postgres_db.h"
#include "db/sqlite_db.h"

namespace tovrel::testing::bench {

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

namespace {
// scripts/bench sets it for a second pass on a plain SQLite file, to show what encryption costs.
bool unencrypted() { return !test_database_server() && std::getenv("TOVREL_BENCH_UNENCRYPTED") != nullptr; }
}  // namespace

std::string store_name() {
  return test_database_server() ? "PostgreSQL" : unencrypted() ? "SQLite, unencrypted" : "SQLite, encrypted";
}

std::uint64_t next_random(std::uint64_t& state) {
  // One linear congruential step, wrapping modulo 2^64. Only the top 31 bits are returned, because
  // the low bits of such a sequence repeat with short periods.
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state >> 33;
}

std::optional<Options> parse_options(int argc, char** argv, std::string_view program, std::string_view count_flag,
                                     Options defaults, int min_count, int max_count) {
  Options options = defaults;
  const std::string count = "--" + std::string(count_flag);
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--keep") {
      options.keep = true;
    } else if (i + 1 < argc && flag == count) {
      options.count = std::clamp(std::atoi(argv[++i]), min_count, max_count);
    } else if (i + 1 < argc && flag == "--runs") {
      options.runs = std::clamp(std::atoi(argv[++i]), 1, 1000);
    } else {
      std::cerr << "usage: " << program << " [" << count << " N] [--runs N] [--keep]\n";
      return std::nullopt;
    }
  }
  return options;
}

std::unique_ptr<DemoFolder> DemoFolder::create(std::string_view name, bool keep, std::string& why) {
  std::string pattern = "/tmp/" + std::string(name) + "-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    why = "cannot make a folder in /tmp";
    return nullptr;
  }
  // Uses new rather than make_unique because the constructor is private.
  std::unique_ptr<DemoFolder> folder(new DemoFolder(pattern, keep));
  // The first start makes the schema and the demo organisations with their books and demo data.
  if (!ServiceProcess::start(folder->options(), why)) return nullptr;
  return folder;
}

DemoFolder::~DemoFolder() {
  // The error_code form keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  if (keep_) std::cout << "data kept in " << dir_.string() << "\n";
  else std::filesystem::remove_all(dir_, ec);
}

ServiceOptions DemoFolder::options() const {
  ServiceOptions options;
  options.quiet = true;
  options.data_dir = dir_;
  if (unencrypted()) options.extra_args.push_back("--unencrypted-db");
  return options;
}

Result<DemoBooks> DemoFolder::open_books(std::string_view company) const {
  std::string why;
  // With PostgreSQL the folder maps to its own database; failing to find it is an error, never a
  // fall-back to SQLite.
  auto url = test_database_server() ? test_database_for(dir_, why) : std::nullopt;
  if (test_database_server() && !url) return make_error("db", why);
  auto db = url ? db::open_postgres(*url, 1) : open_service_sqlite(dir_);
  if (!db) return db.error();
  auto admin = auth::find_identity_by_login(**db, std::string(company), "admin");
  if (!admin) return admin.error();
  // A lookup that succeeds but finds no admin is reported apart from a lookup error.
  if (!*admin) return make_error("not_found", "demo company " + std::string(company) + " missing");
  return DemoBooks{std::move(*db), (*admin)->org.id, (*admin)->user.id};
}

Result<void> settle_after_fill(db::Db& db) {
  if (db.dialect() != db::Dialect::postgres) return {};
  return db.execute_script("ANALYZE");
}

std::optional<SignedInService> DemoFolder::start_signed_in(std::string_view company, std::string& why) const {
  SignedInService running;
  running.service = ServiceProcess::start(options(), why);
  if (!running.service) return std::nullopt;
  running.client = std::make_unique<ApiClient>(running.service->base_url());
  auto signed_in = running.client->sign_in(std::string(company), "admin", kDemoPassword);
  if (signed_in.status != 200) {
    why = "sign-in failed: " + signed_in.body;
    return std::nullopt;
  }
  // The org_id of the sign-in goes into enterprise_id, which headers_for sends as X-Enterprise-Id.
  running.auth = Auth{signed_in.json["access_token"], signed_in.json["org_id"]};
  return running;
}

Timing measure(int runs, const std::function<Reply()>& call) {
  Timing t;
  std::vector<double> ms;
  // The warm-up call is untimed and its reply ignored, even when it fails.
  call();
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    t.last = call();
    ms.push_back(ms_since(t0));
    // On a failing answer, median, min and max stay 0, and only last and ok tell what happened.
    if (t.last.status != 200) {
      std::cerr << "→ " << t.last.status << " " << t.last.body.substr(0, 300) << "\n";
      t.ok = false;
      return t;
    }
  }
  std::sort(ms.begin(), ms.end());
  // Upper median: with 4 runs it is index 2, the third fastest.
  t.median = ms[ms.size() / 2];
  t.min = ms.front();
  t.max = ms.back();
  return t;
}

std::array<std::int64_t, 4> balanced_amounts(const VoucherTemplate& t, std::uint64_t& seed) {
  std::array<std::int64_t, 4> amounts{};
  std::int64_t debit_sum = 0, credit_sum = 0;
  for (int k = 0; k < 3; ++k) {
    // Each drawn line is 100 to 5,000,099 cents.
    amounts[k] = 100 + static_cast<std::int64_t>(next_random(seed) % 5'000'000);
    (t.debit[k] ? debit_sum : credit_sum) += amounts[k];
  }
  // Example: sides true, true, true, false and draws 100, 200, 300 give a debit_sum of 600 and a
  // credit_sum of 0, so the credit last line is 600.
  amounts[3] = t.debit[3] ? credit_sum - debit_sum : debit_sum - credit_sum;
  if (amounts[3] <= 0) {
    // The last line's own side already outweighs the other: it keeps one cent and the other side
    // takes the excess on its first line, so the voucher still balances.
    int other = 0;
    while (t.debit[other] == t.debit[3]) ++other;
    amounts[other] += 1 - amounts[3];
    amounts[3] = 1;
  }
  return amounts;
}

// Compares against UTF-8 literals, so word must be UTF-8; 转 and any other word share slot 3.
int word_slot(std::string_view word) { return word == "记" ? 0 : word == "收" ? 1 : word == "付" ? 2 : 3; }

}  // namespace tovrel::testing::bench
