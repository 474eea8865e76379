// The service killed with SIGKILL at random moments while several clients write vouchers, review
// and post them and review and pay payment requests; after every restart nothing that was answered
// 2xx is missing, the store is sound, every voucher balances and the books engine's totals are the
// posted entries' sums.
//
// TOVREL_CRASH_KILLS (default 20) and TOVREL_CRASH_SEED set the run; the seed is printed with every
// failure. The seed fixes each client's choices and each kill's delay; which request a kill lands
// in still depends on timing, so a repeat is close to the failing run rather than identical.
// On PostgreSQL (TOVREL_TEST_DATABASE_URL) the same checks run, except the file's integrity check:
// there the server, which is not killed, keeps its own storage sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "auth/crypto.h"
#include "db/postgres_db.h"
#include "db/sqlite_db.h"
#include "demo/demo_seed.h"
#include "tests/support/api_client.h"
#include "tests/support/migration_import.h"
#include "tests/support/service_process.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Every voucher of the run is dated in this month, which no demo voucher uses, so the month's
// posted totals are exactly those of the vouchers the clients posted.
constexpr const char* kPeriod = "203103";
const std::vector<std::string> kSubjectCodes = {"1001", "100201", "6001", "660202"};
constexpr int kClients = 4;
constexpr std::int64_t kOpeningCents = 90'000'000'00;

std::int64_t env_number(const char* name, std::int64_t fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  return std::strtoll(text, nullptr, 10);
}

std::string amount_text(std::int64_t cents) {
  char text[32];
  std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(cents / 100), static_cast<long long>(cents % 100));
  return text;
}

std::int64_t cents_of(const std::string& amount) {
  const auto dot = amount.find('.');
  std::int64_t cents = std::stoll(amount.substr(0, dot)) * 100;
  if (dot != std::string::npos) {
    std::string fraction = amount.substr(dot + 1);
    fraction.resize(2, '0');
    cents += std::stoll(fraction);
  }
  return cents;
}

struct Line {
  std::string code;
  std::int64_t debit = 0, credit = 0;
  bool operator==(const Line&) const = default;
  friend void PrintTo(const Line& l, std::ostream* out) { *out << l.code << " " << l.debit << "/" << l.credit; }
};

// What a client knows of a record: the status last confirmed (or read back after a restart), and
// whether a call that would move it got no answer, so either status may be what was stored.
struct Tracked {
  std::string id;
  int status = 0;
  bool in_doubt = false;
};

struct TrackedVoucher : Tracked {
  int number = 0;
  std::vector<Line> lines;
  bool lines_checked = false;
};

struct TrackedRequest : Tracked {
  std::int64_t cents = 0;
  bool paid_checked = false;
};

struct UnansweredCreate {
  int number = 0;
  std::vector<Line> lines;
};

struct ClientState {
  int next_number = 0;
  std::vector<TrackedVoucher> vouchers;
  std::vector<UnansweredCreate> unanswered_creates;
  std::vector<TrackedRequest> requests;
  std::vector<std::string> unexpected;  // answers that are neither 2xx nor the service being gone
  int confirmed = 0, unanswered = 0;
};

// Imported requests not yet taken by a client; each is reviewed and paid by the client that took it.
struct RequestPool {
  std::vector<TrackedRequest> all;
  std::atomic<std::size_t> next{0};
};

struct Target {
  std::string base_url;
  Auth auth;
  std::map<std::string, std::string> subject_ids;  // code -> id
};

class Client {
 public:
  Client(const Target& run, ClientState& state, RequestPool& pool, std::uint64_t seed)
      : run_(run), state_(state), pool_(pool), api_(run.base_url), rng_(seed) {}

  // Until a call goes unanswered: then the service is gone and the round is over.
  void work() {
    for (;;) {
      const int pick = static_cast<int>(rng_() % 10);
      bool answered = true;
      if (pick < 4) answered = create_voucher();
      else if (pick < 6) answered = move_vouchers(1, "finance/accounting/vouchers/approve");
      else if (pick < 8) answered = move_vouchers(2, "finance/accounting/vouchers/passVouchers");
      else if (pick < 9) answered = review_request();
      else answered = pay_request();
      if (!answered) return;
    }
  }

