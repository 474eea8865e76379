// Voucher calls: each handler reads the request, hands it to the workflow (voucher_workflow.h) or
// the repository, and writes the answer.
#include <algorithm>
#include <map>
#include <set>

#include "accounting/accounting_json.h"
#include "accounting/vouchers/entry_export.h"
#include "accounting/handler_support.h"
#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/vouchers/voucher_numbering.h"
#include "accounting/vouchers/voucher_repository.h"
#include "accounting/vouchers/voucher_workflow.h"
#include "rates/rate_rules.h"
#include "code/code_engine.h"
#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "i18n.h"
#include "notifications/notify.h"
#include "xlsx/sheet_writer.h"

namespace tovrel::accounting {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// The cap on lines in one saved voucher. It is checked against the raw array, so blank lines count
// toward it before they are dropped.
constexpr std::size_t kMaxLines = 500;
// The cap on vouchers in one batch call. It is checked after duplicates are removed.
constexpr std::size_t kMaxBatch = 1000;

// ---- parsing -------------------------------------------------------------------------------

Result<Money> amount_field(const json& line, std::string_view key, std::size_t index, const std::string& side) {
  // An absent key, a null or a blank string all mean zero, so a line may give only one side.
  auto it = line.find(key);
  if (it == line.end() || it->is_null() || (it->is_string() && http::trim(it->get<std::string>()).empty()))
    return Money{};
  // Strings are trimmed and parsed as text; any other JSON value goes through Money::from_json.
  auto m = it->is_string() ? Money::parse(http::trim(it->get<std::string>())) : Money::from_json(*it);
  if (!m)
    return invalid(tr("第 ", "Line ") + std::to_string(index + 1) + tr(" 行", ", ") + side + tr("", ": ") +
                   m.error().message);
  return m;
}

// Builds one EntryLine from a JSON object, with index used only for messages. The first invalid
// field ends parsing with its error.
Result<EntryLine> parse_line(const json& item, std::size_t index) {
  if (!item.is_object())
    return invalid(tr("第 ", "Line ") + std::to_string(index + 1) + tr(" 行分录格式不正确", " is not a valid entry"));
  EntryLine line;
  auto entry_id = http::optional_id(item, "entryId");
  if (!entry_id) return entry_id.error();
  line.entry_id = *entry_id;
  auto summary = http::optional_text(item, "summary", 500);
  if (!summary) return summary.error();
  // An absent summary becomes an empty string, which is_blank then treats as no summary.
  line.summary = http::trim(summary->value_or(""));
  auto subject = http::optional_id(item, "subjectId");
  if (!subject) return subject.error();
  line.subject_id = *subject;
  auto debit = amount_field(item, "debitAmount", index, tr("借方", "debit"));
  if (!debit) return debit.error();
  auto credit = amount_field(item, "creditAmount", index, tr("贷方", "credit"));
  if (!credit) return credit.error();
  line.debit = *debit;
  line.credit = *credit;
  // Sending either auxiliary key at all sets auxiliary_given, even with a blank value. A blank
  // value leaves that slot empty, so "absent" and "sent blank" stay distinguishable.
  for (auto [key, slot] : {std::pair{"auxiliaryType", &line.auxiliary_type}, std::pair{"auxiliaryId", &line.auxiliary_id}}) {
    auto it = item.find(key);
    if (it == item.end()) continue;
    line.auxiliary_given = true;
    if (it->is_string() && http::trim(it->get<std::string>()).empty()) continue;
    auto id = http::optional_id(item, key);
    if (!id) return id.error();
    *slot = *id;
  }
  // The original amount is read even when no rate follows, so a nonzero one can be refused below.
  auto original = amount_field(item, "originalAmount", index, tr("原币金额", "original amount"));
  if (!original) return original.error();
  auto rate_it = item.find("rate");
  const bool rate_sent = rate_it != item.end() && !rate_it->is_null() &&
                         !(rate_it->is_string() && http::trim(rate_it->get<std::string>()).empty());
  if (rate_sent) {
    // A blank original beside a rate is a forgotten amount, not an exchange difference of 0.
    auto original_it = item.find("originalAmount");
    // The raw field is checked instead of original->cents because a sent "0" is a real original
    // amount, while a blank one is refused.
    if (original_it == item.end() || original_it->is_null() ||
        (original_it->is_string() && http::trim(original_it->get<std::string>()).empty()))
      return invalid(tr("第 ", "Line ") + std::to_string(index + 1) + tr(" 行填写了汇率，还须填写原币金额",
                                                                      ": a rate needs its original amount"));
    // A string rate is trimmed and passed on as a JSON string; other JSON values go to
    // rate_from_json unchanged.
    auto rate = rates::rate_from_json(rate_it->is_string() ? json(http::trim(rate_it->get<std::string>())) : *rate_it);
    if (!rate)
      return invalid(tr("第 ", "Line ") + std::to_string(index + 1) + tr(" 行汇率：", ", rate: ") + rate.error().message);
    // The currency is the subject's, filled in once the subjects are read.
    line.foreign = ForeignAmount{"", *original, *rate};
  } else if (original->cents != 0) {
    return invalid(tr("第 ", "Line ") + std::to_string(index + 1) +
                   tr(" 行填写了原币金额，还须填写汇率", ": an original amount needs its rate"));
  }
  return line;
}

// Auxiliary and foreign-amount fields are not considered, so a line holding only a tag counts as
// blank and is dropped.
bool is_blank(const EntryLine& line) {
  return line.summary.empty() && !line.subject_id && line.debit.cents == 0 && line.credit.cents == 0;
}

// Absent, null or blank means no number was given; parse_voucher stores that as 0.
Result<std::optional<int>> voucher_no_field(const json& body) {
  auto it = body.find("voucherNo");
  if (it == body.end() || it->is_null()) return std::optional<int>{};
  // A value that is neither a string nor an integer, such as a float or a boolean, becomes "?" so
  // it fails parsing and the message shows "?".
  std::string text = it->is_string() ? http::trim(it->get<std::string>())
                     : it->is_number_integer() ? std::to_string(it->get<std::int64_t>())
                                               : "?";
  if (text.empty()) return std::optional<int>{};
  auto number = parse_voucher_no(text);
  if (!number)
    return invalid(tr("凭证号必须是 1 到 999999 之间的数字：", "The voucher number must be a number from 1 to 999999: ") + text);
  return std::optional<int>{*number};
}

// The word is limited to 20 characters, trimmed, and must be one of the words is_voucher_word
// accepts.
Result<std::string> word_field(const json& body) {
  auto word = http::optional_text(body, "voucherType", 20);
  if (!word) return word.error();
  if (!*word || http::trim(**word).empty()) return invalid(tr("凭证字不能为空", "The voucher word is required"));
  const std::string w = http::trim(**word);
  if (!is_voucher_word(w))
    return invalid(tr("凭证字只能是 记、收、付 或 转：", "The voucher word must be 记, 收, 付 or 转: ") + w);
  return w;
}

// The date is trimmed before parsing, but the error message echoes the text as it was sent.
Result<Date> date_field(const json& body) {
  auto text = http::optional_text(body, "voucherDate", 40);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return invalid(tr("凭证日期不能为空", "The voucher date is required"));
  auto date = Date::parse(http::trim(**text));
  if (!date)
    return invalid(tr("凭证日期无效，格式应为 YYYY-MM-DD：", "The voucher date is not valid; use YYYY-MM-DD: ") + **text);
  return *date;
}

// with_id is true for updates, which must name the voucher; a create ignores any voucherId sent.
Result<VoucherInput> parse_voucher(const Request& req, bool with_id) {
  auto body = http::json_body(req);
  if (!body) return body.error();
  VoucherInput in;
  if (with_id) {
    auto id = http::optional_id(*body, "voucherId");
    if (!id) return id.error();
    if (!*id) return invalid(tr("缺少凭证 voucherId", "Missing the voucher's voucherId"));
    in.id = *id;
  }
  auto word = word_field(*body);
  if (!word) return word.error();
  in.word = *word;
  auto number = voucher_no_field(*body);
  if (!number) return number.error();
  // 0 stands for "no number given".
  in.number = number->value_or(0);
  auto date = date_field(*body);
  if (!date) return date.error();
  in.date = *date;

  auto status = http::optional_integer(*body, "voucherStatus");
  if (!status) return status.error();
  // Without voucherStatus, in.status keeps the default of VoucherInput.
  if (*status) {
    auto s = voucher_status_from(**status);
    if (!s || !is_saveable_status(*s))
      return invalid(tr("保存时凭证状态只能是草稿（0）或待审核（1）",
                        "A voucher can only be saved as a draft (0) or pending review (1)"));
    in.status = *s;
  }
  auto attachments = http::optional_integer(*body, "attachmentCount");
  if (!attachments) return attachments.error();
  // An absent count reads as 0 for the range check and is stored as absent; a sent value must lie
  // between 0 and 9999.
  if (attachments->value_or(0) < 0 || attachments->value_or(0) > 9999)
    return invalid(tr("附件数量无效", "The number of attachments is not valid"));
  in.attachment_count = *attachments;
  auto doc = http::optional_text(*body, "originalDocNo", 100);
  if (!doc) return doc.error();
  // The document number and remark are set only when sent, and are trimmed.
  if (*doc) in.original_doc_no = http::trim(**doc);
  auto remark = http::optional_text(*body, "remark", 500);
  if (!remark) return remark.error();
  if (*remark) in.remark = http::trim(**remark);

  // totalAmount, debitTotal and creditTotal are not read: the totals are what the lines add up to.
  auto entries = body->find("entries");
  // No entries key, or a null one, gives a voucher with no lines rather than an error.
  if (entries != body->end() && !entries->is_null()) {
    if (!entries->is_array()) return invalid(tr("entries 必须是数组", "entries must be an array"));
    if (entries->size() > kMaxLines)
      return invalid(tr("一张凭证最多 ", "A voucher can have at most ") + std::to_string(kMaxLines) +
                     tr(" 行分录", " entry lines"));
    for (std::size_t i = 0; i < entries->size(); ++i) {
      auto line = parse_line((*entries)[i], i);
      if (!line) return line.error();
      // A fully blank line is what an editor leaves behind, not an entry.
      if (!is_blank(*line)) in.lines.push_back(std::move(*line));
    }
  }
  return in;
}

// Reads a JSON array of voucher ids, keeping the first occurrence of each in its original order.
Result<std::vector<std::int64_t>> parse_id_array(const Request& req) {
  auto body = http::json_array_body(req, tr("请求内容必须是凭证 ID 的数组", "The request must be an array of voucher IDs"));
  if (!body) return body.error();
  std::vector<std::int64_t> ids;
  std::set<std::int64_t> seen;
  for (const auto& item : *body) {
    // Each bare item is wrapped in an object so optional_id applies the same id rules as for body
    // fields.
    json holder = {{"voucherId", item}};
    auto id = http::optional_id(holder, "voucherId");
    if (!id) return id.error();
    if (!*id) return invalid(tr("凭证 ID 不能为空", "A voucher ID cannot be empty"));
    if (seen.insert(**id).second) ids.push_back(**id);
  }
  if (ids.empty()) return invalid(tr("请选择凭证", "Select at least one voucher"));
  // The cap is applied to the deduplicated list, so one id repeated 1001 times passes as one.
  if (ids.size() > kMaxBatch)
    return invalid(tr("一次最多处理 ", "At most ") + std::to_string(kMaxBatch) + tr(" 张凭证", " vouchers can be handled at once"));
  return ids;
}



// The subject a filter names with everything below it; an id of another organisation matches
// nothing, because only this organisation's chart is searched.
Result<std::optional<std::vector<std::int64_t>>> subject_filter(db::Sql& sql, std::int64_t org_id,
                                                                std::optional<std::int64_t> subject_id) {
  // No subject means no subject filter (nullopt), which is different from an empty list matching
  // nothing.
  if (!subject_id) return std::optional<std::vector<std::int64_t>>{};
  auto chart = SubjectRepository(sql).list(org_id);
  if (!chart) return chart.error();
  return std::optional<std::vector<std::int64_t>>{subject_and_descendants(*chart, *subject_id)};
}

// ---- handlers ------------------------------------------------------------------------------

VoucherActor actor_of(const Request& req, const Caller& caller) {
  // The code actor comes from the request and caller; save and batch calls both act through it.
  return {.org_id = caller.org_id, .user_id = caller.user_id, .code_actor = code::actor_of(req, caller)};
}

void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // Pages default to 10 rows and are capped at 500.
  auto paging = http::read_paging(req, {.page_key = "pageNum", .size_key = "pageSize", .default_size = 10, .max_size = 500});
  if (!paging) return http::reply_error(res, paging.error());

