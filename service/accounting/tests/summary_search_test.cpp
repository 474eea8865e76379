// The "summary contains" search on a real SQLite file with every migration: the trigram index and
// the plain scan find exactly the same entries, and the index follows inserts, edits and deletes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <set>

#include "accounting/setup/books.h"
#include "accounting/setup/period_repository.h"
#include "accounting/vouchers/entry_repository.h"
#include "accounting/vouchers/summary_search.h"
#include "tests/unit/temp_db.h"

namespace tovrel::accounting {
namespace {

using testing::TempDb;

// Each test gets a fresh database with every migration and two organisations, each with the 2031
// periods. Rows are written with plain SQL, so the indexed search can only follow them through
// what the migrated schema maintains on its own.
class SummarySearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.open());
    // Migrating from version 1 applies the whole chain, including whatever builds the summary
    // index.
    auto applied = db::migrate(t.db(), db::all_migrations(), 1);
    ASSERT_TRUE(applied) << applied.error().message;
    org = insert_org("甲公司");
    other_org = insert_org("乙公司");
  }

  std::int64_t insert_org(const std::string& name) {
    auto row = t.db().query_one("INSERT INTO organizations (company_name, created_at) VALUES (?, 1) RETURNING id", name);
    EXPECT_TRUE(row && *row);
    const std::int64_t id = (*row)->integer(0);
    // This creates the 2031 periods starting with January, so the 203101 period that
    // insert_voucher looks up exists for both organisations.
    EXPECT_TRUE(init_year_periods(t.db(), id, 2031, 1));
    return id;
  }

  std::int64_t insert_voucher(std::int64_t org_id) {
    auto period = PeriodRepository(t.db()).find_by_code(org_id, "203101");
    EXPECT_TRUE(period && *period);
    // The shared counter gives each voucher a new number, even across organisations.
    auto row = t.db().query_one(
        "INSERT INTO vouchers (org_id, period_id, voucher_type, voucher_no, voucher_date, status, created_at, updated_at)"
        " VALUES (?, ?, '记', ?, '2031-01-05', 0, 1, 1) RETURNING id",
        org_id, (*period)->id, ++numbers);
    EXPECT_TRUE(row && *row);
    return (*row)->integer(0);
  }

  // An entry in a voucher of its own unless one is named.
  std::int64_t add_entry(std::int64_t org_id, const std::string& summary, std::int64_t voucher_id = 0) {
    // A voucher id of 0 means none was named. Giving each entry its own voucher makes entry hits
    // and voucher hits map one to one, except where a test shares a voucher on purpose.
    if (!voucher_id) voucher_id = insert_voucher(org_id);
    auto row = t.db().query_one(
        "INSERT INTO voucher_entries (org_id, voucher_id, entry_no, summary, created_at, updated_at)"
        " VALUES (?, ?, 1, ?, 1, 1) RETURNING id",
        org_id, voucher_id, summary);
    EXPECT_TRUE(row && *row);
    return (*row)->integer(0);
  }
  std::int64_t voucher_of(std::int64_t entry_id) {
    auto row = t.db().query_one("SELECT voucher_id FROM voucher_entries WHERE id = ?", entry_id);
    // 0 is returned when the entry is not found.
    return row && *row ? (*row)->integer(0) : 0;
  }

  // A failing query is reported and yields an empty set, so the comparison that follows fails as
  // well instead of crashing.
  std::set<std::int64_t> ids_of(const std::string& sql, std::vector<db::Value> params) {
    auto rows = t.db().query_values(sql, std::move(params));
    EXPECT_TRUE(rows) << (rows ? "" : rows.error().message);
    std::set<std::int64_t> ids;
    if (rows)
      for (const auto& r : *rows) ids.insert(r.integer(0));
    return ids;
  }
  std::set<std::int64_t> entries_found(std::int64_t org_id, const std::string& part, SummarySearch search) {
    auto cond = entry_summary_contains(t.db().dialect(), "e", part, search);
    std::vector<db::Value> params{org_id};
    for (auto& p : cond.params) params.push_back(p);
    // The org id is bound first because its placeholder comes before the condition's SQL; the
    // condition's own parameters follow in order.
    return ids_of("SELECT e.id FROM voucher_entries e WHERE e.org_id = ? AND " + cond.sql, params);
  }
  std::set<std::int64_t> vouchers_found(std::int64_t org_id, const std::string& part, SummarySearch search) {
    // The voucher condition also receives the org id directly, apart from the outer org filter
    // bound below.
    auto cond = voucher_summary_contains(t.db().dialect(), "v", org_id, part, search);
    std::vector<db::Value> params{org_id};
    for (auto& p : cond.params) params.push_back(p);
    return ids_of("SELECT v.id FROM vouchers v WHERE v.org_id = ? AND " + cond.sql, params);
  }

  TempDb t;
  std::int64_t org = 0, other_org = 0;
  int numbers = 0;
};