 private:
  bool create_voucher() {
    UnansweredCreate made{state_.next_number++, {}};
    const int debits = 1 + static_cast<int>(rng_() % 3);
    std::int64_t total = 0;
    for (int i = 0; i < debits; ++i) {
      const std::int64_t cents = 1 + static_cast<std::int64_t>(rng_() % 5'000'000);
      made.lines.push_back({kSubjectCodes[rng_() % kSubjectCodes.size()], cents, 0});
      total += cents;
    }
    made.lines.push_back({kSubjectCodes[rng_() % kSubjectCodes.size()], 0, total});
    json entries = json::array();
    for (const auto& l : made.lines)
      entries.push_back({{"summary", "并发录入"},
                         {"subjectId", run_.subject_ids.at(l.code)},
                         {"debitAmount", l.debit ? json(amount_text(l.debit)) : json(nullptr)},
                         {"creditAmount", l.credit ? json(amount_text(l.credit)) : json(nullptr)}});
    char date[16];
    std::snprintf(date, sizeof date, "2031-03-%02d", 1 + static_cast<int>(rng_() % 28));
    const json body = {{"voucherId", nullptr}, {"voucherType", "记"}, {"voucherNo", std::to_string(made.number)},
                       {"voucherDate", date},  {"voucherStatus", 1},  {"entries", entries}};
    Reply r = api_.post("finance/accounting/vouchers", body, run_.auth);
    if (r.status == 0) {
      state_.unanswered_creates.push_back(std::move(made));
      ++state_.unanswered;
      return false;
    }
    if (r.status != 201) return refused("create voucher " + std::to_string(made.number), r);
    TrackedVoucher v;
    v.id = r.json.value("voucherId", "");
    v.status = 1;
    v.number = made.number;
    v.lines = std::move(made.lines);
    state_.vouchers.push_back(std::move(v));
    ++state_.confirmed;
    return true;
  }

  // Reviews (from 1) or posts (from 2) up to three of this client's vouchers in one batch.
  bool move_vouchers(int from, const std::string& call) {
    const std::size_t most = 1 + rng_() % 3;
    std::vector<TrackedVoucher*> batch;
    for (auto& v : state_.vouchers)
      if (v.status == from && !v.in_doubt && batch.size() < most) batch.push_back(&v);
    if (batch.empty()) return true;
    json ids = json::array();
    for (auto* v : batch) ids.push_back(v->id);
    Reply r = api_.post(call, ids, run_.auth);
    if (r.status == 0) {
      for (auto* v : batch) v->in_doubt = true;
      ++state_.unanswered;
      return false;
    }
    if (r.status != 200) return refused(call + " " + ids.dump(), r);
    for (auto* v : batch) v->status = from + 1;
    ++state_.confirmed;
    return true;
  }

  bool review_request() {
    const std::size_t at = pool_.next.fetch_add(1);
    if (at >= pool_.all.size()) return true;
    state_.requests.push_back(pool_.all[at]);
    return move_request(state_.requests.back(), "finance/erp/payment-form/approve");
  }

  bool pay_request() {
    for (auto& q : state_.requests)
      if (q.status == 1 && !q.in_doubt) return move_request(q, "finance/erp/payment-form/paymentForm");
    return true;
  }

  bool move_request(TrackedRequest& q, const std::string& call) {
    Reply r = api_.post(call, json::array({q.id}), run_.auth);
    if (r.status == 0) {
      q.in_doubt = true;
      ++state_.unanswered;
      return false;
    }
    if (r.status != 204) return refused(call + " " + q.id, r);
    ++q.status;
    ++state_.confirmed;
    return true;
  }

  bool refused(const std::string& what, const Reply& r) {
    state_.unexpected.push_back(what + ": " + std::to_string(r.status) + " " + r.body.substr(0, 300));
    return true;
  }

  const Target& run_;
  ClientState& state_;
  RequestPool& pool_;
  ApiClient api_;
  std::mt19937_64 rng_;
};

