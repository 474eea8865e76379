// Response time of the voucher list with a realistic volume: 100 000 vouchers of four entries each
// (400 000 entries) in the demo organisation, spread over nine years of monthly periods. The data
// is written straight into a fresh database in one transaction, then the real service is started
// on it and the list is asked for its first page and for filtered pages, several times each.
//
//   tovrel-voucher-list-bench [--vouchers N] [--runs N] [--keep]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "accounting/setup/books.h"
#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "auth/identity_repository.h"
#include "db/sqlite_db.h"
#include "tests/support/api_client.h"
#include "tests/support/service_process.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace tovrel;

struct Template {
  const char* word;
  const char* summary;
  const char* codes[4];
  bool debit[4];
};

// Four-line vouchers of the kinds a seller books most.
const Template kTemplates[] = {
    {"记", "亚马逊平台费用", {"660101", "660104", "660103", "112201"}, {true, true, true, false}},
    {"收", "亚马逊结算回款", {"101201", "660303", "660101", "112201"}, {true, true, true, false}},
    {"付", "支付供应商货款", {"2202", "22210101", "660303", "100201"}, {true, true, true, false}},
    {"转", "采购商品入库", {"1405", "22210101", "2202", "100202"}, {true, true, false, false}},
    {"付", "发放工资", {"221101", "222104", "100201", "660303"}, {true, false, false, true}},
};

std::uint64_t lcg(std::uint64_t& state) {
  state = state * 6364136223846793005ULL + 1442695040888963407ULL;
  return state >> 33;
}

