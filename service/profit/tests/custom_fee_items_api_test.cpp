// Custom fee items against the real service and a fresh database: paging, names as the formula
// needs them, and one organisation never seeing or changing another's items.
#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Each test gets a freshly signed-in admin of the demo organisation and of a second one; the
// helpers post JSON to the userItem calls with the chosen admin's credentials.
class CustomFeeItemsApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
    other = second_admin();
  }

  Reply post(const std::string& call, const json& body, const SignedIn& who) {
    return client().post("finance/erp/fin/userItem/" + call, body, who.auth());
  }
  // A null id asks for a new item and an existing id renames it, so both adding and renaming go
  // through this one call.
  Reply save(const json& id, const std::string& name, const SignedIn& who) { return post("saveFinItemName", {{"id", id}, {"name", name}}, who); }
  // Returns the new item's id, or an empty string when the reply has none, after recording a
  // failure for any status other than 200.
  std::string add(const std::string& name, const SignedIn& who) {
    Reply r = save(nullptr, name, who);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json.value("id", "");
  }
  Reply remove(const std::string& id, const SignedIn& who) { return post("deleteFinItem", {{"id", id}}, who); }
  json list(const SignedIn& who, int page = 1, int size = 100) {
    Reply r = post("getFinList", {{"page", page}, {"size", size}}, who);
    EXPECT_EQ(r.status, 200) << r.body;
    return r.json;
  }
  // Searches only the first page of up to 100 rows, newest first, and yields JSON null when the id
  // is not there, which the tests check with is_null.
  json find(const std::string& id, const SignedIn& who) {
    const json page = list(who);
    for (const auto& row : page["rows"])
      if (row["id"] == id) return row;
    return nullptr;
  }

  SignedIn admin, other;
};

// The stored name loses its surrounding spaces, a fresh item is not in use, saving an item under
// its unchanged name is no clash, and a second delete answers 404.
TEST_F(CustomFeeItemsApi, AnItemIsAddedTrimmedListedRenamedAndDeleted) {
  const std::string id = add("  海运空运分摊费 ", admin);
  json row = find(id, admin);
  ASSERT_TRUE(row.is_object());
  EXPECT_EQ(row["name"], "海运空运分摊费");
  EXPECT_EQ(row["isused"], false);
  EXPECT_EQ(row["createdate"].get<std::string>().size(), 19u) << row["createdate"];

  Reply renamed = save(id, "头程分摊", admin);
  ASSERT_EQ(renamed.status, 200) << renamed.body;
  EXPECT_EQ(renamed.json["id"], id);
  EXPECT_EQ(find(id, admin)["name"], "头程分摊");
  EXPECT_EQ(save(id, "头程分摊", admin).status, 200) << "keeping its own name";

  EXPECT_EQ(remove(id, admin).status, 204);
  EXPECT_TRUE(find(id, admin).is_null());
  EXPECT_EQ(remove(id, admin).status, 404);
}

TEST_F(CustomFeeItemsApi, NamesAreRefusedWithTheReason) {
  add("一二三四五六七八九十", admin);  // ten characters: accepted
  struct Case {
    std::string name;
    int status;
  };
  // Blank, eleven characters, a name the rules refuse outright and one holding an operator are
  // 400; the ten-character name already added is 409 as a duplicate; every refusal carries a
  // message.
  for (const auto& [name, status] : std::vector<Case>{{"   ", 400},
                                                     {"一二三四五六七八九十一", 400},
                                                     {"采购成本", 400},
                                                     {"头程+尾程", 400},
                                                     {"一二三四五六七八九十", 409}}) {
    Reply r = save(nullptr, name, admin);
    EXPECT_EQ(r.status, status) << name << ": " << r.body;
    EXPECT_FALSE(r.json.value("message", "").empty()) << name;
  }
  const std::string second = add("二号费用", admin);
  EXPECT_EQ(save(second, "一二三四五六七八九十", admin).status, 409) << "renaming onto another item's name";
  EXPECT_EQ(save("987654321", "不存在的", admin).status, 404);
}