Auth sign_in(ApiClient& api) {
  Reply r = api.sign_in(std::string(demo::kDemoCompany), "admin", kDemoPassword);
  EXPECT_EQ(r.status, 200) << r.body;
  return {r.json.value("access_token", ""), r.json.value("org_id", "")};
}

// The store as the restarted service found it, read directly: on SQLite the file's own integrity
// and foreign-key checks, and on both stores every voucher beyond draft balancing, its kept totals
// equal to its entries' sums.
void check_store(const ServiceProcess& service, const std::string& org_id) {
  std::string why;
  auto url = test_database_server() ? test_database_for(service.data_dir(), why) : std::nullopt;
  auto db = url ? db::open_postgres(*url, 1) : open_service_sqlite(service.data_dir());
  ASSERT_TRUE(db) << db.error().message << why;
  if (!url) {
    auto integrity = (*db)->query("PRAGMA integrity_check");
    ASSERT_TRUE(integrity) << integrity.error().message;
    ASSERT_EQ(integrity->size(), 1u);
    EXPECT_EQ((*integrity)[0].text(0), "ok");
    auto dangling = (*db)->query("PRAGMA foreign_key_check");
    ASSERT_TRUE(dangling) << dangling.error().message;
    EXPECT_TRUE(dangling->empty()) << dangling->size() << " rows point at nothing";
  }
  auto totals = (*db)->query(
      "SELECT v.id, v.debit_total_cents, v.credit_total_cents, COALESCE(SUM(e.debit_cents), 0),"
      " COALESCE(SUM(e.credit_cents), 0), COUNT(e.id) FROM vouchers v LEFT JOIN voucher_entries e ON e.voucher_id = v.id"
      " WHERE v.org_id = ? AND v.status IN (1, 2, 3) GROUP BY v.id, v.debit_total_cents, v.credit_total_cents",
      std::stoll(org_id));
  ASSERT_TRUE(totals) << totals.error().message;
  EXPECT_FALSE(totals->empty());
  for (const auto& row : *totals) {
    const std::int64_t debit = row.integer(1), credit = row.integer(2);
    EXPECT_EQ(debit, credit) << "voucher " << row.integer(0) << " does not balance";
    EXPECT_EQ(debit, row.integer(3)) << "voucher " << row.integer(0) << " keeps a debit total its entries do not make";
    EXPECT_EQ(credit, row.integer(4)) << "voucher " << row.integer(0) << " keeps a credit total its entries do not make";
    EXPECT_GE(row.integer(5), 2) << "voucher " << row.integer(0) << " lost entries";
  }
}

std::vector<Line> lines_of(const json& voucher) {
  std::vector<Line> lines;
  for (const auto& e : voucher["entries"])
    lines.push_back({e["subjectCode"].is_string() ? e["subjectCode"].get<std::string>() : "", e["debitCents"].get<std::int64_t>(),
                     e["creditCents"].get<std::int64_t>()});
  return lines;
}

// A status read back must be the one confirmed, or, after a call that got no answer, the next one.
void settle(Tracked& t, int stored, const std::string& what) {
  if (t.in_doubt) {
    EXPECT_TRUE(stored == t.status || stored == t.status + 1) << what << ": confirmed " << t.status << ", stored " << stored;
  } else {
    EXPECT_EQ(stored, t.status) << what << ": a confirmed change is missing or one was made unasked";
  }
  t.status = stored;
  t.in_doubt = false;
}

struct Outcome {
  int committed_unanswered = 0, lost_unanswered = 0;
};

