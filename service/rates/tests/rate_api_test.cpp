// The exchange-rate calls against the real service: the demo company's daily rates, the company's
// own rate set and removed, refusals, the day's report and its organisation header.
#include <cstdio>
#include <map>
#include <regex>

#include "date.h"
#include "migration/tabular_file.h"
#include "tests/http/service_fixture.h"
#include "tests/support/workbook_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Each test signs in as the demo company's administrator; day and save act as that admin unless
// another signed-in user is passed.
class RateApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
  }
  Reply day(const std::string& byday, const SignedIn* who = nullptr) {
    return client().get("finance/erp/exchangeRate/getMyCurrencyRate?byday=" + byday, (who ? *who : admin).auth());
  }
  Reply save(const json& body, const SignedIn* who = nullptr) {
    return client().post("finance/erp/exchangeRate/saveMyCurrencyRate", body, (who ? *who : admin).auth());
  }
  // Returns the named currency's row from the day list, or null when the day has none; the status
  // check is an EXPECT, so the test goes on after a failure.
  json row(const std::string& byday, const std::string& currency) {
    Reply r = day(byday);
    EXPECT_EQ(r.status, 200) << r.body;
    for (const auto& x : r.json)
      if (x["name"] == currency) return x;
    return nullptr;
  }
  SignedIn admin;
};

// Every currency the demo stores sell in has its rates, so no figure of theirs is left out.
TEST_F(RateApi, DemoCompanyHasTwoYearsOfDailyRatesForEveryCurrencyItSellsIn) {
  const std::string today = today_local().to_string();
  // The fixed day is skipped if it lies after today, comparing the YYYY-MM-DD strings as text.
  for (const std::string& d : {today, std::string("2025-02-15")}) {
    if (d > today) continue;
    Reply r = day(d);
    ASSERT_EQ(r.status, 200) << r.body;
    std::set<std::string> names;
    for (const auto& x : r.json) {
      names.insert(x["name"]);
      EXPECT_TRUE(x["price"].is_string()) << x.dump();
    }
    // The set must match exactly, so a currency added to or missing from the demo seed fails here.
    EXPECT_EQ(names, (std::set<std::string>{"AUD", "CAD", "EUR", "GBP", "JPY", "MXN", "PLN", "SEK", "USD"})) << d;
  }
  const double usd = std::stod(row(today, "USD")["price"].get<std::string>());
  EXPECT_GT(usd, 6.5);
  EXPECT_LT(usd, 7.8);
  // Demo rates reach back two years, so a day far earlier has no rows and the call still answers
  // 200.
  Reply before = day("2000-01-01");
  ASSERT_EQ(before.status, 200);
  EXPECT_EQ(before.json, json::array()) << "a day without rates answers an empty list";
}

TEST_F(RateApi, OwnRateIsSetBesideTheOfficialOneAndRemovedWithZero) {
  const std::string d = "2025-06-10";
  const json official = row(d, "GBP");
  ASSERT_TRUE(official.is_object());
  // An empty id means the company has no own rate that day, because row_json prints the id only
  // beside an own rate.
  EXPECT_EQ(official["id"], "");
  EXPECT_TRUE(official["myprice"].is_null());

  // myprice is sent as the JSON number 9.25 and comes back as the text "9.25" by its shortest
  // spelling; the price field in the body is ignored.
  ASSERT_EQ(save({{"name", "GBP"}, {"symbol", "£"}, {"price", 9.25}, {"myprice", 9.25}, {"byday", d}}).status, 204);
  const json mine = row(d, "GBP");
  EXPECT_NE(mine["id"], "");
  EXPECT_EQ(mine["myprice"], "9.25");
  EXPECT_EQ(mine["price"], official["price"]) << "the official rate is never taken from the page";

  // A second save for the same day overwrites the own rate on the same row.
  ASSERT_EQ(save({{"id", mine["id"]}, {"name", "GBP"}, {"price", "9.3"}, {"myprice", "9.3"}, {"byday", d}}).status, 204);
  EXPECT_EQ(row(d, "GBP")["myprice"], "9.3");
  ASSERT_EQ(save({{"id", mine["id"]}, {"name", "GBP"}, {"price", "0.00"}, {"myprice", "0.00"}, {"byday", d}}).status, 204);
  EXPECT_TRUE(row(d, "GBP")["myprice"].is_null()) << "\"0.00\" clears like 0";
  // The rate is set again without an id and then cleared with the number 0, so both the text and
  // the numeric clearing paths run.
  ASSERT_EQ(save({{"name", "GBP"}, {"myprice", "9.3"}, {"byday", d}}).status, 204);
  ASSERT_EQ(save({{"id", row(d, "GBP")["id"]}, {"name", "GBP"}, {"price", 0}, {"myprice", 0}, {"byday", d}}).status, 204);
  const json cleared = row(d, "GBP");
  // The official rate keeps the row alive, and the id reads empty only because no own rate
  // remains.
  EXPECT_EQ(cleared["id"], "");
  EXPECT_TRUE(cleared["myprice"].is_null());
  EXPECT_EQ(cleared["price"], official["price"]);
}