  VoucherFilter filter;
  if (auto no = http::text_query(req, "voucherNo")) {
    auto number = parse_voucher_no(*no);
    if (!number)
      return http::reply_error(res, 400,
                               tr("凭证号只能是数字（不含凭证字）：",
                                  "The voucher number must be digits only, without the voucher word: ") + *no);
    filter.number = *number;
  }
  filter.summary_part = http::text_query(req, "summary");
  filter.preparer_part = http::text_query(req, "preparerBy");
  auto from = http::month_query(req, "voucherDateStart", false);
  if (!from) return http::reply_error(res, from.error());
  auto to = http::month_query(req, "voucherDateEnd", true);
  if (!to) return http::reply_error(res, to.error());
  filter.from = *from;
  filter.to = *to;
  if (auto status_text = http::text_query(req, "voucherStatus")) {
    std::optional<VoucherStatus> status;
    // Only a single digit is accepted; "10", "-1" or a letter leaves status empty and the request
    // gets a 400.
    if (status_text->size() == 1 && (*status_text)[0] >= '0' && (*status_text)[0] <= '9')
      status = voucher_status_from((*status_text)[0] - '0');
    if (!status) return http::reply_error(res, 400, tr("凭证状态无效：", "The voucher status is not valid: ") + *status_text);
    filter.status = *status;
  }
  // A missing subjectId is read from empty text.
  auto subject_id = http::id_from_text(http::text_query(req, "subjectId").value_or(""), "subjectId");
  if (!subject_id) return http::reply_error(res, subject_id.error());
  auto subjects = subject_filter(db, caller.org_id, *subject_id);
  if (!subjects) return http::reply_error(res, subjects.error());
  filter.subject_ids = *subjects;