// Every confirmed write is there; what went unanswered is either there whole or not at all; the
// books engine's month totals are the sums of the posted vouchers' lines; the paying account fell by
// exactly the paid requests.
Outcome check_writes(ApiClient& api, const Auth& auth, std::vector<ClientState>& clients, const std::string& account_id) {
  Outcome outcome;
  struct Listed {
    std::string id;
    int status = 0;
    std::int64_t debit = 0, credit = 0;
  };
  std::map<int, Listed> listed;  // by voucher number
  for (int page = 1;; ++page) {
    Reply r = api.get("finance/accounting/vouchers/list?voucherDateStart=2031-03&voucherDateEnd=2031-03&pageSize=500&pageNum=" +
                          std::to_string(page),
                      auth);
    EXPECT_EQ(r.status, 200) << r.body;
    if (r.status != 200) return outcome;
    for (const auto& row : r.json["rows"])
      listed[std::stoi(row["voucherNo"].get<std::string>())] = {row["voucherId"], row["voucherStatus"], row["debitTotalCents"],
                                                                row["creditTotalCents"]};
    if (r.json["rows"].size() < 500) break;
  }
  std::map<std::string, int> request_status;
  for (int page = 1;; ++page) {
    Reply r = api.post("finance/erp/payment-form/list", {{"search", "QK-KILL-"}, {"page", page}, {"limit", 200}}, auth);
    EXPECT_EQ(r.status, 200) << r.body;
    if (r.status != 200) return outcome;
    for (const auto& row : r.json["records"]) request_status[row["id"]] = row["auditstatus"];
    if (r.json["records"].size() < 200) break;
  }

  std::set<int> known;
  std::map<std::string, std::int64_t> debit, credit;
  std::int64_t paid = 0;
  for (auto& client : clients) {
    for (const auto& made : client.unanswered_creates) {
      auto found = listed.find(made.number);
      if (found == listed.end()) {
        ++outcome.lost_unanswered;
        continue;
      }
      ++outcome.committed_unanswered;
      TrackedVoucher v;
      v.id = found->second.id;
      v.status = 1;
      v.number = made.number;
      v.lines = made.lines;
      client.vouchers.push_back(std::move(v));
    }
    client.unanswered_creates.clear();

    for (auto& v : client.vouchers) {
      const std::string what = "voucher " + std::to_string(v.number) + " (id " + v.id + ")";
      known.insert(v.number);
      auto found = listed.find(v.number);
      EXPECT_NE(found, listed.end()) << what << " confirmed but gone";
      if (found == listed.end()) continue;
      EXPECT_EQ(found->second.id, v.id) << what;
      std::int64_t line_debit = 0, line_credit = 0;
      for (const auto& l : v.lines) {
        line_debit += l.debit;
        line_credit += l.credit;
      }
      EXPECT_EQ(found->second.debit, line_debit) << what << " keeps another debit total than its lines";
      EXPECT_EQ(found->second.credit, line_credit) << what << " keeps another credit total than its lines";
      // Lines never change once written, so each voucher's are read back in full once, after the
      // first restart that follows its creation.
      if (!v.lines_checked) {
        Reply r = api.get("finance/accounting/vouchers/" + v.id, auth);
        EXPECT_EQ(r.status, 200) << what << ": " << r.body;
        if (r.status == 200) {
          EXPECT_EQ(lines_of(r.json), v.lines) << what << " holds other lines than were sent";
        }
        v.lines_checked = true;
      }
      settle(v, found->second.status, what);
      if (v.status == 3)
        for (const auto& l : v.lines) {
          debit[l.code] += l.debit;
          credit[l.code] += l.credit;
        }
    }
    for (auto& q : client.requests) {
      const std::string what = "payment request " + q.id;
      auto found = request_status.find(q.id);
      EXPECT_NE(found, request_status.end()) << what << " is gone";
      if (found == request_status.end()) continue;
      settle(q, found->second, what);
      if (q.status != 2) continue;
      paid += q.cents;
      if (q.paid_checked) continue;
      Reply r = api.get("finance/erp/payment-form/getdetail?id=" + q.id, auth);
      EXPECT_EQ(r.status, 200) << what << ": " << r.body;
      for (const auto& line : r.json["paylist"])
        EXPECT_TRUE(line["postingId"].is_string()) << what << " is paid without its posting";
      q.paid_checked = true;
    }
  }
  for (const auto& [number, row] : listed)
    EXPECT_TRUE(known.contains(number)) << "voucher " << number << " (id " << row.id << ") was never sent by a client";

  for (const auto& [type, expected] : {std::pair{"DEBIT_TOTAL", &debit}, std::pair{"CREDIT_TOTAL", &credit}}) {
    Reply r = api.post("finance/accounting/subject-balance/balances",
                       {{"startPeriod", kPeriod}, {"amountType", type}, {"subjectCodes", kSubjectCodes}}, auth);
    EXPECT_EQ(r.status, 200) << r.body;
    if (r.status != 200) continue;
    for (const auto& code : kSubjectCodes)
      EXPECT_EQ(r.json["balancesCents"].value(code, std::int64_t{-1}), (*expected)[code])
          << type << " of " << code << ": the books engine differs from the posted vouchers";
  }

  Reply accounts = api.get("finance/erp/account/getAccountAll", auth);
  EXPECT_EQ(accounts.status, 200) << accounts.body;
  bool found = false;
  for (const auto& a : accounts.json)
    if (a["id"] == account_id) {
      found = true;
      EXPECT_EQ(cents_of(a["balance"].get<std::string>()), kOpeningCents - paid) << "the paying account is off";
    }
  EXPECT_TRUE(found) << "the paying account is gone";
  return outcome;
}

