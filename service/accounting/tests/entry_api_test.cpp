// The single-entry calls of the entries page and the voucher save's kept header fields, against the
// real service and a fresh database. Each test works in its own month of 2031.
#include <map>

#include "tests/http/service_fixture.h"

namespace tovrel::testing {
namespace {

using nlohmann::json;

// Fixture for the entry tests: each test gets its own client signed in as the demo admin, with
// 2031's periods set up, and looks up subject ids by code through a cache that is filled once per
// test.
class EntryApi : public ServiceSuite<DefaultService> {
 protected:
  // The ASSERT stops the test here if 2031's periods cannot be set up, because every voucher the
  // tests save is dated in 2031.
  void SetUp() override {
    ServiceSuite::SetUp();
    admin = demo_admin();
    ASSERT_EQ(c.get("finance/accounting/periods/initByYear?year=2031", admin.auth()).status, 200);
  }

  // Lets a test send a PUT as a user other than admin; update_entry always sends as admin.
  Reply put(const std::string& path, const json& body, const SignedIn& who) { return c.put(path, body, who.auth()); }

  // The first call loads the whole subject list into the map, and later calls only read from it.
  // at() throws if the code is not in the chart, so a mistyped code fails loudly.
  std::string subject(const std::string& code) {
    if (subjects.empty()) {
      Reply all = c.get("finance/accounting/subjects/list", admin.auth());
      EXPECT_EQ(all.status, 200) << all.body;
      for (const auto& s : all.json) subjects[s["subjectCode"]] = s["subjectId"];
    }
    return subjects.at(code);
  }

  // A balanced two-line sale, brought to status 0, 1, 2 or 3 through the calls a user makes.
  json voucher_in_status(int status, int number, const std::string& date, const std::string& amount = "100.00") {
    // Status 0 is saved as a draft and any other status is saved as 1, then raised step by step.
    // For example, status 3 is saved as 1, reviewed through approve and passed through
    // passVouchers. Both lines carry the same amount, so the voucher is balanced at every status.
    json body = {{"voucherType", "记"},
                 {"voucherNo", std::to_string(number)},
                 {"voucherDate", date},
                 {"voucherStatus", status == 0 ? 0 : 1},
                 {"entries", json::array({{{"summary", "收到货款"}, {"subjectId", subject("100201")}, {"debitAmount", amount}},
                                          {{"summary", "销售收入"}, {"subjectId", subject("6001")}, {"creditAmount", amount}}})}};
    Reply made = c.post("finance/accounting/vouchers", body, admin.auth());
    EXPECT_EQ(made.status, 201) << made.body;
    // value() falls back to an empty id when creation failed, so the steps below fail through
    // their own expectations instead of throwing on a missing field.
    const std::string id = made.json.value("voucherId", "");
    if (status >= 2) EXPECT_EQ(c.post("finance/accounting/vouchers/approve", json::array({id}), admin.auth()).status, 200);
    if (status >= 3) EXPECT_EQ(c.post("finance/accounting/vouchers/passVouchers", json::array({id}), admin.auth()).status, 200);
    // Returns the voucher as read back, so its entries carry the ids and numbers the service
    // assigned.
    return voucher(id);
  }
  json voucher(const std::string& id) { return c.get("finance/accounting/vouchers/" + id, admin.auth()).json; }

  // A null who sends the request as admin; a test passes another SignedIn only to check access
  // from another organisation.
  Reply create_entry(const json& body, const SignedIn* who = nullptr) {
    return c.post("finance/accounting/entries", body, (who ? *who : admin).auth());
  }
  Reply update_entry(const json& body) { return put("finance/accounting/entries", body, admin); }
  Reply delete_entry(const std::string& id, const SignedIn* who = nullptr) {
    return c.del("finance/accounting/entries/" + id, (who ? *who : admin).auth());
  }

