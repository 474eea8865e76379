// Vouchers and periods under many hands at once: closing a month while vouchers are saved into
// it, editing or deleting a voucher while another user reviews it, overlapping post batches and
// reversals. Every race ends with the store's invariants checked.
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/concurrency/race_support.h"
#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

class VoucherRaces : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    yunfan = second_admin();
    ASSERT_FALSE(yunfan.org_id.empty());
    ApiClient c = client();
    Reply all = c.get("finance/accounting/subjects/list", yunfan.auth());
    ASSERT_EQ(all.status, 200) << all.body;
    for (const auto& s : all.json) subjects[s["subjectCode"]] = s["subjectId"];
    ASSERT_TRUE(subjects.contains("100201") && subjects.contains("6001"));
    funds_before = fund_offsets(service(), std::stoll(yunfan.org_id));
  }

  Reply call(ApiClient& c, const std::string& method, const std::string& path, const json& body = nullptr) {
    const std::string full = "finance/accounting/" + path;
    if (method == "GET") return c.get(full, yunfan.auth());
    if (method == "PUT") return c.put(full, body, yunfan.auth());
    if (method == "DELETE") return c.del(full, yunfan.auth());
    return c.post(full, body, yunfan.auth());
  }

  // Bank against revenue in pairs of 1.00, so any number of lines balances. Many lines make the
  // save slow enough that other clients' calls land while it runs.
  json voucher_body(int number, const std::string& date, int lines) {
    json entries = json::array();
    for (int i = 0; i < lines; ++i)
      entries.push_back(i % 2 == 0 ? json{{"summary", "收款"}, {"subjectId", subjects.at("100201")}, {"debitAmount", "1.00"}}
                                   : json{{"summary", "收入"}, {"subjectId", subjects.at("6001")}, {"creditAmount", "1.00"}});
    return {{"voucherType", "记"}, {"voucherNo", std::to_string(number)}, {"voucherDate", date}, {"voucherStatus", 1},
            {"entries", entries}};
  }

  std::string make_voucher(int number, const std::string& date, int status) {
    ApiClient c = client();
    Reply made = call(c, "POST", "vouchers", voucher_body(number, date, 2));
    EXPECT_EQ(made.status, 201) << made.body;
    const std::string id = made.json.value("voucherId", "");
    if (status >= 2) {
      EXPECT_EQ(call(c, "POST", "vouchers/approve", json::array({id})).status, 200);
    }
    if (status >= 3) {
      EXPECT_EQ(call(c, "POST", "vouchers/passVouchers", json::array({id})).status, 200);
    }
    return id;
  }

  void init_year(int year) {
    ApiClient c = client();
    ASSERT_EQ(call(c, "GET", "periods/initByYear?year=" + std::to_string(year)).status, 200);
  }

  void expect_consistent() { expect_store_consistent(service(), std::stoll(yunfan.org_id), funds_before); }

  SignedIn yunfan;
  FundOffsets funds_before;
  std::map<std::string, std::string> subjects;
};

std::string month_code(int year, int month) {
  char text[8];
  std::snprintf(text, sizeof text, "%04d%02d", year, month);
  return text;
}

