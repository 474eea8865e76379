// Subjects kept in a foreign currency, their voucher lines and the period-end revaluation, against
// the real service, in 2033, where no other voucher is.
#include <map>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Fixture for the foreign-currency tests. Tests run as the second company by default, with 2033's
// periods set up, and each helper prefixes paths with finance/accounting/.
class ForeignCurrencyApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    who = second_admin();
    ASSERT_EQ(get("periods/initByYear?year=2033").status, 200);
  }

  // All three helpers send as who, so reassigning who in a test switches the company for every
  // later call.
  Reply get(const std::string& path) { return c.get("finance/accounting/" + path, who.auth()); }
  Reply post(const std::string& path, const json& body) { return c.post("finance/accounting/" + path, body, who.auth()); }
  Reply put(const std::string& path, const json& body) { return c.put("finance/accounting/" + path, body, who.auth()); }

  // The subject list filter may return more than the exact code, so only an exact match is taken.
  // Returns an empty string when there is none.
  std::string subject_id(const std::string& code) {
    for (const auto& s : get("subjects/list?subjectCode=" + code).json)
      if (s["subjectCode"] == code) return s["subjectId"];
    return "";
  }
  // Loads up to 1000 periods and picks the one by code. Period codes are the year and month, as in
  // 203305. Returns an empty string when the code is missing.
  std::string period_id(const std::string& code) {
    for (const auto& p : get("periods/list?pageNum=1&pageSize=1000").json)
      if (p["periodCode"] == code) return p["periodId"];
    return "";
  }
  // Stores the company's own rate for one day. The save must answer 204.
  void own_rate(const std::string& currency, const std::string& day, const std::string& rate) {
    ASSERT_EQ(c.post("finance/erp/exchangeRate/saveMyCurrencyRate", {{"name", currency}, {"myprice", rate}, {"byday", day}},
                     who.auth())
                  .status,
              204);
  }
  // A new leaf under 1002 kept in the currency.
  std::string bank_subject(const std::string& name, const std::string& currency) {
    // Code 1002 is the parent bank subject, so the new subject becomes a leaf under it. Setting
    // the currency comes as a second call after the subject exists.
    Reply made = post("subjects", {{"subjectName", name}, {"parentCode", "1002"}, {"subjectType", 1}, {"direction", 1}});
    EXPECT_EQ(made.status, 201) << made.body;
    const std::string id = made.json.value("subjectId", "");
    Reply kept = put("subjectCurrencies", {{"subjectId", id}, {"currency", currency}});
    EXPECT_EQ(kept.status, 200) << kept.body;
    return id;
  }
  // The bank subject debited against sales; foreign is the line's originalAmount and rate, if any.
  json deposit(const std::string& bank, const std::string& date, int status, const std::string& yuan, json foreign) {
    json bank_line = {{"summary", "收到美元货款"}, {"subjectId", bank}, {"debitAmount", yuan}};
    // update() merges originalAmount and rate into the bank line. A null foreign value leaves the
    // line in yuan only.
    if (foreign.is_object()) bank_line.update(foreign);
    json sales_line = {{"summary", "销售收入"}, {"subjectId", subject_id("6001")}, {"creditAmount", yuan}};
    return {{"voucherType", "记"}, {"voucherNo", ""}, {"voucherDate", date}, {"voucherStatus", status},
            {"entries", json::array({bank_line, sales_line})}};
  }
  // The service proposes the next 记 number for the date. The result is empty when the reply has no
  // voucherNo.
  std::string next_no(const std::string& date) {
    return post("vouchers/nextVoucherNo", {{"voucherType", "记"}, {"voucherDate", date}}).json.value("voucherNo", "");
  }
  // Takes the voucher by value, so the caller's body keeps its empty number and can be saved
  // again.
  Reply save(json voucher) {
    voucher["voucherNo"] = next_no(voucher["voucherDate"]);
    return post("vouchers", voucher);
  }
  // Reviews and then passes the voucher. A failed ASSERT leaves only this helper, and the test
  // goes on.
  void post_voucher(const std::string& id) {
    ASSERT_EQ(post("vouchers/approve", json::array({id})).status, 200);
    ASSERT_EQ(post("vouchers/passVouchers", json::array({id})).status, 200);
  }

  SignedIn who;
  ApiClient c = client();
};