  VoucherRepository repo(db);
  auto total = repo.count(caller.org_id, filter);
  if (!total) return http::reply_error(res, total.error());
  json rows = json::array();
  // When the offset is past the total, the page query is skipped; the reply has no rows but still
  // reports the total.
  if (*total > paging->offset()) {
    auto page = repo.page(caller.org_id, filter, *paging);
    if (!page) return http::reply_error(res, page.error());
    rows = to_json_array(*page);
  }
  http::reply_json(res, 200, http::page_json(std::move(rows), *total));
}

// A malformed path id is answered as 404, the same as a voucher that does not exist.
void handle_load(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = path_id(req, "voucherId");
  if (!id) return http::reply_error(res, 404, tr("凭证不存在", "Voucher not found"));
  reply_found(res, VoucherRepository(db).find(caller.org_id, *id), tr("凭证不存在", "Voucher not found"));
}

// update chooses both whether voucherId is required and which success reply reply_saved sends.
void handle_save(const Request& req, Response& res, const Caller& caller, db::Db& db, bool update) {
  auto in = parse_voucher(req, update);
  if (!in) return http::reply_error(res, in.error());
  reply_saved(res, save_voucher(db, actor_of(req, caller), std::move(*in)), update);
}

void handle_delete(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = path_id(req, "voucherId");
  if (!id) return http::reply_error(res, 404, tr("凭证不存在", "Voucher not found"));
  if (auto done = delete_voucher(db, caller.org_id, *id); !done) return http::reply_error(res, done.error());
  http::reply_no_content(res);
}

