// The auxiliary type and item calls against the real service and a fresh database.
#include <map>

#include "date.h"
#include "migration/tabular_file.h"
#include "tests/http/service_fixture.h"
#include "tests/support/workbook_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Each test gets a fresh service and database; admin is signed in once per test through
// demo_admin.
class AuxiliaryApi : public ServiceSuite<DefaultService> {
 protected:
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
  }

  // Wraps PUT so a test can choose which signed-in user sends it, as the cross-organisation checks
  // do.
  Reply put(const std::string& path, const json& body, const SignedIn& who) { return c.put(path, body, who.auth()); }

  // Fails the test unless creation returns 201; if the reply has no id, an empty string is
  // returned.
  std::string make_type(const std::string& code, const std::string& name) {
    Reply r = c.post("finance/accounting/auxiliary-types", {{"typeCode", code}, {"typeName", name}}, admin.auth());
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json.value("id", "");
  }
  // Items default to status 1; extra is merged last, so a case can override any field, including
  // typeId.
  Reply post_item(const std::string& type_id, const std::string& code, const std::string& name, json extra = json::object()) {
    json body = {{"typeId", type_id}, {"itemCode", code}, {"itemName", name}, {"status", 1}};
    body.update(extra);
    return c.post("finance/accounting/auxiliary-items", body, admin.auth());
  }
  std::string make_item(const std::string& type_id, const std::string& code, const std::string& name) {
    Reply r = post_item(type_id, code, name);
    EXPECT_EQ(r.status, 201) << r.body;
    return r.json.value("id", "");
  }

  // Shared by every helper and test body; requests differ only in the auth header.
  ApiClient c = client();
  SignedIn admin;
};

TEST_F(AuxiliaryApi, TypesAreSavedWithUniqueCodesAndFiltered) {
  const std::string dept = make_type("DEPT", "部门");
  struct Case {
    const char* name;
    json body;
    int http;
  };
  // Codes are compared after trimming, so " DEPT " collides with DEPT, and the name " 员工 " is
  // still accepted.
  const std::vector<Case> cases = {
      {"blank name", {{"typeCode", "EMP"}, {"typeName", "  "}}, 400},
      {"blank code", {{"typeCode", ""}, {"typeName", "员工"}}, 400},
      {"code taken", {{"typeCode", "DEPT"}, {"typeName", "另一个部门"}}, 409},
      {"code taken after trimming", {{"typeCode", " DEPT "}, {"typeName", "部门2"}}, 409},
      {"new code", {{"typeCode", "EMP"}, {"typeName", " 员工 "}}, 201},
  };
  for (const auto& k : cases) {
    Reply r = c.post("finance/accounting/auxiliary-types", k.body, admin.auth());
    EXPECT_EQ(r.status, k.http) << k.name << ": " << r.body;
    // Every refusal must carry a message for the user, whatever its status.
    if (r.status >= 400) EXPECT_FALSE(r.message().empty()) << k.name;
  }
  Reply detail = c.get("finance/accounting/auxiliary-types/" + dept, admin.auth());
  ASSERT_EQ(detail.status, 200) << detail.body;
  EXPECT_EQ(detail.json["typeName"], "部门");

  // Renaming keeps the code free for itself; taking another type's code is refused.
  EXPECT_EQ(put("finance/accounting/auxiliary-types", {{"typeId", dept}, {"typeCode", "DEPT"}, {"typeName", "部门（新）"}}, admin).status, 200);
  EXPECT_EQ(put("finance/accounting/auxiliary-types", {{"typeId", dept}, {"typeCode", "EMP"}, {"typeName", "部门"}}, admin).status, 409);
  // The refused rename left the earlier successful rename in place.
  EXPECT_EQ(c.get("finance/accounting/auxiliary-types/" + dept, admin.auth()).json["typeName"], "部门（新）");

  struct Filter {
    std::string query;
    std::vector<std::string> codes;
  };
  // The name filter matches part of a name, so "（新）" finds the renamed DEPT type; "emp%" and ZZZ
  // match nothing.
  for (const auto& f : std::vector<Filter>{{"typeCode=EMP", {"EMP"}},
                                           {"typeName=" + url_encode("（新）"), {"DEPT"}},
                                           {"typeCode=emp%25", {}},
                                           {"typeCode=ZZZ", {}}}) {
    Reply r = c.get("finance/accounting/auxiliary-types/list?pageNum=1&pageSize=1000&" + f.query, admin.auth());
    ASSERT_EQ(r.status, 200) << r.body;
    std::vector<std::string> codes;
    for (const auto& t : r.json) codes.push_back(t["typeCode"]);
    EXPECT_EQ(codes, f.codes) << f.query;
  }

  // Another organisation sees none of it and may use the same code.
  const SignedIn other = second_admin();
  // Another organisation's type id answers 404 to read, delete and update alike.
  EXPECT_EQ(c.get("finance/accounting/auxiliary-types/" + dept, other.auth()).status, 404);
  EXPECT_EQ(c.del("finance/accounting/auxiliary-types/" + dept, other.auth()).status, 404);
  EXPECT_EQ(put("finance/accounting/auxiliary-types", {{"typeId", dept}, {"typeCode", "X"}, {"typeName", "X"}}, other).status, 404);
  EXPECT_EQ(c.post("finance/accounting/auxiliary-types", {{"typeCode", "DEPT"}, {"typeName", "部门"}}, other.auth()).status, 201);
}