// Uses the second company and counts from its existing total. With 12 new items and pages of 10,
// page one is full and starts with the last one added, and page two holds the 2 remaining new
// items plus up to 8 older ones, min(10, before + 2).
TEST_F(CustomFeeItemsApi, ThePageHoldsItsRowsNewestFirstWithTheTotal) {
  const SignedIn fresh = sign_in(std::string(demo::kSecondCompany), "admin");
  const std::size_t before = list(fresh)["total"].get<std::size_t>();
  std::vector<std::string> ids;
  for (int i = 0; i < 12; ++i) ids.push_back(add("分页" + std::to_string(i), fresh));
  json first = list(fresh, 1, 10);
  EXPECT_EQ(first["total"].get<std::size_t>(), before + 12);
  ASSERT_EQ(first["rows"].size(), 10u);
  EXPECT_EQ(first["rows"][0]["id"], ids.back());
  json second = list(fresh, 2, 10);
  EXPECT_EQ(second["rows"].size(), std::min<std::size_t>(10, before + 2));
  EXPECT_EQ(post("getFinList", {{"page", 0}, {"size", 10}}, fresh).status, 400);
  for (const auto& id : ids) EXPECT_EQ(remove(id, fresh).status, 204);
}

// Another organisation gets the same 404 as for an id that does not exist at all, for reading,
// renaming and deleting alike.
TEST_F(CustomFeeItemsApi, AnotherOrganisationNeitherSeesNorChangesTheItems) {
  const std::string mine = add("只属于演示", admin);
  EXPECT_TRUE(find(mine, other).is_null());
  EXPECT_EQ(save(mine, "改掉", other).status, 404);
  EXPECT_EQ(remove(mine, other).status, 404);
  EXPECT_EQ(find(mine, admin)["name"], "只属于演示");
  // Names are unique per organisation only.
  const std::string theirs = add("只属于演示", other);
  EXPECT_NE(theirs, mine);
  EXPECT_EQ(remove(theirs, other).status, 204);
  EXPECT_EQ(remove(mine, admin).status, 204);
}

// The two names differ only by a trailing character, so only the exact term in the saved formula
// marks an item used; while used it can be neither deleted nor renamed, the 409 naming it, and
// saving a formula without the term frees it again.
TEST_F(CustomFeeItemsApi, AnItemTheSavedFormulaUsesIsShownInUseAndNeitherDeletedNorRenamed) {
  const std::string used = add("公式运费", admin), unused = add("公式运费用", admin);
  auto save_formula = [&](const std::string& formula) {
    return client().post("finance/erp/fin/settlementFormula/formulaSave", {{"formuladata", formula}, {"pricetype", "1"}}, admin.auth());
  };
  ASSERT_EQ(save_formula("采购成本+公式运费*2").status, 200);
  EXPECT_EQ(find(used, admin)["isused"], true);
  EXPECT_EQ(find(unused, admin)["isused"], false) << "a longer name is another term";

  Reply refused = remove(used, admin);
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_NE(refused.json.value("message", "").find("公式运费"), std::string::npos) << refused.body;
  EXPECT_EQ(save(used, "改名运费", admin).status, 409);
  EXPECT_EQ(find(used, admin)["name"], "公式运费");
  EXPECT_EQ(remove(unused, admin).status, 204);
  // Nothing of this shows in another organisation.
  EXPECT_TRUE(find(used, other).is_null());

  ASSERT_EQ(save_formula("采购成本").status, 200);
  EXPECT_EQ(find(used, admin)["isused"], false);
  EXPECT_EQ(remove(used, admin).status, 204);
}

// The delete call also reads the id from the query string when the body is an empty object.
TEST_F(CustomFeeItemsApi, TheIdMayComeInTheQuery) {
  const std::string id = add("查询删除", admin);
  EXPECT_EQ(client().post("finance/erp/fin/userItem/deleteFinItem?id=" + id, json::object(), admin.auth()).status, 204);
  EXPECT_TRUE(find(id, admin).is_null());
}

}  // namespace
}  // namespace tovrel::testing