// The notification is sent only after the move succeeds, with the full deduplicated id list. Its
// flag is true only when the target is reviewed.
void handle_batch(const Request& req, Response& res, const Caller& caller, db::Db& db, VoucherStatus target) {
  auto ids = parse_id_array(req);
  if (!ids) return http::reply_error(res, ids.error());
  auto moved = move_all(db, actor_of(req, caller), *ids, target);
  if (!moved) return http::reply_error(res, moved.error());
  notifications::notify_vouchers_moved(db, caller, *ids, target == VoucherStatus::reviewed);
  http::reply_json(res, 200, {{"count", *moved}});
}

// Unlike handle_batch, no notification is sent.
void handle_unreview(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto ids = parse_id_array(req);
  if (!ids) return http::reply_error(res, ids.error());
  auto moved = unreview_all(db, actor_of(req, caller), *ids);
  if (!moved) return http::reply_error(res, moved.error());
  http::reply_json(res, 200, {{"count", *moved}});
}

// 201 because reversing creates a new voucher, which the reply returns.
void handle_reverse(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto id = http::optional_id(*body, "voucherId");
  if (!id) return http::reply_error(res, id.error());
  if (!*id) return http::reply_error(res, 400, tr("缺少凭证 voucherId", "Missing the voucher's voucherId"));
  auto made = reverse_voucher(db, actor_of(req, caller), **id);
  if (!made) return http::reply_error(res, made.error());
  http::reply_json(res, 201, to_json(*made));
}