TEST_F(AuxiliaryApi, ItemsAreUniquePerTypeAndPaged) {
  const std::string proj = make_type("PROJ", "项目");
  const std::string region = make_type("REGION", "区域");
  // Codes are zero-padded (P01 … P12) so code order equals numeric order in the paging checks.
  for (int i = 1; i <= 12; ++i) make_item(proj, "P" + std::string(i < 10 ? "0" : "") + std::to_string(i), "项目" + std::to_string(i));
  struct Case {
    const char* name;
    std::string type;
    std::string code;
    json extra;
    int http;
  };
  const std::vector<Case> cases = {
      {"code taken in its type", proj, "P01", json::object(), 409},
      {"same code in another type", region, "P01", json::object(), 201},
      {"no type", "", "Q01", json::object(), 400},
      {"unknown type", "99999999", "Q01", json::object(), 400},
      {"bad status", proj, "Q02", {{"status", 3}}, 400},
      {"bad date", proj, "Q03", {{"createdTime", "2031-02-30"}}, 400},
  };
  for (const auto& k : cases) {
    json extra = k.extra;
    // Setting typeId to null in extra overrides the placeholder type that post_item receives.
    if (k.type.empty()) extra["typeId"] = nullptr;
    Reply r = post_item(k.type.empty() ? proj : k.type, k.code, "名称", extra);
    EXPECT_EQ(r.status, k.http) << k.name << ": " << r.body;
  }

  // The page asks for pages; the item picker for every item of the type at once.
  const std::string list = "finance/accounting/auxiliary-items/list?typeId=" + proj;
  // With 12 items and a page size of 10, page 2 holds two rows, and P11 comes first in code order.
  Reply page2 = c.get(list + "&pageNum=2&pageSize=10", admin.auth());
  ASSERT_EQ(page2.status, 200) << page2.body;
  EXPECT_EQ(page2.json["total"], 12);
  ASSERT_EQ(page2.json["rows"].size(), 2u);
  EXPECT_EQ(page2.json["rows"][0]["itemCode"], "P11");
  // Without pageNum the list is a plain array of every item of the type.
  Reply all = c.get(list, admin.auth());
  ASSERT_TRUE(all.json.is_array());
  EXPECT_EQ(all.json.size(), 12u);
  // P1 as part of a code matches P10 to P12 but not P01, hence 3.
  EXPECT_EQ(c.get(list + "&pageNum=1&pageSize=10&itemCode=P1", admin.auth()).json["total"], 3);  // P10, P11, P12
  EXPECT_EQ(c.get(list + "&pageNum=1&pageSize=10&itemName=" + url_encode("项目12"), admin.auth()).json["total"], 1);
  // Every item above was created with status 1, so status 0 matches none; status 7 is refused.
  EXPECT_EQ(c.get(list + "&pageNum=1&pageSize=10&status=0", admin.auth()).json["total"], 0);
  EXPECT_EQ(c.get(list + "&pageNum=1&pageSize=10&status=7", admin.auth()).status, 400);

  // A date given is kept; none means today; an update without one keeps the stored date.
  Reply dated = post_item(proj, "D01", "有日期", {{"createdTime", "2031-02-14"}});
  ASSERT_EQ(dated.status, 201) << dated.body;
  EXPECT_EQ(dated.json["createdTime"], "2031-02-14");
  // The update sends no createdTime, and the stored date below must survive it.
  Reply changed = put("finance/accounting/auxiliary-items",
                      {{"itemId", dated.json["id"]}, {"typeId", proj}, {"itemCode", "D01"}, {"itemName", "改名"}, {"status", 0}},
                      admin);
  ASSERT_EQ(changed.status, 200) << changed.body;
  Reply stored = c.get("finance/accounting/auxiliary-items/" + std::string(dated.json["id"]), admin.auth());
  EXPECT_EQ(stored.json["createdTime"], "2031-02-14");
  EXPECT_EQ(stored.json["itemName"], "改名");
  EXPECT_EQ(stored.json["status"], 0);

  const SignedIn other = second_admin();
  // The other organisation sees an empty list for this type id and 404s for the item.
  EXPECT_TRUE(c.get(list, other.auth()).json.empty());
  EXPECT_EQ(c.get("finance/accounting/auxiliary-items/" + std::string(dated.json["id"]), other.auth()).status, 404);
  EXPECT_EQ(c.del("finance/accounting/auxiliary-items/" + std::string(dated.json["id"]), other.auth()).status, 404);
}

