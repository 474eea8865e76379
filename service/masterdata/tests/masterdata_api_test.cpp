/*
 * Exercises the master data lists over HTTP against the service and its demo seed. The tests cover
 * the scope tree's shape, per-organisation isolation of the account, warehouse and auxiliary
 * lists, exact money text on fund accounts, warehouse type filtering, auxiliary item lookup by
 * type id, and sign-in and permission checks. Expected names and counts are the ones
 * demo_masterdata inserts for the demo and second organisations.
 */
#include <regex>
#include <set>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using MasterdataApi = ServiceSuite<DefaultService>;

// Collects each item's "name", or an empty string when it has none, so a reply can be compared
// with a plain list in order.
std::vector<std::string> names(const nlohmann::json& list) {
  std::vector<std::string> out;
  for (const auto& item : list) out.push_back(item.value("name", ""));
  return out;
}

TEST_F(MasterdataApi, ScopeTreeHasTheDemoSellersStoresOnNorthAmericanAndEuropeanMarketplaces) {
  Reply r = client().get("marketplaces/tree", demo_admin().auth());
  ASSERT_EQ(r.status, 200) << r.body;
  ASSERT_TRUE(r.json.is_array());
  // The demo seller has stores on two platforms; amazon comes first because its first store was
  // inserted first and shops are read by id.
  ASSERT_GE(r.json.size(), 2u);
  EXPECT_EQ(r.json[0]["platformType"], "amazon");
  std::set<std::string> countries;
  for (const auto& shop : r.json[0]["shops"]) {
    EXPECT_TRUE(shop["id"].is_string());
    for (const auto& m : shop["marketplaces"]) countries.insert(m["countryCode"].get<std::string>());
    EXPECT_FALSE(shop["owners"].empty()) << shop.dump();
  }
  for (const char* expected : {"US", "CA", "UK", "DE", "FR"}) EXPECT_TRUE(countries.count(expected)) << expected;
}

TEST_F(MasterdataApi, EachOrganisationSeesOnlyItsOwnLists) {
  const auto demo = demo_admin().auth();
  const auto second = second_admin().auth();
  // Each case pairs a string only the demo organisation has with one only the second has; the demo
  // string must not appear in the second organisation's reply.
  struct Case {
    std::string path, demo_has, second_has;
  };
  const std::vector<Case> cases = {
      {"finance/erp/account/getAccountAll", "招商银行基本户", "云帆农行基本户"},
      {"supply/warehouse/getlist", "深圳龙华自营仓", "杭州自营仓"},
      {"finance/accounting/auxiliary-types/list", "供应商", "客户"},
  };
  for (const auto& c : cases) {
    Reply mine = client().get(c.path, demo);
    Reply theirs = client().get(c.path, second);
    ASSERT_EQ(mine.status, 200) << c.path << mine.body;
    ASSERT_EQ(theirs.status, 200) << c.path << theirs.body;
    EXPECT_NE(mine.body.find(c.demo_has), std::string::npos) << c.path;
    EXPECT_EQ(theirs.body.find(c.demo_has), std::string::npos) << c.path << " leaks into the second organisation";
    EXPECT_NE(theirs.body.find(c.second_has), std::string::npos) << c.path;
  }
  Reply tree = client().get("marketplaces/tree", second);
  ASSERT_EQ(tree.status, 200);
  // The second organisation has one store on one platform, so its tree has a single entry and no
  // demo store names.
  EXPECT_EQ(tree.json.size(), 1u);
  EXPECT_EQ(tree.body.find("Tovrel"), std::string::npos);
}

TEST_F(MasterdataApi, FundAccountsCarryNumberBankAndAnExactBalance) {
  Reply r = client().get("finance/erp/account/getAccountAll", demo_admin().auth());
  ASSERT_EQ(r.status, 200) << r.body;
  const auto& first = r.json.at(0);
  EXPECT_EQ(first["name"], "招商银行基本户");
  EXPECT_EQ(first["bankName"], "招商银行深圳分行");
  EXPECT_EQ(first["accountNo"], "7559 0123 4567 001");
  // The figure itself follows the demo journal and the demo payments, which are dated from today;
  // that the balance is what its postings add up to is the funds tests' business.
  ASSERT_TRUE(first["balance"].is_string()) << "money travels as exact decimal text";
  // Two decimal places and an optional minus sign: "286452.37" matches, while "286452.4" or a JSON
  // number would not.
  EXPECT_TRUE(std::regex_match(first["balance"].get<std::string>(), std::regex("-?[0-9]+\\.[0-9]{2}"))) << first["balance"];
  EXPECT_EQ(first["currency"], "CNY");
}

TEST_F(MasterdataApi, WarehousesFilterByTypeAndAllWithoutOne) {
  const auto auth = demo_admin().auth();
  EXPECT_EQ(names(client().get("supply/warehouse/getlist?warehouseType=self", auth).json),
            (std::vector<std::string>{"深圳龙华自营仓", "义乌自营仓"}));
  // Five demo warehouses without a filter; an unknown type and a quoted OR clause both match none.
  EXPECT_EQ(client().get("supply/warehouse/getlist", auth).json.size(), 5u);
  EXPECT_EQ(client().get("supply/warehouse/getlist?warehouseType=moon", auth).json.size(), 0u);
  EXPECT_EQ(client().get("supply/warehouse/getlist?warehouseType=self'%20OR%20'1'='1", auth).json.size(), 0u)
      << "the type is a value, never SQL";
}

TEST_F(MasterdataApi, AuxiliaryItemsFollowTheirTypeAndRefuseABadTypeId) {
  const auto auth = demo_admin().auth();
  Reply types = client().get("finance/accounting/auxiliary-types/list", auth);
  ASSERT_EQ(types.status, 200);
  std::string supplier_id;
  for (const auto& t : types.json)
    if (t["typeCode"] == "supplier") supplier_id = t["id"];
  ASSERT_FALSE(supplier_id.empty());

  Reply items = client().get("finance/accounting/auxiliary-items/list?typeId=" + supplier_id, auth);
  ASSERT_EQ(items.status, 200) << items.body;
  EXPECT_EQ(items.json.size(), 3u);
  // The types list gives its id as text while items give typeId as a number, so the number is
  // turned to text for the comparison.
  for (const auto& item : items.json) EXPECT_EQ(std::to_string(item["typeId"].get<long long>()), supplier_id);
  // Without typeId the list holds items of every type, so it is longer than the three supplier
  // items.
  EXPECT_GT(client().get("finance/accounting/auxiliary-items/list", auth).json.size(), items.json.size());

  for (const char* bad : {"abc", "-1", "1;DROP"}) {
    Reply r = client().get(std::string("finance/accounting/auxiliary-items/list?typeId=") + bad, auth);
    EXPECT_EQ(r.status, 400) << bad;
    EXPECT_FALSE(r.message().empty());
  }

  // Another organisation's type id finds none of this organisation's items.
  EXPECT_TRUE(client().get("finance/accounting/auxiliary-items/list?typeId=" + supplier_id, second_admin().auth()).json.empty());
}

TEST_F(MasterdataApi, ListsNeedASignedInFinanceUser) {
  EXPECT_EQ(client().get("marketplaces/tree").status, 401);
  // The second organisation's viewer is signed in but is still refused, with 403 rather than 401.
  EXPECT_EQ(client().get("finance/erp/account/getAccountAll", second_viewer().auth()).status, 403);
}

}  // namespace
}  // namespace tovrel::testing
