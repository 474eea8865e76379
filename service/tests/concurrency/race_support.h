#pragma once
// Shared steps of the concurrency suite: clients released at the same moment against the real
// service, and the invariants the books and balances must keep whatever the clients did.
//
// Adding a race (one test file per area, listed in tovrel_concurrency_tests in service/CMakeLists.txt):
//   1. Derive a fixture from ServiceSuite<DefaultService>, so the file gets a service of its own.
//   2. Set up what the clients meet, then run_together(service().base_url(), kClients,
//      [&](ApiClient& c, int client) { … }): each client calls through its own c and keeps its
//      answers in a slot of its own; assert on them after run_together returns.
//   3. Keep it bounded: kClients clients and a few rounds, so the whole suite stays well under two
//      minutes on two cores.
//   4. End with expect_store_consistent(service(), org_id) (with fund_offsets taken before the race
//      when it moves fund balances) and check what the race was about,
//      e.g. that no answer was a 500 and that a refusal names the reason (answered_as_race).
// scripts/test runs the suite on a throw-away PostgreSQL cluster; plain ctest runs it on SQLite,
// whose single writer must give the same answers.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "db/db.h"
#include "tests/support/api_client.h"
#include "tests/support/service_process.h"

namespace tovrel::testing {

inline constexpr int kClients = 16;

// body(c, 0) … body(c, clients - 1), each on its own thread with its own client c, all let go
// together once every thread is ready; returns when all have finished. Each c has already made one
// call (its connection is open and kept), so the race is between the calls, not between connects:
// sixteen connects at once can overflow the HTTP library's listen backlog of five and be dropped.
void run_together(const std::string& base_url, int clients, const std::function<void(ApiClient& c, int client)>& body);

// The service's own store, opened beside it (SQLite file or its PostgreSQL database).
std::unique_ptr<db::Db> open_store(const ServiceProcess& service);

// What no interleaving of clients may break, checked in the store itself:
// - every voucher handed in (pending, reviewed, posted) balances, and its kept totals are its lines;
// - no closed period holds a voucher that is not posted;
// - the books engine's totals per subject and period are the posted lines' sums;
// - every fund account's kept balance is its live postings (less what fund_offsets found before
//   the race), and so are its kept day sums.
using FundOffsets = std::map<std::int64_t, std::int64_t>;  // account id -> cents
void expect_store_consistent(const ServiceProcess& service, std::int64_t org_id, const FundOffsets& fund_offsets_before = {});

// Each fund account's kept balance less its live postings. Seeded accounts may start with a balance
// no posting explains; take this before a race on fund accounts, so only what the race moved counts.
FundOffsets fund_offsets(const ServiceProcess& service, std::int64_t org_id);

// A lost race must be told as a 409 naming why, never as a 404 for something that exists, a 500,
// or the database's own words.
bool answered_as_race(const Reply& r);

}  // namespace tovrel::testing
