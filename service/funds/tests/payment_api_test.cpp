// Payment requests against the real service: the demo company's requests (seeded in every status)
// are reviewed, paid and sent back through the calls; each test takes requests no other test uses
// (the first free ones of a status, marked as taken) and pays out of accounts of its own.
#include <set>
#include <thread>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Each test signs in as the demo admin against the shared running service. Every helper prefixes
// "finance/erp/" and uses the admin's auth unless another signed-in user is passed.
class PaymentApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
  }

  Reply post(const std::string& path, const json& body, const SignedIn* who = nullptr) {
    return client().post("finance/erp/" + path, body, (who ? *who : admin).auth());
  }
  Reply get(const std::string& path, const SignedIn* who = nullptr) {
    return client().get("finance/erp/" + path, (who ? *who : admin).auth());
  }

  json list(const json& filter, const SignedIn* who = nullptr) {
    json body = filter;
    // The limit of 200 lets a single page hold every request of a status. take and the pool sums
    // rely on this while the demo holds no more than that.
    body["limit"] = 200;
    Reply r = post("payment-form/list", body, who);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  }
  // Requests of a status that no test has taken yet.
  std::vector<json> take(int status, std::size_t n) {
    // Walks the listed requests in order and claims each id in the process-wide set. An id already
    // claimed by an earlier test makes insert return false and is skipped, so no two tests act on
    // the same request. A shortage is recorded but the shorter list is still returned.
    std::vector<json> out;
    const json page = list({{"status", status}});
    for (const auto& row : page["records"]) {
      if (out.size() == n) break;
      if (taken().insert(row["id"].get<std::string>()).second) out.push_back(row);
    }
    EXPECT_EQ(out.size(), n) << "not enough demo requests of status " << status;
    return out;
  }
  static std::set<std::string>& taken() {
    // As a function-local static, the set survives across every test in the binary instead of
    // being reset with each fixture.
    static std::set<std::string> ids;
    return ids;
  }
  json detail(const std::string& id) {
    Reply r = get("payment-form/getdetail?id=" + id);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  }
  // Gives -1 when the detail has no auditstatus. The statuses used in these tests are 0 awaiting
  // review, 1 reviewed, 2 paid and 3 sent back.
  int status_of(const std::string& id) { return detail(id)["form"].value("auditstatus", -1); }

  std::string method_id(const std::string& name) {
    for (const auto& m : get("account/getPaymentMethod").json)
      if (m["name"] == name) return m["id"];
    // A missing method is recorded as a failure and "" is returned, so the test goes on with an
    // empty id.
    ADD_FAILURE() << "no payment method " << name;
    return "";
  }
  std::string add_account(const std::string& name, const std::string& method, const std::string& opening) {
    // The new account is funded by an ordinary "in" posting of the opening amount under the item
    // named 其他收入. That posting appears in the account's journal on today's date, beside anything
    // the test pays later.
    Reply r = post("account/saveAccount", {{"name", name}, {"paymeth", method_id(method)}});
    EXPECT_EQ(r.status, 201) << r.body;
    const std::string id = r.json.value("id", "");
    std::string item;
    for (const auto& i : get("account/getProject").json)
      if (i["name"] == "其他收入") item = i["id"];
    Reply in = post("journal/save", {{"ftype", "in"}, {"projectid", item}, {"amount", opening}, {"acct", id}});
    EXPECT_EQ(in.status, 200) << in.body;
    return id;
  }
  std::string balance(const std::string& account) {
    for (const auto& a : get("account/getAccountAll").json)
      if (a["id"] == account) return a["balance"];
    return "";
  }
  static std::int64_t cents(const json& amount) {
    const std::string t = amount.get<std::string>();
    const auto dot = t.find('.');
    // Expects text with two digits after the dot, as the service writes amounts. For "595.50" it
    // computes 595 * 100 + 50 = 59550.
    return std::stoll(t.substr(0, dot)) * 100 + (dot == std::string::npos ? 0 : std::stoll(t.substr(dot + 1)));
  }

  SignedIn admin;
};