double ms_since(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

Result<void> fill(db::Db& db, std::int64_t org, std::int64_t user, int count) {
  return db.transaction([&](db::Sql& tx) -> Result<void> {
    for (int year = 2017; year <= 2025; ++year)
      if (auto made = accounting::init_year_periods(tx, org, year, 1); !made) return made.error();
    auto periods = accounting::PeriodRepository(tx).list(org);
    if (!periods) return periods.error();
    std::vector<accounting::Period> months;
    for (const auto& p : *periods)
      if (p.start.year >= 2017 && p.start.year <= 2025) months.push_back(p);
    auto chart = accounting::SubjectRepository(tx).list(org);
    if (!chart) return chart.error();
    auto id_of = [&](std::string_view code) {
      for (const auto& s : *chart)
        if (s.code == code) return s.id;
      return std::int64_t{0};
    };

    std::uint64_t seed = 20240601;
    std::vector<int> next_number(months.size() * 4, 0);
    for (int i = 0; i < count; ++i) {
      const std::size_t m = static_cast<std::size_t>(i) * months.size() / count;  // in date order
      const auto& period = months[m];
      const Template& t = kTemplates[lcg(seed) % std::size(kTemplates)];
      const int word_index = static_cast<int>(std::string_view(t.word) == "记" ? 0 : std::string_view(t.word) == "收" ? 1
                                              : std::string_view(t.word) == "付" ? 2 : 3);
      const int number = ++next_number[m * 4 + word_index];
      const int day = 1 + static_cast<int>(lcg(seed) % static_cast<std::uint64_t>(period.end.day));
      const std::string date = Date{period.start.year, period.start.month, day}.to_string();
      // Older months are posted; the last months keep work in hand.
      const int status = m + 3 < months.size() ? 3 : static_cast<int>(lcg(seed) % 4);

      std::int64_t amounts[4];
      std::int64_t debit_sum = 0, credit_sum = 0;
      for (int k = 0; k < 3; ++k) {
        amounts[k] = 100 + static_cast<std::int64_t>(lcg(seed) % 5'000'000);
        (t.debit[k] ? debit_sum : credit_sum) += amounts[k];
      }
      // The last line balances the voucher.
      amounts[3] = t.debit[3] ? credit_sum - debit_sum : debit_sum - credit_sum;
      if (amounts[3] <= 0) {  // keep every line positive: move the excess onto the first line
        amounts[0] += 1 - amounts[3];
        amounts[3] = 1;
      }
      std::int64_t total = 0;
      for (int k = 0; k < 4; ++k)
        if (t.debit[k]) total += amounts[k];

      auto row = tx.query_one(
          "INSERT INTO vouchers (org_id, period_id, voucher_type, voucher_no, voucher_date, status, debit_total_cents,"
          " credit_total_cents, attachment_count, original_doc_no, remark, preparer_id, preparer_name, auditor_name,"
          " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, '', '', ?, '演示管理员', ?, ?, ?) RETURNING id",
          org, period.id, t.word, number, date, status, total, total, user,
          status >= 2 ? std::optional<std::string>("演示管理员") : std::nullopt, 1, 1);
      if (!row) return row.error();
      const std::int64_t voucher_id = (*row)->integer(0);
      for (int k = 0; k < 4; ++k) {
        auto made = tx.execute(
            "INSERT INTO voucher_entries (org_id, voucher_id, entry_no, summary, subject_id, debit_cents, credit_cents,"
            " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 1, 1)",
            org, voucher_id, k + 1, std::string(t.summary) + (k == 3 ? "" : " 明细" + std::to_string(k + 1)),
            id_of(t.codes[k]), t.debit[k] ? amounts[k] : 0, t.debit[k] ? 0 : amounts[k]);
        if (!made) return made.error();
      }
    }
    return {};
  });
}

struct Timing {
  double median = 0, min = 0, max = 0;
  std::int64_t total = 0;
  std::size_t rows = 0, bytes = 0;
  bool ok = true;
};

Timing measure(testing::ApiClient& client, const testing::Auth& auth, const std::string& path, int runs) {
  Timing t;
  std::vector<double> ms;
  client.get(path, auth);  // warm: the first request also opens the connection
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    auto r = client.get(path, auth);
    ms.push_back(ms_since(t0));
    if (r.status != 200) {
      std::cerr << path << " → " << r.status << " " << r.body << "\n";
      t.ok = false;
      return t;
    }
    t.total = r.json.value("total", std::int64_t{0});
    t.rows = r.json["rows"].size();
    t.bytes = r.body.size();
  }
  std::sort(ms.begin(), ms.end());
  t.median = ms[ms.size() / 2];
  t.min = ms.front();
  t.max = ms.back();
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  int vouchers = 100'000, runs = 15;
  bool keep = false;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if (flag == "--keep") {
      keep = true;
    } else if (i + 1 < argc && flag == "--vouchers") {
      vouchers = std::clamp(std::atoi(argv[++i]), 100, 1'000'000);
    } else if (i + 1 < argc && flag == "--runs") {
      runs = std::clamp(std::atoi(argv[++i]), 1, 1000);
    } else {
      std::cerr << "usage: tovrel-voucher-list-bench [--vouchers N] [--runs N] [--keep]\n";
      return 2;
    }
  }

  char pattern[] = "/tmp/tovrel-voucher-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::filesystem::path dir = pattern;
  struct Cleanup {
    std::filesystem::path dir;
    bool keep;
    ~Cleanup() {
      std::error_code ec;
      if (!keep) std::filesystem::remove_all(dir, ec);
    }
  } cleanup{dir, keep};

  testing::ServiceOptions options;
  options.quiet = true;
  options.data_dir = dir;
  std::string why;
  {
    // The first start makes the schema and the demo organisation, with its books and demo vouchers.
    auto first = testing::ServiceProcess::start(options, why);
    if (!first) {
      std::cerr << why << "\n";
      return 1;
    }
  }

  const auto fill_started = Clock::now();
  {
    auto db = db::open_sqlite(dir / "tovrel-finance.db", 1);
    if (!db) {
      std::cerr << db.error().message << "\n";
      return 1;
    }
    auto admin = auth::find_identity_by_login(**db, "演示公司", "admin");
    if (!admin || !*admin) {
      std::cerr << "demo organisation missing\n";
      return 1;
    }
    if (auto filled = fill(**db, (*admin)->org.id, (*admin)->user.id, vouchers); !filled) {
      std::cerr << "fill: " << filled.error().message << "\n";
      return 1;
    }
  }
  std::printf("filled %d vouchers (%d entries) in %.1f s\n", vouchers, vouchers * 4, ms_since(fill_started) / 1000);

  auto service = testing::ServiceProcess::start(options, why);
  if (!service) {
    std::cerr << why << "\n";
    return 1;
  }
  testing::ApiClient client(service->base_url());
  auto signed_in = client.sign_in("演示公司", "admin", testing::kDemoPassword);
  if (signed_in.status != 200) {
    std::cerr << "sign-in failed: " << signed_in.body << "\n";
    return 1;
  }
  const testing::Auth auth{signed_in.json["access_token"], signed_in.json["org_id"]};
  std::string expenses;
  for (const auto& s : client.get("finance/accounting/subjects/list", auth).json)
    if (s["subjectCode"] == "6601") expenses = s["subjectId"];

  const std::string list = "finance/accounting/vouchers/list?pageNum=1&pageSize=10";
  const std::pair<const char*, std::string> cases[] = {
      {"first page", list},
      {"filtered: 6 months + 6601", list + "&voucherDateStart=2024-01&voucherDateEnd=2024-06&subjectId=" + expenses},
      {"filtered: subject 6601", list + "&subjectId=" + expenses},
      {"filtered: status pending", list + "&voucherStatus=1"},
      {"filtered: summary text", list + "&summary=%E5%B7%A5%E8%B5%84"},  // 工资
      {"filtered: number 7", list + "&voucherNo=7"},
      {"page 5000", "finance/accounting/vouchers/list?pageNum=5000&pageSize=10"},
  };
  std::printf("voucher list, %d runs each (median / min / max):\n", runs);
  int failed = 0;
  for (const auto& [name, path] : cases) {
    const Timing t = measure(client, auth, path, runs);
    if (!t.ok) {
      ++failed;
      continue;
    }
    std::printf("  %-28s %8.2f ms  %8.2f ms  %8.2f ms   total %-7lld rows %-3zu %zu bytes\n", name, t.median, t.min,
                t.max, static_cast<long long>(t.total), t.rows, t.bytes);
  }
  if (keep) std::printf("data kept in %s\n", dir.c_str());
  return failed == 0 ? 0 : 1;
}
