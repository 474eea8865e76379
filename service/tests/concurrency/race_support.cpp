/*
 * Helpers for the concurrency suite that release many clients at once against the running service
 * and then check the service's store directly. run_together gives each thread its own client,
 * which first makes a warm-up call, and releases them all together through one mutex and condition
 * variable. open_store opens the store beside the service, PostgreSQL when a test database is
 * found and SQLite otherwise. expect_store_consistent runs invariant queries in which any returned
 * row is a failure. Take fund_offsets before a race and pass them to expect_store_consistent after
 * it.
 */
#include "tests/concurrency/race_support.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "db/postgres_db.h"

namespace tovrel::testing {

void run_together(const std::string& base_url, int clients, const std::function<void(ApiClient& c, int client)>& body) {
  std::mutex mutex;
  std::condition_variable changed;
  int ready = 0;
  bool go = false;
  std::vector<std::thread> threads;
  for (int i = 0; i < clients; ++i)
    threads.emplace_back([&, i] {
      ApiClient c(base_url);
      // The warm-up call opens the connection before the barrier, so the race that follows is
      // between requests, not connects.
      c.get("health");
      {
        std::unique_lock lock(mutex);
        ++ready;
        // The main thread and the clients wait on the same condition variable, so notify_all is
        // needed: notify_one could wake another waiting client instead of the main thread.
        changed.notify_all();
        changed.wait(lock, [&] { return go; });
      }
      body(c, i);
    });
  {
    std::unique_lock lock(mutex);
    // go is set under the lock, so a client checking its predicate cannot miss it; the notify
    // below is sent after the lock is released.
    changed.wait(lock, [&] { return ready == clients; });
    go = true;
  }
  changed.notify_all();
  // The threads capture the mutex, flags and body by reference, so all must be joined before these
  // locals go out of scope; a joinable thread's destructor would also terminate the process.
  for (auto& t : threads) t.join();
}

std::unique_ptr<db::Db> open_store(const ServiceProcess& service) {
  std::string why;
  // If a server is configured but test_database_for returns nothing, this falls back to SQLite,
  // and why explains the fallback if opening fails.
  auto url = test_database_server() ? test_database_for(service.data_dir(), why) : std::nullopt;
  auto db = url ? db::open_postgres(*url, 1) : open_service_sqlite(service.data_dir());
  // EXPECT rather than ASSERT lets this return nullptr, so each caller decides how to stop.
  EXPECT_TRUE(db) << (db ? "" : db.error().message) << why;
  return db ? std::move(*db) : nullptr;
}

namespace {

// Each row the query returns is one breach, described by its columns.
void expect_no_rows(db::Db& store, const std::string& what, const std::string& sql, std::int64_t org_id) {
  // Each query has exactly one placeholder, which is bound to org_id.
  auto rows = store.query(sql, org_id);
  ASSERT_TRUE(rows) << what << ": " << rows.error().message;
  for (const auto& row : *rows) {
    std::string values;
    for (std::size_t i = 0; i < row.size(); ++i)
      values += (i ? ", " : "") + (row.is_null(i) ? std::string("NULL") : row.text(i));
    ADD_FAILURE() << what << ": " << values;
  }
}

FundOffsets fund_offsets_in(db::Db& store, std::int64_t org_id) {
  FundOffsets out;
  // Offset = kept balance minus net live postings. For example, a balance of 500 with 300 in and
  // 100 out gives 300. The LEFT JOIN keeps accounts with no postings, whose offset is then their
  // whole balance.
  auto rows = store.query(
      "SELECT a.id, a.balance_cents - COALESCE(SUM(CASE WHEN p.direction = 'in' THEN p.amount_cents ELSE -p.amount_cents END), 0)"
      " FROM fund_accounts a LEFT JOIN fund_postings p ON p.account_id = a.id AND p.org_id = a.org_id"
      " AND p.cancelled_at IS NULL WHERE a.org_id = ? GROUP BY a.id, a.balance_cents",
      org_id);
  EXPECT_TRUE(rows) << (rows ? "" : rows.error().message);
  if (rows)
    for (const auto& r : *rows) out[r.integer(0)] = r.integer(1);
  return out;
}

}  // namespace

FundOffsets fund_offsets(const ServiceProcess& service, std::int64_t org_id) {
  auto store = open_store(service);
  // With no store the map is empty, so every later offset is expected to be 0.
  return store ? fund_offsets_in(*store, org_id) : FundOffsets{};
}

void expect_store_consistent(const ServiceProcess& service, std::int64_t org_id, const FundOffsets& fund_offsets_before) {
  auto store = open_store(service);
  ASSERT_NE(store, nullptr);
  expect_no_rows(*store, "voucher (id, debit kept, credit kept, debit of lines, credit of lines) does not balance",
                 "SELECT v.id, v.debit_total_cents, v.credit_total_cents, COALESCE(SUM(e.debit_cents), 0),"
                 " COALESCE(SUM(e.credit_cents), 0) FROM vouchers v LEFT JOIN voucher_entries e ON e.voucher_id = v.id"
                 " WHERE v.org_id = ? AND v.status IN (1, 2, 3) GROUP BY v.id, v.debit_total_cents, v.credit_total_cents"
                 " HAVING v.debit_total_cents <> v.credit_total_cents OR v.debit_total_cents <> COALESCE(SUM(e.debit_cents), 0)"
                 " OR v.credit_total_cents <> COALESCE(SUM(e.credit_cents), 0)",
                 org_id);
  expect_no_rows(*store, "closed period (code, unposted vouchers) holds unposted vouchers",
                 "SELECT p.period_code, COUNT(*) FROM accounting_periods p JOIN vouchers v ON v.period_id = p.id"
                 " WHERE p.org_id = ? AND p.status = 3 AND v.status IN (0, 1, 2) GROUP BY p.period_code",
                 org_id);
  // This subquery is spliced into two checks. Only one parameter is bound, to its placeholder, so
  // the outer org filter is written in as literal text instead.
  const std::string posted_lines =
      "SELECT e.subject_id, v.period_id, SUM(e.debit_cents) AS debit, SUM(e.credit_cents) AS credit"
      " FROM voucher_entries e JOIN vouchers v ON v.id = e.voucher_id AND v.org_id = e.org_id"
      " WHERE v.org_id = ? AND v.status = 3 AND e.subject_id IS NOT NULL GROUP BY e.subject_id, v.period_id";
  // Checked both ways: kept totals with no matching lines compare against 0 through COALESCE, and
  // the next check finds lines that have no kept total.
  expect_no_rows(*store, "books engine total (subject, period, kept debit, kept credit, lines' debit, lines' credit) is off",
                 "SELECT t.subject_id, t.period_id, t.debit_cents, t.credit_cents, l.debit, l.credit"
                 " FROM ledger_period_totals t LEFT JOIN (" + posted_lines + ") l"
                 " ON l.subject_id = t.subject_id AND l.period_id = t.period_id WHERE t.org_id = " + std::to_string(org_id) +
                 " AND (t.debit_cents <> COALESCE(l.debit, 0) OR t.credit_cents <> COALESCE(l.credit, 0))",
                 org_id);
  expect_no_rows(*store, "posted lines (subject, period, debit, credit) have no books engine total",
                 "SELECT l.subject_id, l.period_id, l.debit, l.credit FROM (" + posted_lines + ") l"
                 " WHERE NOT EXISTS (SELECT 1 FROM ledger_period_totals t WHERE t.org_id = " + std::to_string(org_id) +
                 " AND t.subject_id = l.subject_id AND t.period_id = l.period_id)",
                 org_id);
  auto offsets = fund_offsets_in(*store, org_id);
  for (const auto& [account, offset] : offsets) {
    const auto was = fund_offsets_before.find(account);
    // An account missing from the earlier map, such as one created during the race, must have an
    // offset of 0.
    EXPECT_EQ(offset, was == fund_offsets_before.end() ? 0 : was->second)
        << "fund account " << account << ": its kept balance moved apart from its live postings";
  }
  expect_no_rows(*store, "fund day (account, day, kept in, kept out, postings in, postings out) is off",
                 "SELECT d.account_id, d.day, d.in_cents, d.out_cents, COALESCE(SUM(CASE WHEN p.direction = 'in'"
                 " THEN p.amount_cents ELSE 0 END), 0), COALESCE(SUM(CASE WHEN p.direction = 'out' THEN p.amount_cents"
                 " ELSE 0 END), 0) FROM fund_journal_days d LEFT JOIN fund_postings p ON p.org_id = d.org_id"
                 " AND p.account_id = d.account_id AND p.day = d.day AND p.cancelled_at IS NULL WHERE d.org_id = ?"
                 " GROUP BY d.account_id, d.day, d.in_cents, d.out_cents"
                 " HAVING d.in_cents <> COALESCE(SUM(CASE WHEN p.direction = 'in' THEN p.amount_cents ELSE 0 END), 0)"
                 " OR d.out_cents <> COALESCE(SUM(CASE WHEN p.direction = 'out' THEN p.amount_cents ELSE 0 END), 0)",
                 org_id);
}

bool answered_as_race(const Reply& r) {
  if (r.status != 409) return false;
  const std::string message = r.message();
  // Any of these fragments means the database's own error wording reached the client.
  for (const char* raw : {"duplicate key", "violates", "constraint", "deadlock", "UNIQUE", "could not serialize"})
    if (message.find(raw) != std::string::npos) return false;
  // A bare 409 with an empty message does not count, because the refusal must name its reason.
  return !message.empty();
}

}  // namespace tovrel::testing