TEST_F(PaymentApi, DemoCompanyHasRequestsInEveryStatusWithLines) {
  // The demo must hold requests in all four statuses. A paid one's lines must add up to the form
  // price, and each line must point at the posting that paid it.
  for (int status : {0, 1, 2, 3}) EXPECT_GT(list({{"status", status}})["total"].get<int>(), 0) << status;
  const json paid = list({{"status", 2}})["records"][0];
  const json d = detail(paid["id"]);
  ASSERT_FALSE(d["paylist"].empty());
  std::int64_t sum = 0;
  for (const auto& line : d["paylist"]) {
    sum += cents(line["payprice"]);
    EXPECT_TRUE(line["postingId"].is_string()) << "a paid line points at its posting";
  }
  EXPECT_EQ(sum, cents(d["form"]["price"]));
  EXPECT_FALSE(d["form"]["sku"].get<std::string>().empty());
  EXPECT_FALSE(d["form"].value("paytime", json()).is_null());
}

// Each batch mixes valid requests with one that is in the wrong status (409) or unknown (404). The
// whole batch must be refused, the message must name the offender by number (or by id when
// unknown), and every valid request must keep its status.
TEST_F(PaymentApi, ABatchWithOneBadIdLeavesEveryRequestUntouchedAndNamesIt) {
  const auto pending = take(0, 2);
  const auto reviewed = take(1, 2);
  const json done = take(2, 1)[0];
  const std::string unknown = "987654321";
  struct Case {
    std::string call;
    std::vector<json> good;
    std::string bad, named;
    int status;
  };
  const Case cases[] = {
      {"payment-form/approve", pending, done["id"], done["number"], 409},
      {"payment-form/approve", pending, reviewed[0]["id"], reviewed[0]["number"], 409},
      {"payment-form/approveReturn", pending, done["id"], done["number"], 409},
      {"payment-form/paymentForm", reviewed, pending[0]["id"], pending[0]["number"], 409},
      {"payment-form/paymentForm", reviewed, unknown, unknown, 404},
      {"payment-form/approveReturn", reviewed, unknown, unknown, 404},
  };
  // The same pending and reviewed requests are reused across cases, which works only because each
  // refused batch leaves them exactly as take found them.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call + " with " + c.named);
    json ids = json::array();
    for (const auto& g : c.good) ids.push_back(g["id"]);
    ids.push_back(c.bad);
    Reply r = post(c.call, ids);
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_NE(r.message().find(c.named), std::string::npos) << r.message();
    for (const auto& g : c.good) EXPECT_EQ(status_of(g["id"]), g["auditstatus"].get<int>());
  }
  // The change of method too: nothing moves when one of the batch is completed.
  Reply change = post("payment-form/updatePay", {{"paymethod", method_id("支付宝")}, {"payacc", ""},
                                                 {"entryList", {pending[0]["id"], done["id"]}}});
  // Changing the method of a batch that includes a paid request is refused too, and the pending
  // request keeps its old method.
  EXPECT_EQ(change.status, 409) << change.body;
  EXPECT_NE(change.message().find(done["number"].get<std::string>()), std::string::npos);
  EXPECT_EQ(detail(pending[0]["id"])["form"]["paymethod"], pending[0]["paymethod"]);
}