TEST_F(AuxiliaryApi, WhatEntriesUseCannotBeDeleted) {
  // Sets up the accounting periods of 2031, the year the voucher below is dated in.
  ASSERT_EQ(c.get("finance/accounting/periods/initByYear?year=2031", admin.auth()).status, 200);
  const std::string type = make_type("CUSTX", "大客户");
  const std::string used = make_item(type, "C01", "沃尔玛");
  const std::string unused = make_item(type, "C02", "塔吉特");
  const std::string spare_type = make_type("SPARE", "备用");
  make_item(spare_type, "S01", "备用项");

  std::map<std::string, std::string> subjects;
  // Maps subject codes to ids from the organisation's chart, so lines can name subjects by code.
  for (const auto& s : c.get("finance/accounting/subjects/list", admin.auth()).json) subjects[s["subjectCode"]] = s["subjectId"];
  Reply v = c.post("finance/accounting/vouchers",
                   {{"voucherType", "记"}, {"voucherNo", "1"}, {"voucherDate", "2031-06-02"}, {"voucherStatus", 0},
                    {"entries", json::array({{{"summary", "应收货款"}, {"subjectId", subjects.at("100201")}, {"debitAmount", "10.00"}}})}},
                   admin.auth());
  ASSERT_EQ(v.status, 201) << v.body;
  json entry = v.json["entries"][0];
  // The full line is resent with the type and item added, tagging the saved entry through the
  // entries endpoint.
  json tagged = {{"entryId", entry["entryId"]}, {"voucherId", entry["voucherId"]}, {"entryNo", 1}, {"subjectId", entry["subjectId"]},
                 {"debitAmount", "10.00"}, {"summary", "应收货款"}, {"auxiliaryType", type}, {"auxiliaryId", used}};
  ASSERT_EQ(put("finance/accounting/entries", tagged, admin).status, 200);

  struct Case {
    std::string path;
    int http;
  };
  // Order matters: the used item and its type are refused, while the unused item and the spare
  // type go. Deleting the spare type again then finds nothing.
  for (const auto& k : std::vector<Case>{{"auxiliary-items/" + used, 409},
                                         {"auxiliary-types/" + type, 409},
                                         {"auxiliary-items/" + unused, 204},
                                         {"auxiliary-types/" + spare_type, 204},  // its unused items go with it
                                         {"auxiliary-types/" + spare_type, 404}}) {
    Reply r = c.del("finance/accounting/" + k.path, admin.auth());
    EXPECT_EQ(r.status, k.http) << k.path << ": " << r.body;
    // A refusal must state how many entries use the item or type, here one.
    if (k.http == 409) EXPECT_NE(r.message().find("1"), std::string::npos) << "names how many entries use it: " << r.message();
  }
  // A used item may not move to another type either: its entries would name a pair that does not belong together.
  const std::string elsewhere = make_type("ELSE", "其他");
  EXPECT_EQ(put("finance/accounting/auxiliary-items",
                {{"itemId", used}, {"typeId", elsewhere}, {"itemCode", "C01"}, {"itemName", "沃尔玛"}, {"status", 1}}, admin)
                .status,
            409);

  // Untagged, both go.
  tagged["auxiliaryType"] = nullptr;
  tagged["auxiliaryId"] = nullptr;
  ASSERT_EQ(put("finance/accounting/entries", tagged, admin).status, 200);
  EXPECT_EQ(c.del("finance/accounting/auxiliary-items/" + used, admin.auth()).status, 204);
  EXPECT_EQ(c.del("finance/accounting/auxiliary-types/" + type, admin.auth()).status, 204);
}