TEST_F(RateApi, RefusesWhatIsNoRate) {
  struct Case {
    json body;
    int status;
  };
  // Cases: a negative number, letters, a seventh decimal, month 13, a missing day, the book
  // currency, a currency name instead of a code, and a missing name; each must answer 400.
  for (const auto& c : std::vector<Case>{{{{"name", "USD"}, {"myprice", -1}, {"byday", "2025-06-10"}}, 400},
                                         {{{"name", "USD"}, {"myprice", "abc"}, {"byday", "2025-06-10"}}, 400},
                                         {{{"name", "USD"}, {"myprice", "7.1234567"}, {"byday", "2025-06-10"}}, 400},
                                         {{{"name", "USD"}, {"myprice", "7.1"}, {"byday", "2025-13-10"}}, 400},
                                         {{{"name", "USD"}, {"myprice", "7.1"}}, 400},
                                         {{{"name", "CNY"}, {"myprice", "1"}, {"byday", "2025-06-10"}}, 400},
                                         {{{"name", "US Dollar"}, {"myprice", "7.1"}, {"byday", "2025-06-10"}}, 400},
                                         {{{"myprice", "7.1"}, {"byday", "2025-06-10"}}, 400}}) {
    Reply r = save(c.body);
    EXPECT_EQ(r.status, c.status) << c.body.dump() << ": " << r.body;
  }
  // A day in another layout is refused rather than read as some other date.
  EXPECT_EQ(day("10/06/2025").status, 400);
}