  // The stored line as the entries page sends it back on an edit.
  static json as_sent(const json& entry) {
    return {{"entryId", entry["entryId"]},         {"voucherId", entry["voucherId"]},
            {"entryNo", entry["entryNo"]},         {"subjectId", entry["subjectId"]},
            {"debitAmount", entry["debitAmount"]}, {"creditAmount", entry["creditAmount"]},
            {"summary", entry["summary"]}};
  }

  ApiClient c = client();
  SignedIn admin;
  // Subject code to id. It is empty until subject() first loads the chart.
  std::map<std::string, std::string> subjects;
};

// Draft vouchers accept every single-entry change. Pending vouchers (status 1) accept only the
// rename, because each other action would unbalance the voucher: a 5.00 credit gives 100 against
// 105, a raised debit gives 120 against 100, and a removal leaves one line. Reviewed (2) and
// passed (3) vouchers refuse all four actions with 409.
TEST_F(EntryApi, SingleEntriesChangeOnlyDraftsAndBalancedPendingVouchers) {
  enum class Action { add_line, raise_debit, rename, remove_line };
  struct Case {
    int status;
    Action action;
    int http;
  };
  const std::vector<Case> cases = {
      {0, Action::add_line, 201},    {0, Action::raise_debit, 200}, {0, Action::rename, 200}, {0, Action::remove_line, 204},
      {1, Action::add_line, 409},    {1, Action::raise_debit, 409}, {1, Action::rename, 200}, {1, Action::remove_line, 409},
      {2, Action::add_line, 409},    {2, Action::raise_debit, 409}, {2, Action::rename, 409}, {2, Action::remove_line, 409},
      {3, Action::add_line, 409},    {3, Action::raise_debit, 409}, {3, Action::rename, 409}, {3, Action::remove_line, 409},
  };
  // Gives each case's voucher its own number, 1 to 16, so no two vouchers in the month collide.
  int number = 0;
  for (const auto& k : cases) {
    const json before = voucher_in_status(k.status, ++number, "2031-01-15");
    // The action is printed as its enum value: add_line 0, raise_debit 1, rename 2, remove_line 3.
    const std::string label = "status " + std::to_string(k.status) + " action " + std::to_string(int(k.action));
    json first = as_sent(before["entries"][0]);
    Reply r;
    switch (k.action) {
      case Action::add_line:
        // Entry number 3 follows the two existing lines. Its 5.00 credit on the sales subject
        // unbalances the voucher.
        r = create_entry({{"voucherId", before["voucherId"]},
                          {"entryNo", 3},
                          {"subjectId", subject("6001")},
                          {"creditAmount", "5.00"},
                          {"summary", "补记收入"}});
        break;
      case Action::raise_debit:
        first["debitAmount"] = "120.00";
        r = update_entry(first);
        break;
      case Action::rename:
        first["summary"] = "收到货款（改）";
        r = update_entry(first);
        break;
      case Action::remove_line: r = delete_entry(first["entryId"]); break;
    }
    EXPECT_EQ(r.status, k.http) << label << ": " << r.body;
    const json after = voucher(before["voucherId"]);
    // A refusal must carry a message and leave the stored lines exactly as they were before the
    // request.
    if (r.status >= 400) {
      EXPECT_FALSE(r.message().empty()) << label;
      EXPECT_EQ(after["entries"], before["entries"]) << label << ": a refused change leaves the lines as they were";
    }
    // The voucher's totals always follow its lines.
    std::int64_t debit = 0, credit = 0;
    // Adds up the per-line cents and compares them with the header totals. This check runs for
    // accepted and refused changes alike.
    for (const auto& e : after["entries"]) debit += e["debitCents"].get<std::int64_t>(), credit += e["creditCents"].get<std::int64_t>();
    EXPECT_EQ(after["debitTotalCents"].get<std::int64_t>(), debit) << label;
    EXPECT_EQ(after["creditTotalCents"].get<std::int64_t>(), credit) << label;
  }
}

// Each create below is refused, and the final count shows nothing was added. The organisation
// checks answer 404 for reads, updates, deletes and lists alike.
TEST_F(EntryApi, UnknownForeignAndIncompleteRequestsAreRefused) {
  const json draft = voucher_in_status(0, 1, "2031-02-03");
  const std::string voucher_id = draft["voucherId"];
  const std::string entry_id = draft["entries"][0]["entryId"];
  const SignedIn other = second_admin();
  const json line = {{"voucherId", voucher_id}, {"entryNo", 3}, {"summary", "x"}, {"debitAmount", "1.00"}};
  struct Case {
    const char* name;
    json body;
    const SignedIn* who;
    int http;
  };
  // Each variant starts as a copy of line and differs from it in one field only.
  json no_voucher = line, unknown_voucher = line, no_entry_no = line, zero_entry_no = line, bad_amount = line,
       taken_no = line;
  no_voucher.erase("voucherId");
  unknown_voucher["voucherId"] = "987654321";
  no_entry_no.erase("entryNo");
  zero_entry_no["entryNo"] = 0;
  // A third decimal place is refused with 400, not rounded.
  bad_amount["debitAmount"] = "1.005";
  // Entry number 1 is already used by the draft's first line, which gives 409 rather than 400.
  taken_no["entryNo"] = 1;
  const std::vector<Case> cases = {
      {"missing voucher id", no_voucher, nullptr, 400},
      {"unknown voucher id", unknown_voucher, nullptr, 404},
      {"another organisation's voucher", line, &other, 404},
      {"missing entry number", no_entry_no, nullptr, 400},
      {"entry number 0", zero_entry_no, nullptr, 400},
      {"a third decimal", bad_amount, nullptr, 400},
      {"an entry number the voucher has", taken_no, nullptr, 409},
  };
  for (const auto& k : cases) {
    Reply r = create_entry(k.body, k.who);
    EXPECT_EQ(r.status, k.http) << k.name << ": " << r.body;
    EXPECT_FALSE(r.message().empty()) << k.name;
  }
  EXPECT_EQ(voucher(voucher_id)["entries"].size(), 2u) << "nothing was added";

  // Another organisation can neither read, change nor delete the entry.
  EXPECT_EQ(c.get("finance/accounting/entries/" + entry_id, other.auth()).status, 404);
  EXPECT_EQ(delete_entry(entry_id, &other).status, 404);
  json moved = as_sent(draft["entries"][0]);
  EXPECT_EQ(put("finance/accounting/entries", moved, other).status, 404);
  // The list does not refuse the other organisation's request; it returns 200 with no rows for
  // that voucher.
  Reply theirs = c.get("finance/accounting/entries/list?pageNum=1&pageSize=10&voucherId=" + voucher_id, other.auth());
  ASSERT_EQ(theirs.status, 200);
  EXPECT_EQ(theirs.json["total"], 0);
  // An entry stays with its voucher.
  const json second = voucher_in_status(0, 2, "2031-02-04");
  // Reuses the body the other organisation sent, now pointed at a second draft. Moving a line to
  // another voucher is refused with 409.
  moved["voucherId"] = second["voucherId"];
  EXPECT_EQ(update_entry(moved).status, 409);
  json no_id = as_sent(draft["entries"][0]);
  no_id.erase("entryId");
  // An update without entryId is refused with 400.
  EXPECT_EQ(update_entry(no_id).status, 400);
}

// The cases run in order on the same line, so only the last case, which is accepted, decides what
// is stored. The list and the voucher save below then see type_a and item_a.
TEST_F(EntryApi, TheAuxiliaryTagNeedsAnItemOfItsType) {
  Reply types = c.get("finance/accounting/auxiliary-types/list", admin.auth());
  ASSERT_EQ(types.status, 200) << types.body;
  // At least two types are needed, so that an item of the first type can be paired with the second
  // type.
  ASSERT_GE(types.json.size(), 2u);
  const std::string type_a = types.json[0]["id"], type_b = types.json[1]["id"];
  Reply items_a = c.get("finance/accounting/auxiliary-items/list?typeId=" + type_a, admin.auth());
  ASSERT_FALSE(items_a.json.empty());
  const std::string item_a = items_a.json[0]["id"];

  const json draft = voucher_in_status(0, 1, "2031-03-03");
  json line = as_sent(draft["entries"][0]);
  struct Case {
    const char* name;
    json type, item;
    int http;
  };
  const std::vector<Case> cases = {
      {"item of another type", type_b, item_a, 400},
      {"item without type", nullptr, item_a, 400},
      {"unknown item", type_a, "99999999", 400},
      {"item of its type", type_a, item_a, 200},
  };
  for (const auto& k : cases) {
    line["auxiliaryType"] = k.type;
    line["auxiliaryId"] = k.item;
    Reply r = update_entry(line);
    EXPECT_EQ(r.status, k.http) << k.name << ": " << r.body;
  }
  Reply listed = c.get("finance/accounting/entries/list?pageNum=1&pageSize=10&voucherId=" + std::string(draft["voucherId"]) +
                           "&entryNo=1",
                       admin.auth());
  ASSERT_EQ(listed.status, 200) << listed.body;
  ASSERT_EQ(listed.json["total"], 1);
  // The list returns the tag ids as numbers, while the types and items lists give them as strings.
  // to_string brings both to the same form for comparison.
  EXPECT_EQ(std::to_string(listed.json["rows"][0]["auxiliaryType"].get<std::int64_t>()), type_a);
  EXPECT_EQ(std::to_string(listed.json["rows"][0]["auxiliaryId"].get<std::int64_t>()), item_a);
  // A voucher saved from the editor keeps the tag of a line it sends back.
  json editor = voucher(draft["voucherId"]);
  editor["voucherNo"] = "1";
  Reply saved = put("finance/accounting/vouchers", editor, admin);
  ASSERT_EQ(saved.status, 200) << saved.body;
  EXPECT_EQ(voucher(draft["voucherId"])["entries"][0]["auxiliaryId"], listed.json["rows"][0]["auxiliaryId"]);
}

// Voucher a has 37.50 on each side and voucher b has 81.20 on each side. Only b's credit line is
// renamed, so the summary filters are scoped to b and expect one row.
TEST_F(EntryApi, TheListFiltersAndPages) {
  const json a = voucher_in_status(0, 1, "2031-04-03", "37.50");
  const json b = voucher_in_status(0, 2, "2031-04-04", "81.20");
  json renamed = as_sent(b["entries"][1]);
  renamed["summary"] = "Amazon 结算回款";
  ASSERT_EQ(update_entry(renamed).status, 200);
  const std::string list = "finance/accounting/entries/list?pageNum=1&pageSize=10";
  struct Case {
    std::string query;
    std::int64_t total;
  };
  const std::string va = a["voucherId"], vb = b["voucherId"];
  const std::vector<Case> cases = {
      {"&voucherId=" + va, 2},
      {"&voucherId=" + va + "&entryNo=2", 1},
      {"&debitAmount=37.50", 1},
      {"&creditAmount=81.2", 1},
      {"&voucherId=" + vb + "&summary=" + url_encode("结算回款"), 1},
      {"&voucherId=" + vb + "&summary=" + url_encode("回款"), 1},  // shorter than the index's pieces
      {"&voucherId=" + vb + "&summary=amazon", 1},
      {"&voucherId=" + vb + "&summary=" + url_encode("没有的摘要"), 0},
  };
  for (const auto& k : cases) {
    Reply r = c.get(list + k.query, admin.auth());
    ASSERT_EQ(r.status, 200) << k.query << r.body;
    EXPECT_EQ(r.json["total"], k.total) << k.query;
    // Every expected total is at most the page size of 10, so all matches arrive on page 1.
    EXPECT_EQ(r.json["rows"].size(), static_cast<std::size_t>(k.total)) << k.query;
  }
  // Each bad filter value is refused with 400: a non-numeric id, a non-numeric entry number, a
  // third decimal place, or month 13.
  for (const char* bad : {"&voucherId=abc", "&entryNo=x", "&debitAmount=1.005", "&createdTime=2031-13-01"})
    EXPECT_EQ(c.get(list + bad, admin.auth()).status, 400) << bad;
  // With one row per page, page 2 of voucher a is its second line, the credit on 6001. The total
  // still counts both lines.
  Reply page = c.get("finance/accounting/entries/list?pageNum=2&pageSize=1&voucherId=" + va, admin.auth());
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.json["total"], 2);
  ASSERT_EQ(page.json["rows"].size(), 1u);
  EXPECT_EQ(page.json["rows"][0]["entryNo"], 2);
  EXPECT_EQ(page.json["rows"][0]["subjectName"], "主营业务收入");
  // Each line names its voucher by word and number as well as by id.
  for (const auto& [id, label] : {std::pair{va, "记-001"}, std::pair{vb, "记-002"}}) {
    Reply lines = c.get(list + "&voucherId=" + id, admin.auth());
    ASSERT_EQ(lines.status, 200) << lines.body;
    ASSERT_EQ(lines.json["rows"].size(), 2u);
    for (const auto& row : lines.json["rows"]) EXPECT_EQ(row["voucherLabel"], label) << id;
  }
}

// The cases run in order on one voucher. Each update starts from the creation body, without the
// three header fields a case leaves out (null). A field that is left out keeps its stored value. A
// field that is sent, even as 0 or an empty string, replaces it.
TEST_F(EntryApi, AVoucherUpdateKeepsTheHeaderFieldsItLeavesOut) {
  json body = {{"voucherType", "记"},
               {"voucherNo", "1"},
               {"voucherDate", "2031-05-06"},
               {"voucherStatus", 0},
               {"attachmentCount", 3},
               {"originalDocNo", "INV-778"},
               {"remark", "五月货款"},
               {"entries", json::array({{{"summary", "收到货款"}, {"subjectId", subject("100201")}, {"debitAmount", "9.00"}}})}};
  Reply made = c.post("finance/accounting/vouchers", body, admin.auth());
  ASSERT_EQ(made.status, 201) << made.body;
  const std::string id = made.json["voucherId"];
  struct Case {
    const char* name;
    json changes;  // fields set (null: left out)
    int attachments;
    std::string doc, remark;
  };
  const std::vector<Case> cases = {
      {"all three left out", {{"attachmentCount", nullptr}, {"originalDocNo", nullptr}, {"remark", nullptr}}, 3, "INV-778", "五月货款"},
      {"one sent", {{"attachmentCount", 5}, {"originalDocNo", nullptr}, {"remark", nullptr}}, 5, "INV-778", "五月货款"},
      {"emptied on purpose", {{"attachmentCount", 0}, {"originalDocNo", ""}, {"remark", ""}}, 0, "", ""},
  };
  for (const auto& k : cases) {
    json update = body;
    update["voucherId"] = id;
    // The stored entries, with their ids, are sent back, so the update changes only the header.
    update["entries"] = voucher(id)["entries"];
    for (auto& [key, value] : k.changes.items())
      if (value.is_null()) update.erase(key);
      else update[key] = value;
    Reply r = put("finance/accounting/vouchers", update, admin);
    ASSERT_EQ(r.status, 200) << k.name << r.body;
    const json stored = voucher(id);
    EXPECT_EQ(stored["attachmentCount"], k.attachments) << k.name;
    EXPECT_EQ(stored["originalDocNo"], k.doc) << k.name;
    EXPECT_EQ(stored["remark"], k.remark) << k.name;
  }
}

}  // namespace
}  // namespace tovrel::testing