void handle_neighbours(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = http::id_from_text(http::text_query(req, "voucherId").value_or(""), "voucherId");
  if (!id) return http::reply_error(res, id.error());
  if (!*id) return http::reply_error(res, 400, tr("缺少凭证 voucherId", "Missing the voucher's voucherId"));
  VoucherRepository vouchers(db);
  // The header is loaded first, so an id outside the organisation is a 404, and the found header
  // is what neighbours searches from.
  auto found = vouchers.find_headers(caller.org_id, {**id});
  if (!found) return http::reply_error(res, found.error());
  if (found->empty()) return http::reply_error(res, 404, tr("凭证不存在", "Voucher not found"));
  auto near = vouchers.neighbours(caller.org_id, found->front());
  if (!near) return http::reply_error(res, near.error());
  // Neighbour ids go out as strings; a missing side is null.
  const auto text = [](const std::optional<std::int64_t>& v) { return v ? json(std::to_string(*v)) : json(nullptr); };
  http::reply_json(res, 200, {{"previousId", text(near->previous)}, {"nextId", text(near->next)}});
}

json settings_json(const VoucherRepository::Settings& s) {
  return {{"separatePreparerReviewer", s.separate_preparer_reviewer},
          {"subjectCodeFromRule", s.subject_code_from_rule},
          {"voucherNoFromRule", s.voucher_no_from_rule}};
}

void handle_get_settings(const Request&, Response& res, const Caller& caller, db::Db& db) {
  auto settings = VoucherRepository(db).settings(caller.org_id);
  if (!settings) return http::reply_error(res, settings.error());
  http::reply_json(res, 200, settings_json(*settings));
}

// Each switch sent is saved and the others keep their value, so the subjects page and the voucher
// list each send only their own.
void handle_put_settings(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  // saved is filled inside the transaction so the reply can show the merged settings after commit.
  VoucherRepository::Settings saved;
  // The read, merge and write run in one transaction, so switches left out keep the values read in
  // the same transaction.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    VoucherRepository vouchers(tx);
    auto settings = vouchers.settings(caller.org_id);
    if (!settings) return settings.error();
    bool any = false;
    for (auto [key, slot] : {std::pair{"separatePreparerReviewer", &settings->separate_preparer_reviewer},
                             std::pair{"subjectCodeFromRule", &settings->subject_code_from_rule},
                             std::pair{"voucherNoFromRule", &settings->voucher_no_from_rule}}) {
      auto it = body->find(key);
      if (it == body->end()) continue;
      // One non-boolean switch refuses the whole request, and nothing is saved.
      if (!it->is_boolean()) return invalid(std::string(key) + tr(" 必须是 true 或 false", " must be true or false"));
      *slot = it->get<bool>();
      any = true;
    }
    if (!any)
      return invalid(tr("请给出 separatePreparerReviewer、subjectCodeFromRule 或 voucherNoFromRule",
                        "Send separatePreparerReviewer, subjectCodeFromRule or voucherNoFromRule"));
    // The copy is taken before the save; if the save fails, the transaction's error is sent
    // instead.
    saved = *settings;
    return vouchers.save_settings(caller.org_id, *settings, now_ms());
  });
  if (!done) return http::reply_error(res, done.error());
  http::reply_json(res, 200, settings_json(saved));
}