TEST_F(RateApi, ExportIsTheDaysSheetAndChecksTheOrganisationHeader) {
  const std::string path = "finance/erp/exchangeRate/downFinRate?byday=2025-06-10";
  // The organisation comes from the x-org-id header, which is the value the 403 case below
  // changes.
  Reply ok = client().get(path, {admin.access_token, ""}, {{"x-org-id", admin.org_id}});
  ASSERT_EQ(ok.status, 200) << ok.body;
  EXPECT_EQ(ok.body.substr(0, 2), "PK") << "an .xlsx file";
  EXPECT_NE(ok.headers.find("Content-Disposition"), ok.headers.end());
  // Rates are number cells, so the sheet can compute with them: a text cell would hold the digits
  // in a string element instead of a value.
  ASSERT_EQ(save({{"name", "GBP"}, {"myprice", "9.3456"}, {"byday", "2025-06-10"}}).status, 204);
  const std::string sheet =
      part_of(client().get(path, {admin.access_token, ""}, {{"x-org-id", admin.org_id}}).body, "xl/worksheets/sheet1.xml");
  std::smatch own;
  // Rows follow of_day's order by code (AUD, CAD, EUR, GBP), so GBP's own rate sits in column E of
  // sheet row 5, below the header; the regex captures that cell's value element.
  ASSERT_TRUE(std::regex_search(sheet, own, std::regex(R"(<c r="E5" s="\d+"><v>([^<]+)</v>)"))) << sheet.substr(0, 3000);
  char shown[32];
  // Printing with 15 significant digits hides any binary tail of the stored double.
  std::snprintf(shown, sizeof shown, "%.15g", std::stod(own[1].str()));  // what a spreadsheet program shows
  EXPECT_EQ(std::string(shown), "9.3456");
  // The effective time is a date cell: the moment of the company's own rate, else the rate day.
  auto read = migration::read_xlsx(client().get(path, {admin.access_token, ""}, {{"x-org-id", admin.org_id}}).body, {});
  ASSERT_TRUE(read) << read.error().message;
  std::map<std::string, std::string> effective;
  // Maps column 1 (the code) to column 5 (the effective time) for every row, header included.
  for (std::size_t r = 0; r < read->rows.size(); ++r) effective[read->cell(r, 1)] = read->cell(r, 5);
  EXPECT_EQ(effective["GBP"], row("2025-06-10", "GBP")["utctime"]);
  // USD's cell is expected to be the bare rate day, the case with no own rate.
  EXPECT_EQ(effective["USD"], "2025-06-10");
  // The date cells hold no text, so the day's string must not appear anywhere in the sheet XML.
  EXPECT_EQ(sheet.find("2025-06-10"), std::string::npos) << "no day written as text";
  const SignedIn other = second_admin();
  // The token is valid, but the organisation is one the admin does not belong to, so the answer
  // must be 403 and not an empty sheet.
  Reply foreign = client().get(path, {admin.access_token, ""}, {{"x-org-id", other.org_id}});
  EXPECT_EQ(foreign.status, 403) << foreign.body;
  // A request without any credentials gets 401.
  EXPECT_EQ(client().get(path).status, 401);
}

TEST_F(RateApi, HistoryListsACurrencysDaysInOrder) {
  auto history = [&](const std::string& query) {
    return client().get("finance/erp/exchangeRate/history?" + query, admin.auth());
  };
  // The code is sent in lower case and normalised by currency_code; the span covers ten inclusive
  // days, one row each, oldest first.
  Reply r = history("currency=jpy&fromDate=2025-06-01&toDate=2025-06-10");
  ASSERT_EQ(r.status, 200) << r.body;
  ASSERT_EQ(r.json.size(), 10u);
  EXPECT_EQ(r.json.front()["byday"], "2025-06-01");
  EXPECT_EQ(r.json.back()["byday"], "2025-06-10");
  for (const auto& day : r.json) EXPECT_EQ(day["name"], "JPY");
  // 2020-01-01 plus 800 days falls before 2025-06-10, so the span is refused.
  EXPECT_EQ(history("currency=JPY&fromDate=2020-01-01&toDate=2025-06-10").status, 400) << "more than 800 days";
  EXPECT_EQ(history("currency=JPYX").status, 400);
  // ISK is a valid code with no stored rates, so the answer is an empty list and not an error.
  EXPECT_EQ(history("currency=ISK&fromDate=2025-06-01&toDate=2025-06-10").json, nlohmann::json::array())
      << "a currency without rates has no history";
  EXPECT_EQ(history("currency=XYZ").status, 400) << "not a currency at all";
  // A bad fromDate is refused even though toDate defaults to today.
  EXPECT_EQ(history("currency=USD&fromDate=2025-13-01").status, 400);
}

TEST_F(RateApi, AnotherCompanySeesNoneOfOurRates) {
  const SignedIn other = second_admin();
  // The second company sees nothing on a day for which the demo company has rates.
  Reply r = day("2025-06-10", &other);
  ASSERT_EQ(r.status, 200);
  EXPECT_EQ(r.json, json::array());
  // This save is written under the other admin's organisation, so the demo company's AUD row for
  // that day still shows no own rate.
  ASSERT_EQ(save({{"name", "AUD"}, {"myprice", "4.5"}, {"byday", "2025-06-11"}}, &other).status, 204);
  EXPECT_TRUE(row("2025-06-11", "AUD")["myprice"].is_null()) << "their own rate is theirs";
}

}  // namespace
}  // namespace tovrel::testing