std::string method_id(ApiClient& api, const Auth& auth, const std::string& name) {
  for (const auto& m : api.get("finance/erp/account/getPaymentMethod", auth).json)
    if (m["name"] == name) return m["id"];
  ADD_FAILURE() << "no payment method " << name;
  return "";
}

// A bank card account with a large opening balance, made the default of its method, so that every
// imported request pays out of an account whose whole movement the run knows.
std::string paying_account(ApiClient& api, const Auth& auth) {
  Reply made = api.post("finance/erp/account/saveAccount", {{"name", "并发付款卡"}, {"paymeth", method_id(api, auth, "银行卡")}}, auth);
  EXPECT_EQ(made.status, 201) << made.body;
  const std::string id = made.json.value("id", "");
  std::string item;
  for (const auto& i : api.get("finance/erp/account/getProject", auth).json)
    if (i["name"] == "其他收入") item = i["id"];
  Reply in = api.post("finance/erp/journal/save",
                      {{"ftype", "in"}, {"projectid", item}, {"amount", amount_text(kOpeningCents)}, {"acct", id}}, auth);
  EXPECT_EQ(in.status, 200) << in.body;
  EXPECT_EQ(api.post("finance/erp/account/updateAccountDefault", {{"id", id}}, auth).status, 204);
  return id;
}

// Requests pending review, brought in through the data-migration import as a user would.
std::vector<TrackedRequest> imported_requests(ApiClient& api, const Auth& auth, int count, std::mt19937_64& rng) {
  std::string csv = "源记录 ID,申请单号,供应商,申请金额,付款方式\n";
  for (int i = 1; i <= count; ++i) {
    char row[128];
    std::snprintf(row, sizeof row, "c%d,QK-KILL-%04d,并发测试供应商,%s,银行卡\n", i, i,
                  amount_text(1 + static_cast<std::int64_t>(rng() % 2'000'000)).c_str());
    csv += row;
  }
  auto result = import_file(api, auth, {"payment_requests", "requests.csv", csv});
  EXPECT_TRUE(result.ok()) << result.why();
  std::vector<TrackedRequest> requests;
  for (int page = 1;; ++page) {
    Reply r = api.post("finance/erp/payment-form/list", {{"search", "QK-KILL-"}, {"page", page}, {"limit", 200}}, auth);
    EXPECT_EQ(r.status, 200) << r.body;
    if (r.status != 200) break;
    for (const auto& row : r.json["records"]) {
      TrackedRequest q;
      q.id = row["id"];
      q.cents = cents_of(row["price"].get<std::string>());
      q.status = row["auditstatus"];
      requests.push_back(q);
    }
    if (r.json["records"].size() < 200) break;
  }
  EXPECT_EQ(requests.size(), static_cast<std::size_t>(count));
  return requests;
}