TEST_F(ForeignCurrencyApi, ALineOnAForeignSubjectMustBeOriginalTimesRateToTheCent) {
  // In the demo company, so the unposted vouchers left here stand in no revaluation below.
  who = demo_admin();
  ASSERT_EQ(get("periods/initByYear?year=2033").status, 200);
  const std::string usd = bank_subject("花旗银行美元户", "USD");
  const std::string yuan_bank = subject_id("100201");
  own_rate("USD", "2033-03-02", "7.0891");
  // The lower-case currency code is accepted. The rate saved for 2033-03-02 is proposed for
  // 2033-03-04.
  Reply proposed = get("vouchers/proposedRate?currency=usd&date=2033-03-04");
  ASSERT_EQ(proposed.status, 200) << proposed.body;
  EXPECT_EQ(proposed.json["rate"], "7.0891");
  EXPECT_EQ(proposed.json["rateDate"], "2033-03-02") << "the latest earlier day's rate is proposed";
  // No GBP rate has been saved, so no rate can be proposed and the reply is 409.
  EXPECT_EQ(get("vouchers/proposedRate?currency=GBP&date=2033-03-04").status, 409);

  struct Case {
    const char* what;
    std::string yuan;
    json foreign;
    int status;
    int expected;
    std::string bank;
  };
  // 15.79 × 7.0891 = 111.936889: 111.94 to the cent.
  const std::vector<Case> cases = {
      {"exact to the cent", "111.94", {{"originalAmount", "15.79"}, {"rate", "7.0891"}}, 1, 201, usd},
      {"one cent off", "111.93", {{"originalAmount", "15.79"}, {"rate", "7.0891"}}, 1, 400, usd},
      {"rate as a JSON number", "111.94", {{"originalAmount", 15.79}, {"rate", 7.0891}}, 1, 201, usd},
      {"handed in without original and rate", "111.94", nullptr, 1, 400, usd},
      {"a draft may still lack them", "111.94", nullptr, 0, 201, usd},
      {"a rate without its original", "111.94", {{"rate", "7.0891"}}, 0, 400, usd},
      {"an original without its rate", "111.94", {{"originalAmount", "15.79"}}, 0, 400, usd},
      {"a rate of 0", "111.94", {{"originalAmount", "15.79"}, {"rate", "0"}}, 0, 400, usd},
      {"original and rate on a yuan subject", "111.94", {{"originalAmount", "15.79"}, {"rate", "7.0891"}}, 1, 400, yuan_bank},
  };
  for (const auto& k : cases) {
    Reply r = save(deposit(k.bank, "2033-03-04", k.status, k.yuan, k.foreign));
    EXPECT_EQ(r.status, k.expected) << k.what << ": " << r.body;
    // The refusal's body quotes the amount the original and rate give, 111.94.
    if (std::string(k.what) == "one cent off") {
      EXPECT_NE(r.body.find("111.94"), std::string::npos) << r.body;
    }
  }

  Reply made = save(deposit(usd, "2033-03-04", 1, "111.94", {{"originalAmount", "15.79"}, {"rate", "7.0891"}}));
  ASSERT_EQ(made.status, 201) << made.body;
  // The saved line reports its currency from the subject, with the original and rate as strings.
  // The sales line on 6001 has a null currency.
  const json line = made.json["entries"][0];
  EXPECT_EQ(line["currency"], "USD");
  EXPECT_EQ(line["originalAmount"], "15.79");
  EXPECT_EQ(line["rate"], "7.0891");
  EXPECT_TRUE(made.json["entries"][1]["currency"].is_null());

  // Reviewing checks the stored lines again, and the booked lines fix the subject's currency.
  EXPECT_EQ(post("vouchers/approve", json::array({made.json["voucherId"]})).status, 200);
  // Once a reviewed voucher books on the subject, changing its currency is refused with 409.
  EXPECT_EQ(put("subjectCurrencies", {{"subjectId", usd}, {"currency", "EUR"}}).status, 409);
  EXPECT_EQ(put("subjectCurrencies", {{"subjectId", subject_id("1002")}, {"currency", "USD"}}).status, 400)
      << "a parent subject books nothing";
  EXPECT_EQ(put("subjectCurrencies", {{"subjectId", subject_id("100202")}, {"currency", "CNY"}}).status, 400);

  bool listed = false;
  for (const auto& k : get("subjectCurrencies").json) listed = listed || (k["subjectId"] == usd && k["currency"] == "USD");
  EXPECT_TRUE(listed);
  // Another company neither sees nor changes this one's subjects.
  SignedIn other = second_admin();
  // The second company's list must not contain the demo company's subject, and its change gets
  // 404.
  for (const auto& k : c.get("finance/accounting/subjectCurrencies", other.auth()).json) EXPECT_NE(k["subjectId"], usd);
  EXPECT_EQ(c.put("finance/accounting/subjectCurrencies", {{"subjectId", usd}, {"currency", "GBP"}}, other.auth()).status, 404);
}