std::string day_text(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

// One client closes the month while the others save vouchers into it: either a voucher is saved
// and the month stays open, or the month closes and the save is refused; never a closed month
// holding vouchers nobody can review or delete any more.
TEST_F(VoucherRaces, ClosingAMonthWhileVouchersAreSavedIntoIt) {
  init_year(2000);  // before every other period of the organisation, so its months close in order
  constexpr int kRounds = 6;
  // Long saves widen the window between a saver's check and its commit; SQLite's single writer has
  // no such window, so there they are kept short.
  const int lines = test_database_server() ? 300 : 40;
  for (int month = 1; month <= kRounds; ++month) {
    const std::string code = month_code(2000, month);
    std::vector<Reply> answers(kClients);
    run_together(service().base_url(), kClients, [&](ApiClient& c, int slot) {
      if (slot == 0) {
        // Let go at once, the close ends before any save has begun; a little later each round, it
        // lands among the saves under way.
        std::this_thread::sleep_for(std::chrono::milliseconds(8 * (month - 1)));
        answers[slot] = call(c, "GET", "periods/closing?period=" + code);
      } else {
        answers[slot] = call(c, "POST", "vouchers", voucher_body(slot, day_text(2000, month, 15), lines));
      }
    });
    std::vector<std::string> saved;
    for (int i = 0; i < kClients; ++i) {
      const Reply& r = answers[i];
      if (r.status == 201 || r.status == 204) {
        if (r.status == 201) saved.push_back(r.json.value("voucherId", ""));
        continue;
      }
      EXPECT_TRUE(answered_as_race(r)) << code << " client " << i << ": " << r.status << " " << r.body
                                       << (r.status == 500 || r.status == 0 ? service().log_text() : "");
    }
    expect_consistent();
    // The next round needs this month closed: what was saved goes, then it closes.
    ApiClient c = client();
    const bool closed = answers[0].status == 204;
    if (!closed) {
      for (const auto& id : saved) EXPECT_EQ(call(c, "DELETE", "vouchers/" + id).status, 204) << code;
      Reply close = call(c, "GET", "periods/closing?period=" + code);
      ASSERT_EQ(close.status, 204) << close.body;
    }
  }
}

// Each voucher is edited (or deleted) by one client while another reviews it. A review that was
// answered 200 stands: the voucher is reviewed and still there, with the lines the reviewer could
// have seen; an edit that was answered 200 is what the voucher holds.
TEST_F(VoucherRaces, EditingOrDeletingAVoucherWhileAnotherUserReviewsIt) {
  init_year(2050);
  constexpr int kPairs = kClients / 2, kRounds = 3, kEditedLines = 60;
  int number = 0;
  for (int round = 0; round < kRounds; ++round) {
    const bool deleting = round == 1;
    std::vector<std::string> ids;
    std::vector<int> numbers;
    for (int i = 0; i < kPairs; ++i) {
      numbers.push_back(++number);
      ids.push_back(make_voucher(number, day_text(2050, 1, 10), 1));
    }
    std::vector<Reply> changes(kPairs), reviews(kPairs);
    run_together(service().base_url(), kClients, [&](ApiClient& c, int slot) {
      const int pair = slot % kPairs;
      if (slot >= kPairs) {
        reviews[pair] = call(c, "POST", "vouchers/approve", json::array({ids[pair]}));
      } else if (deleting) {
        changes[pair] = call(c, "DELETE", "vouchers/" + ids[pair]);
      } else {
        json body = voucher_body(numbers[pair], day_text(2050, 1, 10), kEditedLines);
        body["voucherId"] = ids[pair];
        changes[pair] = call(c, "PUT", "vouchers", body);
      }
    });
    ApiClient c = client();
    for (int i = 0; i < kPairs; ++i) {
      const std::string what = "round " + std::to_string(round) + " voucher " + ids[i];
      Reply now = call(c, "GET", "vouchers/" + ids[i]);
      const bool reviewed = reviews[i].status == 200, changed = changes[i].status / 100 == 2;
      if (!reviewed) {
        EXPECT_TRUE(answered_as_race(reviews[i]) || (deleting && changed && reviews[i].status == 404))
            << what << ": review answered " << reviews[i].status << " " << reviews[i].body;
      }
      if (!changed) {
        EXPECT_TRUE(answered_as_race(changes[i])) << what << ": change answered " << changes[i].status << " " << changes[i].body;
      }
      if (reviewed) {
        ASSERT_EQ(now.status, 200) << what << ": reviewed, then gone";
        EXPECT_EQ(now.json.value("voucherStatus", -1), 2) << what << ": reviewed, then back to pending";
      }
      if (deleting && changed) {
        EXPECT_EQ(now.status, 404) << what << ": deleted, yet there";
      } else if (!deleting) {
        EXPECT_EQ(now.json["entries"].size(), changed ? std::size_t{kEditedLines} : 2u) << what;
      }
    }
  }
  expect_consistent();
}

// Batches over overlapping vouchers, each in its own order: every batch is posted whole or
// refused whole with its reasons, each voucher is posted once, and nobody meets a deadlock.
TEST_F(VoucherRaces, OverlappingPostBatchesInDifferentOrders) {
  init_year(2051);
  constexpr int kVouchers = 24, kBatch = 8;
  std::vector<std::string> ids;
  for (int i = 0; i < kVouchers; ++i) ids.push_back(make_voucher(i + 1, day_text(2051, 3, 1 + i % 28), 2));
  std::vector<json> batches(kClients);
  for (int b = 0; b < kClients; ++b) {
    batches[b] = json::array();
    for (int k = 0; k < kBatch; ++k) batches[b].push_back(ids[(b * 5 + (b % 2 ? kBatch - k : k) * 3) % kVouchers]);
  }
  std::vector<Reply> answers(kClients);
  run_together(service().base_url(), kClients, [&](ApiClient& c, int slot) {
    answers[slot] = call(c, "POST", "vouchers/passVouchers", batches[slot]);
  });
  std::set<std::string> posted;
  for (int i = 0; i < kClients; ++i) {
    if (answers[i].status == 200) {
      for (const auto& id : batches[i]) EXPECT_TRUE(posted.insert(id.get<std::string>()).second) << "posted twice: " << id;
    } else {
      EXPECT_TRUE(answered_as_race(answers[i])) << "batch " << i << ": " << answers[i].status << " " << answers[i].body;
    }
  }
  EXPECT_FALSE(posted.empty()) << "no batch went through";
  ApiClient c = client();
  for (const auto& id : ids)
    EXPECT_EQ(call(c, "GET", "vouchers/" + id).json.value("voucherStatus", -1), posted.contains(id) ? 3 : 2) << id;
  expect_consistent();
}

// Sixteen posted vouchers reversed at once each get a reversal with a number of its own; then two
// clients reverse each of eight more at once: every voucher is reversed exactly once, and the second
// client is told it was reversed already, not that it is missing or "being reversed".
TEST_F(VoucherRaces, ReversingManyVouchersAtOnceNumbersEachReversalApart) {
  init_year(2052);
  init_year(2026);  // the reversals go into the period of today
  std::vector<std::string> ids;
  for (int i = 0; i < kClients + kClients / 2; ++i) ids.push_back(make_voucher(i + 1, day_text(2052, 5, 5), 3));
  std::set<std::string> numbers;
  const auto reversed = [&](const Reply& r) {
    if (r.status != 201) return false;
    EXPECT_TRUE(numbers.insert(r.json.value("voucherNo", "")).second) << "number given twice: " << r.body;
    return true;
  };

  std::vector<Reply> apart(kClients);
  run_together(service().base_url(), kClients, [&](ApiClient& c, int slot) {
    apart[slot] = call(c, "POST", "vouchers/reverse", {{"voucherId", ids[slot]}});
  });
  for (int v = 0; v < kClients; ++v) EXPECT_TRUE(reversed(apart[v])) << ids[v] << ": " << apart[v].status << " " << apart[v].body;

  constexpr int kTwice = kClients / 2;
  std::vector<Reply> twice(kClients);
  run_together(service().base_url(), kClients, [&](ApiClient& c, int slot) {
    twice[slot] = call(c, "POST", "vouchers/reverse", {{"voucherId", ids[kClients + slot % kTwice]}});
  });
  for (int v = 0; v < kTwice; ++v) {
    const Reply& a = twice[v];
    const Reply& b = twice[v + kTwice];
    EXPECT_EQ(reversed(a) + reversed(b), 1)
        << "voucher " << ids[kClients + v] << ": " << a.status << " " << a.body << " / " << b.status << " " << b.body;
    for (const Reply* r : {&a, &b}) {
      if (r->status != 201) {
        EXPECT_TRUE(answered_as_race(*r) && r->message().find("已被") != std::string::npos) << r->status << " " << r->body;
      }
    }
  }
  expect_consistent();
}

}  // namespace
}  // namespace tovrel::testing