TEST_F(AuxiliaryApi, ALineOnASubjectKeepingAnAuxiliaryTypeNamesOneOfItsItems) {
  ASSERT_EQ(c.get("finance/accounting/periods/initByYear?year=2031", admin.auth()).status, 200);
  const std::string suppliers = make_type("SUPX", "供应商");
  const std::string acme = make_item(suppliers, "S01", "义乌工厂");
  const std::string other_type = make_type("DEPX", "部门");
  const std::string sales_dept = make_item(other_type, "D01", "销售部");

  std::map<std::string, json> subjects;
  for (const auto& s : c.get("finance/accounting/subjects/list", admin.auth()).json) subjects[s["subjectCode"]] = s;
  // 2202 is given the supplier type by resending its full record with auxiliaryType set.
  json payable = subjects.at("2202");
  payable["auxiliaryType"] = suppliers;
  ASSERT_EQ(put("finance/accounting/subjects", payable, admin).status, 200);
  EXPECT_EQ(c.get("finance/accounting/subjects/" + payable["subjectId"].get<std::string>(), admin.auth()).json["auxiliaryType"],
            suppliers);
  // A move by drag and drop sends no auxiliaryType: the subject keeps its type.
  json moved = payable;
  // A body without auxiliaryType must leave the stored type alone rather than clear it.
  moved.erase("auxiliaryType");
  ASSERT_EQ(put("finance/accounting/subjects", moved, admin).status, 200);
  EXPECT_EQ(c.get("finance/accounting/subjects/" + payable["subjectId"].get<std::string>(), admin.auth()).json["auxiliaryType"],
            suppliers);

  // The counter gives each posted voucher a new number, refused ones included.
  int number = 0;
  const auto voucher = [&](int status, json payable_line) {
    payable_line.update({{"summary", "采购货款"}, {"subjectId", payable["subjectId"]}, {"creditAmount", "50.00"}});
    return json{{"voucherType", "转"}, {"voucherNo", std::to_string(++number)}, {"voucherDate", "2031-07-03"}, {"voucherStatus", status},
                {"entries", json::array({{{"summary", "采购货款"}, {"subjectId", subjects.at("1405")["subjectId"]}, {"debitAmount", "50.00"}},
                                         payable_line})}};
  };
  struct Case {
    const char* name;
    int status;
    json line;
    int http;
    std::string says;
  };
  // Status 1 is pending and 0 a draft: a draft may omit the item, but a wrong or unknown item is
  // refused at either status.
  const std::vector<Case> cases = {
      {"pending without the item", 1, json::object(), 400, "第 2 行：科目 2202 应付账款 按辅助核算类别“供应商”核算，请选择供应商项目"},
      {"pending with an empty item", 1, {{"auxiliaryId", ""}}, 400, "请选择供应商项目"},
      {"an item of another type", 0, {{"auxiliaryId", sales_dept}}, 400, "所选项目不属于该类别"},
      {"an item that does not exist", 0, {{"auxiliaryId", "999999"}}, 400, "辅助核算项目不存在"},
      {"a draft may wait for its item", 0, json::object(), 201, ""},
      {"pending with a supplier", 1, {{"auxiliaryId", acme}}, 201, ""},
  };
  std::string with_item;
  for (const auto& k : cases) {
    Reply r = c.post("finance/accounting/vouchers", voucher(k.status, k.line), admin.auth());
    EXPECT_EQ(r.status, k.http) << k.name << ": " << r.body;
    if (!k.says.empty()) {
      EXPECT_NE(r.message().find(k.says), std::string::npos) << k.name << ": " << r.message();
    }
    // Keeps the id of the one accepted pending voucher, which carries the supplier item.
    if (r.status == 201 && k.status == 1) with_item = r.json.value("voucherId", "");
  }
  ASSERT_FALSE(with_item.empty());
  Reply stored = c.get("finance/accounting/vouchers/" + with_item, admin.auth());
  // Ids are sent as strings but come back as numbers, hence stoll; the item's type is stored with
  // the line.
  EXPECT_EQ(stored.json["entries"][1]["auxiliaryId"], std::stoll(acme)) << stored.body;
  EXPECT_EQ(stored.json["entries"][1]["auxiliaryType"], std::stoll(suppliers)) << "the item's type is stored with it";

  // The entries export names the category and the item beside each tagged line.
  Reply exported = c.post("finance/accounting/entries/export", {{"voucherId", with_item}}, admin.auth());
  ASSERT_EQ(exported.status, 200) << exported.body.substr(0, 200);
  // Checks the first worksheet's XML for the category and item columns and the supplier's code and
  // name.
  const std::string sheet = part_of(exported.body, "xl/worksheets/sheet1.xml");
  for (const char* cell : {"辅助核算类别", "辅助核算项目", "供应商", "S01", "义乌工厂"})
    EXPECT_NE(sheet.find(cell), std::string::npos) << cell;

  // An edit that does not send the tag keeps it; one that clears it is refused while pending.
  json edit = voucher(1, json::object());
  edit["voucherId"] = with_item;
  edit["voucherNo"] = stored.json["voucherNo"];
  edit["entries"][0]["entryId"] = stored.json["entries"][0]["entryId"];
  edit["entries"][1]["entryId"] = stored.json["entries"][1]["entryId"];
  EXPECT_EQ(put("finance/accounting/vouchers", edit, admin).status, 200);
  // An explicit null, unlike an absent field, clears the tag, which a pending voucher refuses.
  edit["entries"][1]["auxiliaryId"] = nullptr;
  Reply cleared = put("finance/accounting/vouchers", edit, admin);
  EXPECT_EQ(cleared.status, 400) << cleared.body;
  EXPECT_EQ(c.get("finance/accounting/vouchers/" + with_item, admin.auth()).json["entries"][1]["auxiliaryId"], std::stoll(acme));

  // The entries page edits one line at a time and asks the same of it as the editor does.
  const json& stored_line = stored.json["entries"][1];
  json entry = {{"entryId", stored_line["entryId"]}, {"voucherId", with_item},         {"entryNo", stored_line["entryNo"]},
                {"subjectId", payable["subjectId"]}, {"creditAmount", "50.00"},         {"summary", "采购货款（改）"}};
  struct EntryCase {
    const char* name;
    json type, item;
    int http;
    std::string says;
  };
  // Each case sets both fields, and null clears a field; only the last case supplies a valid pair.
  const std::vector<EntryCase> entry_cases = {
      {"pending without the item", nullptr, nullptr, 400, "第 2 行：科目 2202 应付账款 按辅助核算类别“供应商”核算，请选择供应商项目"},
      {"pending with the category alone", suppliers, nullptr, 400, "请选择供应商项目"},
      {"an item of another category", other_type, sales_dept, 400, "所选项目不属于该类别"},
      {"pending with a supplier", suppliers, acme, 200, ""},
  };
  for (const auto& k : entry_cases) {
    entry["auxiliaryType"] = k.type;
    entry["auxiliaryId"] = k.item;
    Reply r = put("finance/accounting/entries", entry, admin);
    EXPECT_EQ(r.status, k.http) << k.name << ": " << r.body;
    if (!k.says.empty()) {
      EXPECT_NE(r.message().find(k.says), std::string::npos) << k.name << ": " << r.message();
    }
  }
  // The summary is from the accepted last case, and the item is still the supplier.
  Reply after_entries = c.get("finance/accounting/vouchers/" + with_item, admin.auth());
  EXPECT_EQ(after_entries.json["entries"][1]["summary"], "采购货款（改）");
  EXPECT_EQ(after_entries.json["entries"][1]["auxiliaryId"], std::stoll(acme));

  // The department type goes because no entry keeps its item; the supplier type stays because
  // subject 2202 names it.
  Reply refused = c.del("finance/accounting/auxiliary-types/" + other_type, admin.auth());
  EXPECT_EQ(refused.status, 204) << refused.body;
  refused = c.del("finance/accounting/auxiliary-types/" + suppliers, admin.auth());
  EXPECT_EQ(refused.status, 409);
  EXPECT_NE(refused.message().find("2202"), std::string::npos) << "names the subject keeping it: " << refused.message();
}