// 1000.00 dollars booked at 7.1 give 7100.00 yuan. At the month-end rate of 7.25 they are worth
// 7250.00, so May's revaluation difference is 150.00. The revaluation is refused while the deposit
// is unposted, then booked, then replaced while still unposted, and finally leaves nothing to book
// once posted.
TEST_F(ForeignCurrencyApi, RevaluationBooksTheExactDifferenceAndReplacesItsUnpostedDraft) {
  const std::string usd = bank_subject("汇丰银行美元户", "USD");
  own_rate("USD", "2033-05-10", "7.1");
  own_rate("USD", "2033-05-31", "7.25");
  const std::string may = period_id("203305");

  Reply pending = save(deposit(usd, "2033-05-10", 1, "7100.00", {{"originalAmount", "1000.00"}, {"rate", "7.1"}}));
  ASSERT_EQ(pending.status, 201) << pending.body;
  Reply refused = post("closing/revaluation", {{"periodId", may}});
  EXPECT_EQ(refused.status, 409) << "an unposted line on the subject would be left out";
  post_voucher(pending.json["voucherId"]);

  Reply first = post("closing/revaluation", {{"periodId", may}});
  ASSERT_EQ(first.status, 200) << first.body;

  // The difference is 1000 × 7.25 − 7100.00 = 150.00.
  EXPECT_EQ(first.json["subjects"][0]["difference"], "150.00");
  const std::string first_id = first.json["voucherId"];
  Reply voucher = get("vouchers/" + first_id);
  ASSERT_EQ(voucher.status, 200);

  EXPECT_EQ(voucher.json["voucherStatus"], 1) << "handed in for review";
  EXPECT_EQ(voucher.json["voucherDate"], "2033-05-31");
  // The bank line carries an original of 0 at the new rate; the other side is exchange gain or loss.
  const auto sides = [&](const std::string& id) {
    std::map<std::string, std::pair<double, double>> by_name;
    const Reply loaded = get("vouchers/" + id);
    for (const auto& e : loaded.json["entries"]) {
      const std::string name = e["subjectId"] == usd ? "bank" : e["subjectName"].get<std::string>();
      by_name[name] = {e["debitAmount"], e["creditAmount"]};
      if (name == "bank") {
        EXPECT_EQ(e["originalAmount"], "0.00");
        EXPECT_TRUE(e["rate"].is_string());
      }
    }
    return by_name;
  };
  const auto may_sides = sides(first_id);
  EXPECT_EQ(may_sides, (std::map<std::string, std::pair<double, double>>{{"bank", {150.0, 0.0}}, {"汇兑损益", {0.0, 150.0}}}));
  bool bank_line = false;
  for (const auto& e : voucher.json["entries"])
    if (e["subjectId"] == usd) bank_line = e["rate"] == "7.25";
  EXPECT_TRUE(bank_line);

  // Generating again replaces the unposted voucher instead of adding a second one.
  Reply again = post("closing/revaluation", {{"periodId", may}});
  ASSERT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(get("vouchers/" + first_id).status, 404);
  const std::string second_id = again.json["voucherId"];
  post_voucher(second_id);

  // Posted, it is part of the balance: nothing is left to revalue at the same rate.
  Reply settled = post("closing/revaluation", {{"periodId", may}});
  ASSERT_EQ(settled.status, 200) << settled.body;
  // The posted 150.00 makes the booked balance 7250.00 at the same rate, so no voucher is made.
  EXPECT_TRUE(settled.json["voucherId"].is_null());
  EXPECT_EQ(settled.json["subjects"][0]["difference"], "0.00");
  EXPECT_EQ(get("vouchers/" + second_id).json["voucherStatus"], 3);

  // A fall in June books a loss the other way round, against the balance already revalued.
  own_rate("USD", "2033-06-30", "7.0");
  Reply june = post("closing/revaluation", {{"periodId", period_id("203306")}});
  ASSERT_EQ(june.status, 200) << june.body;
  // The June rate of 7.0 values the dollars at 1000 × 7.0 = 7000.00, and 7000.00 − 7250.00 gives
  // −250.00. The bank is credited and 汇兑损益 is debited.
  EXPECT_EQ(june.json["subjects"][0]["bookedBalance"], "7250.00");
  EXPECT_EQ(june.json["subjects"][0]["difference"], "-250.00");
  EXPECT_EQ(sides(june.json["voucherId"].get<std::string>()),
            (std::map<std::string, std::pair<double, double>>{{"bank", {0.0, 250.0}}, {"汇兑损益", {250.0, 0.0}}}));
  post_voucher(june.json["voucherId"]);

  // The balances and the general ledger carry the dollars beside the yuan; revaluing moved only the yuan.
  std::string code;
  // The subject code is taken from the bank line of a stored voucher, for the balance and ledger
  // queries.
  const Reply revalued = get("vouchers/" + second_id);
  for (const auto& e : revalued.json["entries"])
    if (e["subjectId"] == usd) code = e["subjectCode"];
  Reply balance = post("subject-balance/balances", {{"startPeriod", "203306"}, {"amountType", "END_BALANCE"},
                                                    {"subjectCodes", json::array({code, "6001"})}});
  ASSERT_EQ(balance.status, 200) << balance.body;
  // Cents are written with digit separators: 7000'00 is 7000.00 yuan after June's revaluation, and
  // 1000'00 is the unchanged 1000.00 dollars.
  EXPECT_EQ(balance.json["balancesCents"][code], 7000'00) << balance.body;
  EXPECT_EQ(balance.json["originals"][code]["currency"], "USD");
  EXPECT_EQ(balance.json["originals"][code]["cents"], 1000'00);
  EXPECT_FALSE(balance.json["originals"].contains("6001")) << "kept in yuan";
  Reply ledger = post("general-ledger/listInfo", {{"pageNum", 1}, {"pageSize", 20}, {"subjectId", usd}, {"period", "203305"}});
  ASSERT_EQ(ledger.status, 200) << ledger.body;
  ASSERT_EQ(ledger.json["rows"].size(), 1u) << ledger.body;
  const json& may_row = ledger.json["rows"][0];
  // May's row holds the dollar deposit and the 150.00 revaluation. The revaluation booked an
  // original of 0, so the dollar totals show only the deposit.
  EXPECT_EQ(may_row["endBalanceCents"], 7250'00);
  EXPECT_EQ(may_row["originalCurrency"], "USD");
  EXPECT_EQ(may_row["originalBeginBalanceCents"], 0);
  EXPECT_EQ(may_row["originalDebitTotalCents"], 1000'00);
  EXPECT_EQ(may_row["originalEndBalanceCents"], 1000'00);
}

// The only EUR rate is on 2033-08-05, and none falls on 2033-09-30. The September revaluation is
// refused with 409, and the refusal names EUR.
TEST_F(ForeignCurrencyApi, RevaluationWithoutAPeriodEndRateIsRefusedNamingTheCurrency) {
  const std::string eur = bank_subject("德意志银行欧元户", "EUR");
  own_rate("EUR", "2033-08-05", "7.8");
  own_rate("USD", "2033-09-30", "7.2");  // the other suites' dollar accounts have their rate
  Reply made = save(deposit(eur, "2033-08-05", 1, "78.00", {{"originalAmount", "10.00"}, {"rate", "7.8"}}));
  ASSERT_EQ(made.status, 201) << made.body;
  post_voucher(made.json["voucherId"]);
  Reply refused = post("closing/revaluation", {{"periodId", period_id("203309")}});
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_NE(refused.body.find("EUR"), std::string::npos) << refused.body;
}

}  // namespace
}  // namespace tovrel::testing