TEST_F(PaymentApi, PayingPostsOneOutPostingPerLineAndTheAccountFallsByTheSum) {
  const auto reviewed = take(1, 2);
  // The account starts with 500000.00, so paying two demo requests from it cannot run it short.
  const std::string acct = add_account("请款付款测试卡", "银行卡", "500000.00");
  Reply moved = post("payment-form/updatePay", {{"paymethod", method_id("银行卡")}, {"payacc", acct},
                                                {"entryList", {reviewed[0]["id"], reviewed[1]["id"]}}});
  ASSERT_EQ(moved.status, 204) << moved.body;

  std::int64_t total = 0;
  std::size_t lines = 0;
  for (const auto& r : reviewed) {
    total += cents(r["price"]);
    lines += detail(r["id"])["paylist"].size();
  }
  Reply preview = post("payment-form/getData", {reviewed[0]["id"], reviewed[1]["id"]});
  ASSERT_EQ(preview.status, 200) << preview.body;
  // The payment preview has one row per request line, not one per request.
  EXPECT_EQ(preview.json.size(), lines);

  Reply paid = post("payment-form/paymentForm", {reviewed[0]["id"], reviewed[1]["id"]});
  ASSERT_EQ(paid.status, 204) << paid.body;
  EXPECT_EQ(cents(json(balance(acct))), 500000'00 - total);

  const json days = post("journal/list", {{"acc", acct}}).json;
  // Exactly one day is listed, because the opening posting and the payments all fall on today. Its
  // out sum holds only the payments, since the opening posting is an in.
  ASSERT_EQ(days["total"], 1) << days.dump();
  EXPECT_EQ(cents(days["records"][0]["outsum"]), total);
  const json postings = post("journal/findDetailByCondition", {{"createdate", days["records"][0]["createtime"]}, {"acc", acct}}).json;
  std::size_t payments = 0;
  // Only postings with sourceKind "payment" are counted. Each must be an out posting carrying its
  // request's number and a SKU, under either the purchase-payment or the freight item.
  for (const auto& p : postings) {
    if (p["sourceKind"] != "payment") continue;
    ++payments;
    EXPECT_EQ(p["ftype"], "out");
    EXPECT_TRUE(p["number"] == reviewed[0]["number"] || p["number"] == reviewed[1]["number"]) << p.dump();
    EXPECT_FALSE(p["sku"].get<std::string>().empty());
    EXPECT_TRUE(p["name"] == "采购付款" || p["name"] == "物流运费") << p.dump();
  }
  EXPECT_EQ(payments, lines);
  for (const auto& r : reviewed) {
    const json d = detail(r["id"]);
    EXPECT_EQ(d["form"]["auditstatus"], 2);
    EXPECT_FALSE(d["form"]["payername"].get<std::string>().empty());
    for (const auto& line : d["paylist"]) EXPECT_TRUE(line["postingId"].is_string());
  }
  // Paid is final: a second payment or a void is refused and the balance stays.
  EXPECT_EQ(post("payment-form/paymentForm", json::array({reviewed[0]["id"]})).status, 409);
  EXPECT_EQ(post("payment-form/approveReturn", json::array({reviewed[0]["id"]})).status, 409);
  EXPECT_EQ(cents(json(balance(acct))), 500000'00 - total);
}

TEST_F(PaymentApi, WithoutAnAccountTheMethodsDefaultPaysAndWithoutOneTheBatchIsRefused) {
  const auto reviewed = take(1, 2);
  // A request may be moved to the 其他 method without naming an account. Paying it then needs that
  // method's default account, and the demo has none.
  Reply none = post("payment-form/updatePay", {{"paymethod", method_id("其他")}, {"payacc", ""}, {"entryList", json::array({reviewed[0]["id"]})}});
  ASSERT_EQ(none.status, 204) << none.body;
  bool other_has_default = false;
  for (const auto& a : get("account/getPaymentAccount?paymethod=" + method_id("其他")).json) other_has_default |= a["isdefault"].get<bool>();
  ASSERT_FALSE(other_has_default) << "the demo company has no default account for 其他";
  // The refused request is placed second in the batch. Its partner, which could have been paid,
  // stays reviewed, so the batch is all or nothing.
  Reply refused = post("payment-form/paymentForm", {reviewed[1]["id"], reviewed[0]["id"]});
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_NE(refused.message().find(reviewed[0]["number"].get<std::string>()), std::string::npos) << refused.message();
  EXPECT_EQ(status_of(reviewed[1]["id"]), 1) << "the good one of the batch is not paid either";

  const std::string acct = add_account("其他默认账户", "其他", "1000.00");
  // Once the new account is that method's default, the same request pays from it, and its balance
  // falls by the request price.
  ASSERT_EQ(post("account/updateAccountDefault", {{"id", acct}}).status, 204);
  Reply paid = post("payment-form/paymentForm", json::array({reviewed[0]["id"]}));
  ASSERT_EQ(paid.status, 204) << paid.body;
  EXPECT_EQ(cents(json(balance(acct))), 1000'00 - cents(reviewed[0]["price"]));
}

TEST_F(PaymentApi, ApprovedThenVoidedRecordsWhoAndWhenAndIsFinal) {
  const json r = take(0, 1)[0];
  // Approval records who reviewed and when. Sending back a reviewed request moves it to status 3,
  // after which approve, pay, send back and remark edits are all conflicts, and no line has a
  // posting.
  ASSERT_EQ(post("payment-form/approve", json::array({r["id"]})).status, 204);
  json form = detail(r["id"])["form"];
  EXPECT_EQ(form["auditstatus"], 1);
  EXPECT_FALSE(form["auditorname"].get<std::string>().empty());
  EXPECT_TRUE(form["audittime"].is_string());
  ASSERT_EQ(post("payment-form/approveReturn", json::array({r["id"]})).status, 204);
  EXPECT_EQ(status_of(r["id"]), 3);
  for (const char* call : {"payment-form/approve", "payment-form/paymentForm", "payment-form/approveReturn"})
    EXPECT_EQ(post(call, json::array({r["id"]})).status, 409) << call;
  // This remark edit passes id and remark in the query with an empty body, unlike the JSON body
  // used in the next test.
  EXPECT_EQ(post("payment-form/updateRemark?id=" + r["id"].get<std::string>() + "&remark=late", json::object()).status, 409);
  EXPECT_TRUE(detail(r["id"])["paylist"][0]["postingId"].is_null()) << "nothing was paid";
}

// The remark is saved by its own call before the decision. A decision refused for a batch with an
// unknown id leaves both the remark and the status, and saving the same remark again then
// succeeds.
TEST_F(PaymentApi, TheRemarkIsSavedBeforeTheDecisionSoARetryKeepsIt) {
  const json r = take(0, 1)[0];
  const std::string id = r["id"];
  Reply saved = post("payment-form/updateRemark", {{"id", id}, {"remark", "发票已核对"}});
  ASSERT_EQ(saved.status, 204) << saved.body;
  // The decision failing (its batch refused for an unknown partner) leaves the remark and the status.
  ASSERT_EQ(post("payment-form/approveReturn", {id, "987654321"}).status, 404);
  EXPECT_EQ(detail(id)["form"]["remark"], "发票已核对");
  ASSERT_EQ(post("payment-form/updateRemark", {{"id", id}, {"remark", "发票已核对"}}).status, 204) << "the retry saves again";
  ASSERT_EQ(post("payment-form/approveReturn", json::array({id})).status, 204);
  json form = detail(id)["form"];
  EXPECT_EQ(form["auditstatus"], 3);
  EXPECT_EQ(form["remark"], "发票已核对");

  const json other = take(0, 1)[0];
  std::string long_remark;
  for (int i = 0; i < 51; ++i) long_remark += "长";
  // A remark of 51 characters is refused with 400. Here a character is one "长", which is several
  // bytes in UTF-8.
  EXPECT_EQ(post("payment-form/updateRemark", {{"id", other["id"]}, {"remark", long_remark}}).status, 400);
}

TEST_F(PaymentApi, AnAccountOfAnotherMethodIsRefused) {
  const json r = take(0, 1)[0];
  const std::string bank_card = add_account("另一方式的卡", "银行卡", "10.00");
  // Naming a bank-card account together with the 支付宝 method is a bad request. The form keeps its
  // old method and gets no account.
  Reply refused = post("payment-form/updatePay", {{"paymethod", method_id("支付宝")}, {"payacc", bank_card}, {"entryList", json::array({r["id"]})}});
  EXPECT_EQ(refused.status, 400) << refused.body;
  json form = detail(r["id"])["form"];
  EXPECT_EQ(form["paymethod"], r["paymethod"]);
  EXPECT_TRUE(form["payacc"].is_null());
}

// A second company's admin sees an empty list. Every call on our ids returns 404 with the id in
// the message, as if the request did not exist, and our requests keep their statuses.
TEST_F(PaymentApi, AnotherOrganisationsIdsAreRefusedAndItsListIsEmpty) {
  const json r = take(0, 1)[0];
  const json reviewed = take(1, 1)[0];
  SignedIn other = second_admin();
  EXPECT_EQ(list({}, &other)["total"], 0);
  for (const auto& [call, id] : {std::pair{"payment-form/approve", r["id"]}, std::pair{"payment-form/approveReturn", r["id"]},
                                 std::pair{"payment-form/paymentForm", reviewed["id"]}, std::pair{"payment-form/getData", reviewed["id"]}}) {
    Reply refused = post(call, json::array({id}), &other);
    EXPECT_EQ(refused.status, 404) << call << " " << refused.body;
    EXPECT_NE(refused.message().find(id.get<std::string>()), std::string::npos) << refused.message();
  }
  EXPECT_EQ(get("payment-form/getdetail?id=" + r["id"].get<std::string>(), &other).status, 404);
  EXPECT_EQ(post("payment-form/updateRemark", {{"id", r["id"]}, {"remark", "x"}}, &other).status, 404);
  EXPECT_EQ(status_of(r["id"]), 0);
  EXPECT_EQ(status_of(reviewed["id"]), 1);
}

// The pool groups all reviewed requests by supplier. Its count must equal the list's total, and
// both its summary amount and the sum of its group amounts must equal the listed prices added up.
// Each group's count must match its own forms.
TEST_F(PaymentApi, ThePoolGroupsTheReviewedRequestsBySupplier) {
  Reply pool = post("payment-pool/list", json::object());
  ASSERT_EQ(pool.status, 200) << pool.body;
  const json waiting = list({{"status", 1}});
  EXPECT_EQ(pool.json["summary"]["count"], waiting["total"]);
  std::int64_t listed = 0, grouped = 0;
  for (const auto& row : waiting["records"]) listed += cents(row["price"]);
  std::size_t forms = 0;
  for (const auto& g : pool.json["groups"]) {
    grouped += cents(g["amount"]);
    forms += g["forms"].size();
    EXPECT_EQ(g["count"], g["forms"].size());
  }
  EXPECT_EQ(cents(pool.json["summary"]["amount"]), listed);
  EXPECT_EQ(grouped, listed);
  EXPECT_EQ(forms, waiting["total"].get<std::size_t>());
  const std::string number = waiting["records"][0]["number"];
  // Searching the pool by one request's number must narrow it to that single request.
  Reply one = post("payment-pool/list", {{"search", number}});
  ASSERT_EQ(one.status, 200);
  EXPECT_EQ(one.json["summary"]["count"], 1);
}

TEST_F(PaymentApi, APaymentRacingAChangeOfAccountPaysFromTheAccountTheRequestNames) {
  // Two clients per request, twelve at once; the demo holds fourteen reviewed requests for all tests.
  const auto reviewed = take(1, 6);
  const std::string first = add_account("竞争付款甲", "银行卡", "900000.00");
  const std::string second = add_account("竞争付款乙", "银行卡", "900000.00");
  json ids = json::array();
  for (const auto& r : reviewed) ids.push_back(r["id"]);
  // All six requests are first set to pay from `first`. Each is then raced by a payment and a
  // switch to `second`.
  ASSERT_EQ(post("payment-form/updatePay", {{"paymethod", method_id("银行卡")}, {"payacc", first}, {"entryList", ids}}).status, 204);
  std::vector<int> paid(reviewed.size()), changed(reviewed.size());
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < reviewed.size(); ++i) {
    // The lambdas capture by reference but index only their own slot i of paid and changed, so no
    // two threads write the same element.
    threads.emplace_back([&, i] {
      paid[i] = client().post("finance/erp/payment-form/paymentForm", json::array({reviewed[i]["id"]}), admin.auth()).status;
    });
    threads.emplace_back([&, i] {
      changed[i] = client().post("finance/erp/payment-form/updatePay",
                                 {{"paymethod", method_id("银行卡")}, {"payacc", second}, {"entryList", json::array({reviewed[i]["id"]})}},
                                 admin.auth()).status;
    });
  }
  // All threads are joined before any result is read.
  for (auto& t : threads) t.join();
  // Today's day label comes from first's journal. add_account's opening posting is always there,
  // even if every payment went to `second`.
  const json today = post("journal/list", {{"acc", first}}).json["records"][0]["createtime"];
  auto postings_in = [&](const std::string& account, const std::string& number) {
    Reply r = post("journal/findDetailByCondition", {{"createdate", today}, {"acc", account}, {"search", number}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json.size();
  };
  for (std::size_t i = 0; i < reviewed.size(); ++i) {
    SCOPED_TRACE(reviewed[i]["number"].get<std::string>());
    EXPECT_EQ(paid[i], 204);
    // The payment must always succeed. The change of account either lands first or loses to the
    // payment with 409.
    EXPECT_TRUE(changed[i] == 204 || changed[i] == 409) << changed[i] << ": a lost race is a conflict";
    const json d = detail(reviewed[i]["id"]);
    ASSERT_EQ(d["form"]["auditstatus"], 2);
    const std::string named = d["form"]["payacc"];
    const std::string other = named == first ? second : first;
    // Whichever account the request names after the race, all of its line postings must be in that
    // account and none in the other, so the payment used the account the request recorded.
    EXPECT_EQ(postings_in(named, reviewed[i]["number"]), d["paylist"].size()) << "paid from the account it names";
    EXPECT_EQ(postings_in(other, reviewed[i]["number"]), 0u);
  }
}

TEST_F(PaymentApi, ThePayerChoosesTheAccountAndTheDayAndSeesWhereTheMoneyGoes) {
  const auto reviewed = take(1, 1);
  const json request = reviewed[0];
  Reply preview = post("payment-form/getData", json::array({request["id"]}));
  ASSERT_EQ(preview.status, 200) << preview.body;
  ASSERT_FALSE(preview.json.empty());
  // The preview shows each line's supplier and bank details and the account that pays by default.
  for (const auto& line : preview.json) {
    EXPECT_FALSE(line["supplierName"].get<std::string>().empty()) << line.dump();
    EXPECT_FALSE(line["bankName"].get<std::string>().empty()) << "the demo suppliers have their banks: " << line.dump();
    EXPECT_FALSE(line["bankAccountNo"].get<std::string>().empty()) << line.dump();
    EXPECT_TRUE(line["payacc"].is_string()) << "the account that pays unless another is chosen: " << line.dump();
  }

  const std::string chosen = add_account("付款对话框选择的卡", "现金", "1000000.00");
  // The request body form carries ids with a chosen account and date. A future pay date is refused
  // with 400 and the request stays reviewed.
  Reply future = post("payment-form/paymentForm", {{"ids", {request["id"]}}, {"payacc", chosen}, {"paydate", "2999-01-01"}});
  EXPECT_EQ(future.status, 400) << future.body;
  EXPECT_EQ(status_of(request["id"]), 1);

  Reply paid = post("payment-form/paymentForm", {{"ids", {request["id"]}}, {"payacc", chosen}, {"paydate", "2026-01-05"}});
  ASSERT_EQ(paid.status, 204) << paid.body;
  const json d = detail(request["id"]);
  EXPECT_EQ(d["form"]["payacc"], chosen);
  // Paying from a cash account rewrites the request's method to that account's method.
  EXPECT_EQ(d["form"]["paymethod"], "现金") << "the request names the method of the account that paid";
  EXPECT_EQ(d["form"]["paytime"].get<std::string>().substr(0, 10), "2026-01-05");
  EXPECT_EQ(cents(json(balance(chosen))), 1000000'00 - cents(request["price"]));
  Reply day = post("journal/findDetailByCondition", {{"createdate", "2026-01-05"}, {"acc", chosen}});
  ASSERT_EQ(day.status, 200) << day.body;
  // The postings are filed under the chosen pay day, not today, and there is one per line.
  EXPECT_EQ(day.json.size(), d["paylist"].size()) << "the postings are on the day paid";
}

// A hand-entered request starts awaiting review, and its price is the sum of its lines: 560.00 +
// 35.50 = 595.50. Saving with an id replaces the lines and keeps the number. With no numbering
// rule the number starts "QK", and once a PAYMENT_REQUEST rule with prefix "PR-" exists, new
// requests take that prefix.
TEST_F(PaymentApi, ARequestEnteredByHandWaitsForReviewAndIsNumberedByTheRuleWhenOneIsOn) {
  std::string item;
  for (const auto& i : get("account/getProject").json)
    if (i["name"] == "物流运费") item = i["id"];
  const json request = {{"supplierName", "宁波佳美家居用品厂"},
                        {"paymethod", method_id("银行卡")},
                        {"mname", "陶瓷马克杯 12 只装"},
                        {"lines", {{{"sku", "TH-MUG-12"}, {"quantity", 10}, {"amount", "560.00"}},
                                   {{"sku", "TH-MUG-12"}, {"amount", "35.50"}, {"projectid", item}}}}};
  Reply made = post("payment-form/save", request);
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string id = made.json["id"], number = made.json["number"];
  EXPECT_EQ(number.substr(0, 2), "QK") << "no rule: the requests' own numbering";
  json d = detail(id);
  EXPECT_EQ(d["form"]["auditstatus"], 0);
  EXPECT_EQ(d["form"]["supplierName"], "宁波佳美家居用品厂");
  EXPECT_EQ(d["form"]["price"], "595.50");
  ASSERT_EQ(d["paylist"].size(), 2u);
  EXPECT_EQ(d["paylist"][0]["quantity"], 10);
  EXPECT_EQ(d["paylist"][1]["projectname"], "物流运费");

  json edited = request;
  edited["id"] = id;
  edited["lines"] = {{{"sku", "TH-MUG-12"}, {"quantity", 12}, {"amount", "672.00"}}};
  ASSERT_EQ(post("payment-form/save", edited).status, 200);
  d = detail(id);
  EXPECT_EQ(d["form"]["number"], number);
  EXPECT_EQ(d["form"]["price"], "672.00");
  EXPECT_EQ(d["paylist"].size(), 1u);

  struct Case {
    json change;
    int status;
  };
  // Each case overrides keys of the original body, which has no id, so any save that was wrongly
  // accepted would create a new request. An unknown fee item is 404, and the other bad inputs are
  // 400.
  for (const auto& c : std::vector<Case>{{{{"supplierName", ""}}, 400},
                                         {{{"lines", json::array()}}, 400},
                                         {{{"lines", {{{"amount", "1e3"}}}}}, 400},
                                         {{{"lines", {{{"amount", "0"}}}}}, 400},
                                         {{{"lines", {{{"amount", "1.00"}, {"quantity", 0}}}}}, 400},
                                         {{{"lines", {{{"amount", "1.00"}, {"projectid", "999999"}}}}}, 404}}) {
    json body = request;
    for (const auto& [key, value] : c.change.items()) body[key] = value;
    Reply r = post("payment-form/save", body);
    EXPECT_EQ(r.status, c.status) << c.change.dump() << ": " << r.body;
  }

  ASSERT_EQ(post("payment-form/approve", json::array({id})).status, 204);
  // After approval the same edit is a conflict.
  EXPECT_EQ(post("payment-form/save", edited).status, 409) << "a reviewed request is no longer edited";

  Reply rule = client().post("finance/code/rule",
                             {{"ruleCode", "PAYMENT_REQUEST"}, {"ruleName", "请款单"}, {"ruleType", "VOUCHER"},
                              {"ruleStructure", "YYYY+SEQ4"}, {"separator", ""}, {"prefix", "PR-"}, {"suffix", ""}},
                             admin.auth());
  ASSERT_EQ(rule.status, 204) << rule.body;
  Reply ruled = post("payment-form/save", request);
  ASSERT_EQ(ruled.status, 201) << ruled.body;
  EXPECT_EQ(ruled.json["number"].get<std::string>().substr(0, 3), "PR-") << ruled.body;
  const SignedIn other = second_admin();
  json theirs = edited;
  theirs.erase("paymethod");
  Reply foreign = post("payment-form/save", theirs, &other);
  // The other company's save carries our request's id and gets 404, not an edit.
  EXPECT_EQ(foreign.status, 404) << "another company cannot edit ours: " << foreign.body;
}

// localmaps lists expenses by item name. Only a new expense item's 88.20 may appear. Transfers
// between own accounts, supplier payments, purchase goods and opening balances must be absent from
// both reports, and every other item must keep its "all" total.
TEST_F(PaymentApi, OnlyExpensesAreLocalCostsNotMoneyMovedBetweenOwnAccountsNorPaidToSuppliers) {
  auto local_fees = [&] {
    Reply r = post("settlement/getSummaryMonth", {{"currency", "CNY"}, {"datetype", ""}});
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json["localmaps"];
  };
  const json before = local_fees();
  std::string transfer;
  for (const auto& i : get("account/getProject").json)
    if (i["name"] == "账户互转") transfer = i["id"];
  ASSERT_FALSE(transfer.empty()) << "moving money between one's own accounts has its built-in item";

  const std::string bank = add_account("本地费用测试卡", "银行卡", "10000.00");
  const std::string cash = add_account("本地费用测试备用金", "现金", "1.00");
  Reply item = post("project/saveProject", {{"name", "本地费用测试费"}});
  ASSERT_EQ(item.status, 201) << item.body;
  struct Posting {
    std::string ftype, item, amount, account;
  };
  for (const auto& p : std::vector<Posting>{{"out", item.json["id"], "88.20", bank},
                                            {"out", transfer, "300.00", bank},
                                            {"in", transfer, "300.00", cash}}) {
    Reply r = post("journal/save", {{"ftype", p.ftype}, {"projectid", p.item}, {"amount", p.amount}, {"acct", p.account}});
    ASSERT_EQ(r.status, 200) << r.body;
  }
  Reply request = post("payment-form/save", {{"supplierName", "宁波佳美家居用品厂"},
                                             {"paymethod", method_id("银行卡")},
                                             {"mname", "陶瓷马克杯 12 只装"},
                                             {"lines", {{{"sku", "TH-MUG-12"}, {"quantity", 8}, {"amount", "450.00"}}}}});
  ASSERT_EQ(request.status, 201) << request.body;
  ASSERT_EQ(post("payment-form/approve", json::array({request.json["id"]})).status, 204);
  ASSERT_EQ(post("payment-form/paymentForm", {{"ids", {request.json["id"]}}, {"payacc", bank}}).status, 204);
  // The bank balance is 10000.00 − 88.20 − 300.00 − 450.00 = 9161.80.
  EXPECT_EQ(balance(bank), "9161.80") << "the expense, the transfer and the supplier payment all left the account";

  const json after = local_fees();
  EXPECT_EQ(after["本地费用测试费"]["all"], "88.20") << after.dump();
  // Every other item present after the postings must match its earlier total. Missing items
  // compare as null, so even add_account's income postings must leave the report unchanged.
  for (const auto& [name, months] : after.items()) {
    if (name == "本地费用测试费") continue;
    EXPECT_EQ(months["all"], before.value(name, json::object()).value("all", json())) << name << " changed";
  }
  for (const json& report : {before, after})
    for (const char* name : {"账户互转", "采购付款", "采购货款", "期初余额"}) EXPECT_FALSE(report.contains(name)) << name;
}

}  // namespace
}  // namespace tovrel::testing