TEST(CrashSafety, KilledAtRandomMomentsTheServiceLosesNothingConfirmed) {
  ASSERT_TRUE(auth::init_crypto());
  const int kills = static_cast<int>(env_number("TOVREL_CRASH_KILLS", 20));
  const auto seed = static_cast<std::uint64_t>(env_number("TOVREL_CRASH_SEED", 20310301));
  SCOPED_TRACE("seed " + std::to_string(seed) + ": repeat with TOVREL_CRASH_SEED=" + std::to_string(seed) +
               " TOVREL_CRASH_KILLS=" + std::to_string(kills));
  std::cout << "crash run: seed " << seed << ", " << kills << " kills, " << kClients << " clients"
            << (test_database_server() ? ", PostgreSQL (its own storage checks are the server's)" : ", SQLite") << std::endl;
  std::mt19937_64 rng(seed);

  // The first service owns the data folder (and its database on PostgreSQL) and removes it at the end.
  std::string why;
  ServiceOptions options;
  options.quiet = true;
  auto first = ServiceProcess::start(options, why);
  ASSERT_NE(first, nullptr) << why;
  options.data_dir = first->data_dir();

  Target run{first->base_url(), {}, {}};
  ApiClient setup(run.base_url);
  run.auth = sign_in(setup);
  ASSERT_EQ(setup.get("finance/accounting/periods/initByYear?year=2031", run.auth).status, 200);
  for (const auto& s : setup.get("finance/accounting/subjects/list", run.auth).json) run.subject_ids[s["subjectCode"]] = s["subjectId"];
  for (const auto& code : kSubjectCodes) ASSERT_TRUE(run.subject_ids.contains(code)) << code;
  const std::string account = paying_account(setup, run.auth);
  RequestPool pool;
  // About fifteen requests are taken between two kills; enough for every round but a long soak's.
  const int requests = std::clamp(kills * 25, 300, 3000);
  pool.all = imported_requests(setup, run.auth, requests, rng);
  ASSERT_FALSE(HasFailure());

  std::vector<ClientState> clients(kClients);
  for (int c = 0; c < kClients; ++c) clients[c].next_number = 1 + c * 100'000;
  std::unique_ptr<ServiceProcess> restarted;
  ServiceProcess* service = first.get();
  int survived = 0;
  Outcome unanswered;
  for (int round = 1; round <= kills + 1; ++round) {
    if (round > 1) {
      restarted.reset();
      restarted = ServiceProcess::start(options, why);
      ASSERT_NE(restarted, nullptr) << "restart after kill " << round - 1 << ": " << why;
      service = restarted.get();
      run.base_url = service->base_url();
      ApiClient api(run.base_url);
      run.auth = sign_in(api);
      {
        SCOPED_TRACE("after kill " + std::to_string(round - 1));
        check_store(*service, run.auth.enterprise_id);
        const Outcome o = check_writes(api, run.auth, clients, account);
        unanswered.committed_unanswered += o.committed_unanswered;
        unanswered.lost_unanswered += o.lost_unanswered;
        for (const auto& client : clients)
          for (const auto& u : client.unexpected) ADD_FAILURE() << "unexpected answer before kill " << round - 1 << ": " << u;
      }
      if (HasFailure()) break;
      for (auto& client : clients) client.unexpected.clear();
      ++survived;
      if (round == kills + 1) break;
    }

    // Several clients at once, and the kill at a random moment among their calls.
    std::vector<std::thread> threads;
    for (int c = 0; c < kClients; ++c)
      threads.emplace_back([&, c, client_seed = rng()] { Client(run, clients[c], pool, client_seed).work(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + rng() % 600));
    service->kill_now();
    for (auto& t : threads) t.join();
  }

  int confirmed = 0, unanswered_calls = 0;
  for (const auto& c : clients) {
    confirmed += c.confirmed;
    unanswered_calls += c.unanswered;
  }
  std::cout << "crash run: " << survived << " of " << kills << " kills survived; " << confirmed
            << " writes confirmed and found; " << unanswered_calls << " calls cut off by a kill ("
            << unanswered.committed_unanswered << " new vouchers among them stored whole, " << unanswered.lost_unanswered
            << " not stored); " << std::min(pool.next.load(), pool.all.size()) << " of " << requests << " payment requests taken"
            << std::endl;
  EXPECT_EQ(survived, kills);
}

}  // namespace
}  // namespace tovrel::testing