// The trigram index depends on FTS5; this option query returns 1 only when it was compiled in.
TEST_F(SummarySearchTest, TheSqliteBuildHasFts5) {
  auto row = t.db().query_one("SELECT sqlite_compileoption_used('ENABLE_FTS5')");
  ASSERT_TRUE(row && *row);
  EXPECT_EQ((*row)->integer(0), 1);
}

TEST_F(SummarySearchTest, IndexAndScanFindTheSameVouchersAndEntries) {
  std::map<std::string, std::int64_t> ids;
  // The texts include an empty summary, LIKE wildcards, quotes, mixed ASCII case and non-ASCII
  // letters, so each needle below checks one of these cases.
  for (const char* s : {"发放工资 明细1", "发放十二月工资", "亚马逊平台费用", "Amazon fee 50% off", "AMAZON FEE refund",
                        "say \"hello\" world", "a_b under_score", "工资", "", "Ärger über Gebühren"})
    ids[s] = add_entry(org, s);
  // Two lines of one voucher are two texts: a needle never matches across them.
  const std::int64_t split = add_entry(org, "发放");
  // This line shares the voucher of the entry "发放", so "发放工资" spans two lines and must not match
  // that voucher.
  ids["工资明细"] = add_entry(org, "工资明细", voucher_of(split));
  ids["发放"] = split;
  // The same text in another organisation is never found.
  add_entry(other_org, "发放工资 明细1");

  struct Case {
    std::string needle;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"工资", {"发放工资 明细1", "发放十二月工资", "工资", "工资明细"}},  // two characters: the scan alone
      {"发放工资", {"发放工资 明细1"}},
      {"放工资", {"发放工资 明细1"}},
      {"月工资", {"发放十二月工资"}},
      {"平台费", {"亚马逊平台费用"}},
      {"amazon fee", {"Amazon fee 50% off", "AMAZON FEE refund"}},  // ASCII letters match either case
      {"Amazon FEE", {"Amazon fee 50% off", "AMAZON FEE refund"}},
      {"50%", {"Amazon fee 50% off"}},                             // the wildcard is a character
      {"a_b", {"a_b under_score"}},
      {"\"hello\"", {"say \"hello\" world"}},                      // quotes are no query syntax
      {"hello\" OR \"x", {}},
      {"ärger", {}},                                                // LIKE folds ASCII only; so does the search
      {"Ärger", {"Ärger über Gebühren"}},
      {"放\n工", {}},                                                // a line break is scanned for
      {"不存在的摘要", {}},
  };
  // Each needle is checked in both modes and at both the entry and the voucher level; expected
  // vouchers come from the entries, so "工资明细" also expects the voucher holding "发放".
  for (const auto& c : cases) {
    std::set<std::int64_t> want_entries, want_vouchers;
    for (const auto& s : c.want) {
      want_entries.insert(ids.at(s));
      want_vouchers.insert(voucher_of(ids.at(s)));
    }
    for (auto search : {SummarySearch::indexed, SummarySearch::scan}) {
      const char* how = search == SummarySearch::indexed ? " (index)" : " (scan)";
      EXPECT_EQ(entries_found(org, c.needle, search), want_entries) << c.needle << how;
      EXPECT_EQ(vouchers_found(org, c.needle, search), want_vouchers) << c.needle << how;
    }
  }
}

