// Response time of the voucher list with a realistic volume: 100 000 vouchers of four entries each
// (400 000 entries) in the demo organisation, spread over nine years of monthly periods. The data
// is written straight into a fresh database in one transaction, then the real service is started
// on it and the list is asked for its first page and for filtered pages, several times each.
//
//   tovrel-voucher-list-bench [--vouchers N] [--runs N] [--keep]
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "accounting/setup/books.h"
#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "tests/support/bench_support.h"

namespace {

using namespace tovrel;
using namespace tovrel::testing::bench;

// Writes nine years of periods and count vouchers with four entries each, by direct SQL in one
// transaction. A failure anywhere leaves no voucher rows behind.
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
    // Linear search of the chart for each entry line; a code not in the chart yields id 0.
    auto id_of = [&](std::string_view code) {
      for (const auto& s : *chart)
        if (s.code == code) return s.id;
      return std::int64_t{0};
    };

    // A fixed seed gives the same templates, days, statuses and amounts on every run at one count.
    std::uint64_t seed = 20240601;
    std::vector<int> next_number(months.size() * 4, 0);
    for (int i = 0; i < count; ++i) {
      // If the nine years give 108 months, 100 000 vouchers put 0–925 in the first month and about
      // 926 in each. The size_t product keeps i*months from overflowing int.
      const std::size_t m = static_cast<std::size_t>(i) * months.size() / count;  // in date order
      const auto& period = months[m];
      const VoucherTemplate& t = kSellerVouchers[next_random(seed) % std::size(kSellerVouchers)];
      const int number = ++next_number[m * 4 + word_slot(t.word)];
      const int day = 1 + static_cast<int>(next_random(seed) % static_cast<std::uint64_t>(period.end.day));
      const std::string date = Date{period.start.year, period.start.month, day}.to_string();
      // Older months are posted; the last months keep work in hand.
      const int status = m + 3 < months.size() ? 3 : static_cast<int>(next_random(seed) % 4);

      const auto amounts = balanced_amounts(t, seed);
      // Both header totals are the sum of the debit amounts, which counts on balanced_amounts
      // making debits equal credits.
      std::int64_t total = 0;
      for (int k = 0; k < 4; ++k)
        if (t.debit[k]) total += amounts[k];

      // Only the last three months draw a status from 0–3; every earlier month gets 3.
      // auditor_name is set only for status 2 or above and left NULL otherwise. Creation and
      // update times are the constant 1.
      auto row = tx.query_one(
          "INSERT INTO vouchers (org_id, period_id, voucher_type, voucher_no, voucher_date, status, debit_total_cents,"
          " credit_total_cents, attachment_count, original_doc_no, remark, preparer_id, preparer_name, auditor_name,"
          " created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, 0, '', '', ?, '演示管理员', ?, ?, ?) RETURNING id",
          org, period.id, t.word, number, date, status, total, total, user,
          status >= 2 ? std::optional<std::string>("演示管理员") : std::nullopt, 1, 1);
      if (!row) return row.error();
      const std::int64_t voucher_id = (*row)->integer(0);
      // Entries 1–3 get the summary plus a numbered suffix and the fourth carries it bare, so
      // summary filters match text on every line.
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

}  // namespace

int main(int argc, char** argv) {
  const auto options = parse_options(argc, argv, "tovrel-voucher-list-bench", "vouchers", {100'000, 15}, 100, 1'000'000);
  if (!options) return 2;
  const int vouchers = options->count;
  std::string why;
  auto folder = DemoFolder::create("tovrel-voucher-bench", options->keep, why);
  if (!folder) {
    std::cerr << why << "\n";
    return 1;
  }

  const auto fill_started = Clock::now();
  {
    auto books = folder->open_books("演示公司");
    if (!books) {
      std::cerr << books.error().message << "\n";
      return 1;
    }
    if (auto filled = fill(*books->db, books->org_id, books->user_id, vouchers); !filled) {
      std::cerr << "fill: " << filled.error().message << "\n";
      return 1;
    }
    if (auto settled = settle_after_fill(*books->db); !settled) {
      std::cerr << settled.error().message << "\n";
      return 1;
    }
  }
  std::printf("filled %d vouchers (%d entries) in %.1f s\n", vouchers, vouchers * 4, ms_since(fill_started) / 1000);

  auto running = folder->start_signed_in("演示公司", why);
  if (!running) {
    std::cerr << why << "\n";
    return 1;
  }
  testing::ApiClient& client = *running->client;
  const testing::Auth& auth = running->auth;
  // The id of subject 6601 as the service lists it. If the chart has no such code, the subject
  // filters send an empty subjectId.
  std::string expenses;
  for (const auto& s : client.get("finance/accounting/subjects/list", auth).json)
    if (s["subjectCode"] == "6601") expenses = s["subjectId"];

  const std::string list = "finance/accounting/vouchers/list?pageNum=1&pageSize=10";
  // All cases use ten rows a page. Page 5000 starts at offset 49 990.
  const std::pair<const char*, std::string> cases[] = {
      {"first page", list},
      {"filtered: 6 months + 6601", list + "&voucherDateStart=2024-01&voucherDateEnd=2024-06&subjectId=" + expenses},
      {"filtered: subject 6601", list + "&subjectId=" + expenses},
      {"filtered: status pending", list + "&voucherStatus=1"},
      // Two characters are below the trigram index and are found by the scan; three or more go
      // through the index (one voucher in five holds either text).
      {"filtered: summary 2 chars", list + "&summary=%E5%B7%A5%E8%B5%84"},             // 工资
      {"filtered: summary 4 chars", list + "&summary=%E5%8F%91%E6%94%BE%E5%B7%A5%E8%B5%84"},  // 发放工资
      {"filtered: summary 3 chars", list + "&summary=%E5%B9%B3%E5%8F%B0%E8%B4%B9"},      // 平台费
      {"filtered: number 7", list + "&voucherNo=7"},
      {"page 5000", "finance/accounting/vouchers/list?pageNum=5000&pageSize=10"},
  };
  std::printf("voucher list on %s, %d runs each (median / min / max):\n", store_name().c_str(), options->runs);
  int failed = 0;
  for (const auto& [name, path] : cases) {
    // A failed case is counted and not printed; the remaining cases still run.
    const Timing t = measure(options->runs, [&] { return client.get(path, auth); });
    if (!t.ok) {
      ++failed;
      continue;
    }
    // Total, returned row count and body size come from the last of the timed responses.
    std::printf("  %-28s %8.2f ms  %8.2f ms  %8.2f ms   total %-7lld rows %-3zu %zu bytes\n", name, t.median, t.min,
                t.max, static_cast<long long>(t.last.json.value("total", std::int64_t{0})), t.last.json["rows"].size(),
                t.last.body.size());
  }
  return failed == 0 ? 0 : 1;
}