TEST_F(AuxiliaryApi, BothExportsAreSpreadsheets) {
  const std::string type = make_type("EXP", "导出类别");
  make_item(type, "E01", "导出项目");
  for (const auto& [path, body] : std::vector<std::pair<std::string, json>>{
           {"finance/accounting/auxiliary-types/export", {{"typeCode", "EXP"}}},
           {"finance/accounting/auxiliary-items/export", {{"typeId", type}}}}) {
    Reply r = c.post(path, body, admin.auth());
    ASSERT_EQ(r.status, 200) << path << r.body.substr(0, 200);
    // Every .xlsx file is a zip archive, and zip files begin with "PK".
    EXPECT_EQ(r.body.substr(0, 2), "PK") << path << ": an .xlsx file is a zip";
    // Only the items export is read back cell by cell.
    if (path.find("items") == std::string::npos) continue;
    // An item's created day is a date cell, which reads back as the day but is held as no text.
    auto sheet = migration::read_xlsx(r.body, {});
    ASSERT_TRUE(sheet) << sheet.error().message;
    // Exactly one row is expected, for the single item created above.
    ASSERT_EQ(sheet->rows.size(), 1u);
    // The fourth column holds the created day, which must parse as a date yet not appear as text
    // in the sheet XML.
    const std::string day = sheet->cell(0, 3);
    EXPECT_TRUE(Date::parse(day)) << day;
    EXPECT_EQ(part_of(r.body, "xl/worksheets/sheet1.xml").find(day), std::string::npos) << day << " written as text";
  }
  // An out-of-range status filter is refused before any export is built.
  EXPECT_EQ(c.post("finance/accounting/auxiliary-items/export", {{"status", 5}}, admin.auth()).status, 400);
}

}  // namespace
}  // namespace tovrel::testing