// The number a new voucher would get: the books' own next number, or, while they number from the
// coding rule, the rule's next code as a preview (issued only when the voucher is saved).
void handle_next_number(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  auto word = word_field(*body);
  if (!word) return http::reply_error(res, word.error());
  auto date = date_field(*body);
  if (!date) return http::reply_error(res, date.error());
  PeriodRepository periods(db);
  // The period comes from the voucher date; if there is none, the call fails before any number is
  // proposed.
  auto period = open_period_for(periods, caller.org_id, *date, false);
  if (!period) return http::reply_error(res, period.error());
  VoucherRepository vouchers(db);
  auto from_rule = numbers_from_rule(vouchers, caller.org_id);
  if (!from_rule) return http::reply_error(res, from_rule.error());
  if (*from_rule) {
    auto code = code::preview_code_for(db, caller.org_id, code::kVoucherRule, code::actor_of(req, caller),
                                       tr("凭证 ", "Voucher ") + *word, voucher_code_for(caller.org_id, *period, *word, *date));
    if (!code) return http::reply_error(res, code.error());
    // The rule's code must read as a voucher number, or the preview fails.
    auto number = as_voucher_number(*code);
    if (!number) return http::reply_error(res, number.error());
    return http::reply_json(res, 200, {{"voucherNo", format_voucher_no(*number)}, {"periodCode", period->code}, {"fromRule", true}});
  }
  auto highest = vouchers.highest_number(caller.org_id, period->id, *word);
  if (!highest) return http::reply_error(res, highest.error());
  // Numbers stop at 999999; for example, a highest number of 41 proposes 42, formatted by
  // format_voucher_no.
  if (*highest >= 999'999)
    return http::reply_error(res, 409, tr("本期凭证号已用完", "All voucher numbers of this period are used"));
  http::reply_json(res, 200, {{"voucherNo", format_voucher_no(*highest + 1)}, {"periodCode", period->code}, {"fromRule", false}});
}

// Every filter in the body is optional; an empty body exports all of the organisation's entries.
void handle_export(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto body = http::json_body(req);
  if (!body) return http::reply_error(res, body.error());
  EntryFilter filter;
  auto subject_id = http::optional_id(*body, "subjectId");
  if (!subject_id) return http::reply_error(res, subject_id.error());
  auto subjects = subject_filter(db, caller.org_id, *subject_id);
  if (!subjects) return http::reply_error(res, subjects.error());
  filter.subject_ids = *subjects;
  auto summary = http::optional_text(*body, "summary", 200);
  if (!summary) return http::reply_error(res, summary.error());
  // A blank summary is ignored instead of matching every entry.
  if (*summary && !http::trim(**summary).empty()) filter.summary_part = http::trim(**summary);
  auto voucher_id = http::optional_id(*body, "voucherId");
  if (!voucher_id) return http::reply_error(res, voucher_id.error());
  filter.voucher_id = *voucher_id;
  auto entry_no = http::optional_integer(*body, "entryNo");
  if (!entry_no) return http::reply_error(res, entry_no.error());
  // The entry number is narrowed to int for the filter.
  if (*entry_no) filter.entry_no = static_cast<int>(**entry_no);

  VoucherRepository vouchers(db);
  auto file = write_entries_sheet(vouchers, caller.org_id, filter);
  if (!file) return http::reply_error(res, file.error());
  // The file name carries the export time in milliseconds.
  http::reply_file(res, *file, xlsx::kContentType, "vouchersEntries_" + std::to_string(now_ms()) + ".xlsx");
}

}  // namespace

void register_voucher_routes(http::Router& router, db::Db& db) {
  const std::string base = "finance/accounting/";
  // The currency routes are registered on the same router with the same base path.
  register_voucher_currency_routes(router, db);
  router.post(base + "vouchers/nextVoucherNo", with_books(db, handle_next_number));
  // approve moves vouchers to reviewed and passVouchers moves them to posted; both go through
  // handle_batch.
  router.post(base + "vouchers/approve", with_books(db, [](const Request& q, Response& r, const Caller& c, db::Db& d) {
    handle_batch(q, r, c, d, VoucherStatus::reviewed);
  }));
  router.post(base + "vouchers/passVouchers", with_books(db, [](const Request& q, Response& r, const Caller& c, db::Db& d) {
    handle_batch(q, r, c, d, VoucherStatus::posted);
  }));
  router.post(base + "vouchers/unapprove", with_books(db, handle_unreview));
  router.post(base + "vouchers/reverse", with_books(db, handle_reverse));
  router.get(base + "vouchers/settings", with_books(db, handle_get_settings));
  router.get(base + "vouchers/neighbours", with_books(db, handle_neighbours));
  router.put(base + "vouchers/settings", with_books(db, handle_put_settings));
  // The list, load, save and delete handlers are registered together under vouchers, keyed by
  // voucherId.
  register_record_routes(router, db, base + "vouchers", "voucherId", {handle_list, handle_load, handle_save, handle_delete});
  // The export is under entries/, not vouchers/, but uses the same base path.
  router.post(base + "entries/export", with_books(db, handle_export));
}

}  // namespace tovrel::accounting