TEST_F(SummarySearchTest, TheIndexFollowsEditsAndDeletes) {
  const std::int64_t id = add_entry(org, "支付供应商货款");
  const std::int64_t voucher = voucher_of(id);
  const std::int64_t other_line = add_entry(org, "应付账款", voucher);
  const std::set<std::int64_t> just_it{voucher};
  ASSERT_EQ(vouchers_found(org, "供应商", SummarySearch::indexed), just_it);
  ASSERT_TRUE(t.db().execute("UPDATE voucher_entries SET summary = ? WHERE id = ?", "采购商品入库", id));
  EXPECT_TRUE(vouchers_found(org, "供应商", SummarySearch::indexed).empty());
  EXPECT_EQ(vouchers_found(org, "商品入库", SummarySearch::indexed), just_it);
  // Editing one line leaves the voucher found through its other line.
  EXPECT_EQ(vouchers_found(org, "应付账", SummarySearch::indexed), just_it) << "the voucher's other line is still found";
  // A change of another column leaves the summary found.
  ASSERT_TRUE(t.db().execute("UPDATE voucher_entries SET debit_cents = 100 WHERE id = ?", id));
  EXPECT_EQ(vouchers_found(org, "商品入库", SummarySearch::indexed), just_it);
  // A line moved to another voucher takes its text along.
  const std::int64_t second = insert_voucher(org);
  // Moving the line must move its text to the new voucher in the index, while the old voucher
  // stays found through 应付账款.
  ASSERT_TRUE(t.db().execute("UPDATE voucher_entries SET voucher_id = ? WHERE id = ?", second, id));
  EXPECT_EQ(vouchers_found(org, "商品入库", SummarySearch::indexed), std::set<std::int64_t>{second});
  EXPECT_EQ(vouchers_found(org, "应付账", SummarySearch::indexed), just_it);
  ASSERT_TRUE(t.db().execute("DELETE FROM voucher_entries WHERE id = ?", id));
  EXPECT_TRUE(vouchers_found(org, "商品入库", SummarySearch::indexed).empty());
  // The voucher is no longer found only after both of its lines are gone.
  ASSERT_TRUE(t.db().execute("DELETE FROM voucher_entries WHERE id = ?", other_line));
  EXPECT_TRUE(vouchers_found(org, "应付账", SummarySearch::indexed).empty());
}

// Entry times are shown on the local clock; a created-time filter for a day means that local day.
TEST_F(SummarySearchTest, TheCreatedTimeFilterTakesTheLocalDay) {
  // TZ is saved so the process clock can be restored for the tests that follow.
  const char* was = std::getenv("TZ");
  const std::string saved = was ? was : "";
  ::setenv("TZ", "CST-8", 1);  // UTC+8, without a time-zone database
  ::tzset();
  constexpr std::int64_t kHour = 3'600'000;
  // In UTC+8, local midnight of 5 January 2031 is 16:00 UTC on the 4th, eight hours before
  // utc_ms_of's UTC midnight.
  const std::int64_t local_midnight = utc_ms_of(Date{2031, 1, 5}) - 8 * kHour;
  // The entries are placed at 00:30 local on the 5th, 23:30 local on the 4th and 00:00 local on
  // the 6th, so only the first lies in the local day.
  const std::int64_t early = add_entry(org, "凌晨录入"), late = add_entry(org, "前一晚录入"), next = add_entry(org, "次日录入");
  for (auto [id, at] : {std::pair{early, local_midnight + kHour / 2}, std::pair{late, local_midnight - kHour / 2},
                        std::pair{next, local_midnight + 24 * kHour}})
    ASSERT_TRUE(t.db().execute("UPDATE voucher_entries SET created_at = ? WHERE id = ?", at, id));

  EntryListFilter filter;
  filter.created_on = Date{2031, 1, 5};
  auto found = EntryRepository(t.db()).page(org, filter, db::Paging{1, 10});
  // TZ is restored before any ASSERT can return early, so a failure cannot leave the changed zone
  // for later tests.
  if (was) ::setenv("TZ", saved.c_str(), 1); else ::unsetenv("TZ");
  ::tzset();
  ASSERT_TRUE(found) << found.error().message;
  ASSERT_EQ(found->size(), 1u);
  EXPECT_EQ(found->front().id, early);
}

}  // namespace
}  // namespace tovrel::accounting
