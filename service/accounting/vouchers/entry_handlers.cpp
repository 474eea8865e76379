// Single-entry calls. Each write runs in one transaction that reads the voucher with all its
// lines, asks the rules about the voucher as it would be afterwards, writes the line and reads
// the voucher's totals back from its lines, so a refused change leaves the voucher as it was.
#include "accounting/vouchers/entry_handlers.h"

#include <algorithm>
#include <map>

#include "accounting/accounting_json.h"
#include "accounting/auxiliary/auxiliary_repository.h"
#include "accounting/auxiliary/line_items.h"
#include "accounting/handler_support.h"
#include "accounting/setup/period_repository.h"
#include "accounting/setup/subject_repository.h"
#include "accounting/vouchers/entry_repository.h"
#include "accounting/vouchers/entry_rules.h"
#include "accounting/vouchers/voucher_workflow.h"
#include "errors.h"
#include "http/body.h"
#include "http/paging.h"
#include "i18n.h"

namespace tovrel::accounting {

namespace {

using http::Caller;
using http::Request;
using http::Response;
using nlohmann::json;

// entry_no_field accepts 1 to 500 inclusive.
constexpr int kMaxEntryNo = 500;  // a voucher holds at most 500 lines

std::string entry_missing() { return tr("分录不存在", "Entry not found"); }
std::string voucher_missing() { return tr("凭证不存在", "Voucher not found"); }

// An absent, null or blank amount means no amount, not an error. A string is trimmed and then
// parsed; for example, " 12.50 " is parsed as 12.50. Other JSON values go through
// Money::from_json. A parse error is prefixed with the side's name.
Result<std::optional<Money>> amount(const json& body, std::string_view key, const std::string& side) {
  auto it = body.find(key);
  if (it == body.end() || it->is_null() || (it->is_string() && http::trim(it->get<std::string>()).empty()))
    return std::optional<Money>{};
  auto m = it->is_string() ? Money::parse(http::trim(it->get<std::string>())) : Money::from_json(*it);
  if (!m) return invalid(side + tr("：", ": ") + m.error().message);
  return std::optional<Money>{*m};
}

// Accepts at most 40 characters, and a blank value means no date. The error text mentions the
// created time because createdTime is the only key that uses it.
Result<std::optional<Date>> day_field(const json& body, std::string_view key) {
  auto text = http::optional_text(body, key, 40);
  if (!text) return text.error();
  if (!*text || http::trim(**text).empty()) return std::optional<Date>{};
  const std::string t = http::trim(**text);
  auto day = Date::parse_day_of(t);
  if (!day) return invalid(tr("创建时间无效，格式应为 YYYY-MM-DD：", "The created time is not valid; use YYYY-MM-DD: ") + t);
  return std::optional<Date>{*day};
}

// Absent gives no number. 0 or 501 is refused. The cast happens after the range check, so the
// value fits in an int.
Result<std::optional<int>> entry_no_field(const json& body) {
  auto no = http::optional_integer(body, "entryNo");
  if (!no) return no.error();
  if (!*no) return std::optional<int>{};
  if (**no < 1 || **no > kMaxEntryNo)
    return invalid(tr("分录序号必须在 1 到 ", "The entry number must be from 1 to ") + std::to_string(kMaxEntryNo) +
                   tr(" 之间", ""));
  return std::optional<int>{static_cast<int>(**no)};
}

struct EntryInput {
  std::optional<std::int64_t> entry_id;
  std::int64_t voucher_id = 0;
  int entry_no = 0;
  std::string summary;
  std::optional<std::int64_t> subject_id;
  // A side that was not given becomes a zero Money.
  Money debit, credit;
  std::optional<std::int64_t> auxiliary_type, auxiliary_id;
  std::optional<Date> created_on;  // absent: now for a new entry, kept on an update
};

// An update additionally needs entryId. Both paths need voucherId and entryNo. The summary is
// trimmed and limited to 500. Subject and auxiliary ids are optional here and are judged later
// against the voucher.
Result<EntryInput> parse_entry(const Request& req, bool update) {
  auto body = http::json_body(req);
  if (!body) return body.error();
  EntryInput in;
  if (update) {
    auto id = http::optional_id(*body, "entryId");
    if (!id) return id.error();
    if (!*id) return invalid(tr("缺少分录 entryId", "Missing the entry's entryId"));
    in.entry_id = *id;
  }
  auto voucher = http::optional_id(*body, "voucherId");
  if (!voucher) return voucher.error();
  if (!*voucher) return invalid(tr("关联的凭证ID不能为空", "The voucher ID is required"));
  in.voucher_id = **voucher;
  auto no = entry_no_field(*body);
  if (!no) return no.error();
  if (!*no) return invalid(tr("分录序号不能为空", "The entry number is required"));
  in.entry_no = **no;
  auto summary = http::optional_text(*body, "summary", 500);
  if (!summary) return summary.error();
  in.summary = http::trim(summary->value_or(""));
  auto subject = http::optional_id(*body, "subjectId");
  if (!subject) return subject.error();
  in.subject_id = *subject;
  auto debit = amount(*body, "debitAmount", tr("借方金额", "Debit amount"));
  if (!debit) return debit.error();
  auto credit = amount(*body, "creditAmount", tr("贷方金额", "Credit amount"));
  if (!credit) return credit.error();
  in.debit = debit->value_or(Money{});
  in.credit = credit->value_or(Money{});
  auto type = http::optional_id(*body, "auxiliaryType");
  if (!type) return type.error();
  in.auxiliary_type = *type;
  auto item = http::optional_id(*body, "auxiliaryId");
  if (!item) return item.error();
  in.auxiliary_id = *item;
  auto created = day_field(*body, "createdTime");
  if (!created) return created.error();
  in.created_on = *created;
  return in;
}

// Copies the id, summary, subject and amounts. The auxiliary fields keep their defaults.
EntryLine line_of(const StoredEntry& e) { return {e.id, e.summary, e.subject_id, e.debit, e.credit}; }

// The voucher's rules asked about its lines as they would be after the change.
Result<void> check_change(db::Sql& tx, std::int64_t org, const VoucherHeader& h, const std::vector<EntryLine>& after) {
  // The period is share-locked for the rest of the transaction, so its state cannot change between
  // this check and the write.
  auto period = PeriodRepository(tx).lock(org, h.period_id, db::RowLock::share);
  if (!period) return period.error();
  auto subjects = subjects_named(tx, org, after);
  if (!subjects) return subjects.error();
  // Word and number are passed so that a refusal can name the voucher.
  return check_entry_change(h.word, h.number, h.status, *period, after, *subjects);
}

// Looks up the type and item within the caller's organisation. An unknown type gives type_known
// false, and an unknown item leaves item_type empty. check_entry_tag decides from those.
Result<void> check_tag(db::Sql& tx, std::int64_t org, const EntryInput& in) {
  AuxiliaryRepository aux(tx);
  bool type_known = false;
  if (in.auxiliary_type) {
    auto type = aux.find_type(org, *in.auxiliary_type);
    if (!type) return type.error();
    type_known = type->has_value();
  }
  std::optional<std::int64_t> item_type;
  if (in.auxiliary_id) {
    auto item = aux.find_item(org, *in.auxiliary_id);
    if (!item) return item.error();
    if (*item) item_type = (*item)->type_id;
  }
  return check_entry_tag(in.auxiliary_type, in.auxiliary_id, type_known, item_type);
}

Result<StoredEntry> save_entry(db::Db& db, const Caller& caller, const EntryInput& in) {
  // Filled in only on the path that commits, and read only after the transaction has succeeded.
  std::optional<StoredEntry> saved;
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    const std::int64_t org = caller.org_id;
    VoucherRepository vouchers(tx);
    EntryRepository entries(tx);
    // Held, so a review or another line's change cannot land between the check and the write.
    if (auto held = vouchers.lock_headers(org, {in.voucher_id}); !held) return held.error();
    auto voucher = vouchers.find(org, in.voucher_id);
    if (!voucher) return voucher.error();
    if (!*voucher) return not_found(voucher_missing());
    const VoucherHeader& h = (*voucher)->header;

    std::vector<EntryLine> after;
    std::optional<StoredEntry> old;
    // The line being updated is set aside as old. Every other stored line goes into after
    // unchanged.
    for (const auto& e : (*voucher)->entries) {
      if (in.entry_id && e.id == *in.entry_id) {
        old = e;
        continue;
      }
      after.push_back(line_of(e));
    }
    // If entryId is not one of this voucher's lines, it is 404 when the organisation has no such
    // entry and 409 when the entry is on another voucher. An update never moves a line.
    if (in.entry_id && !old) {
      auto elsewhere = entries.find(org, *in.entry_id);
      if (!elsewhere) return elsewhere.error();
      if (!*elsewhere) return not_found(entry_missing());
      return conflict(tr("分录属于另一张凭证，不能改到凭证 ", "The entry belongs to another voucher and cannot move to voucher ") +
                      voucher_label(h.word, h.number));
    }
    // Appended last, so after.back() below is the changed line.
    after.push_back({in.entry_id, in.summary, in.subject_id, in.debit, in.credit});
    // The whole voucher is checked as it will be before anything is written, so a refusal writes
    // nothing.
    if (auto ok = check_change(tx, org, h, after); !ok) return ok;
    if (auto ok = check_tag(tx, org, in); !ok) return ok;
    // A line on a subject keeping auxiliary accounting needs its item here as in the editor, or a
    // pending voucher's supplier line could lose its supplier one entry at a time.
    EntryLine changed = after.back();
    changed.auxiliary_type = in.auxiliary_type;
    changed.auxiliary_id = in.auxiliary_id;
    changed.auxiliary_given = true;
    auto subjects = subjects_named(tx, org, {changed});
    if (!subjects) return subjects.error();
    // Draft vouchers pass false as the last argument. entry_no is passed as the line's position.
    if (auto ok = tag_voucher_line(tx, org, changed, static_cast<std::size_t>(in.entry_no), *subjects, h.status != VoucherStatus::draft);
        !ok)
      return ok;
    // Excludes the line's own id. A new line passes 0.
    auto taken = entries.entry_no_taken(org, h.id, in.entry_no, in.entry_id.value_or(0));
    if (!taken) return taken.error();
    if (*taken)
      return conflict(tr("凭证 ", "Voucher ") + voucher_label(h.word, h.number) + tr(" 已有分录序号 ", " already has entry number ") +
                      std::to_string(in.entry_no));

    const std::int64_t now = now_ms();
    EntryWrite w{in.entry_id.value_or(0), h.id,          in.entry_no,       in.summary,
                 in.subject_id,           in.debit,      in.credit,         in.auxiliary_type,
                 in.auxiliary_id,         in.created_on ? local_midnight_ms(*in.created_on) : old ? old->created_at_ms : now};
    std::int64_t id = w.id;
    if (old) {
      if (auto ok = entries.update(org, w, now); !ok) return ok;
    } else {
      auto made = entries.insert(org, w, now);
      if (!made) return made.error();
      id = *made;
    }
    // Totals are recomputed from the lines after the write, inside the same transaction.
    if (auto ok = vouchers.refresh_totals(org, h.id, now); !ok) return ok;
    // Read back, so the caller sees the row as stored.
    auto stored = entries.find(org, id);
    if (!stored) return stored.error();
    saved = std::move(**stored);
    return {};
  });
  if (!done) return done.error();
  return std::move(*saved);
}

void handle_list(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // The page size defaults to 10 when the query does not give one.
  auto paging = http::read_paging(req, {.page_key = "pageNum", .size_key = "pageSize", .default_size = 10});
  if (!paging) return http::reply_error(res, paging.error());
  json query = json::object();
  // The query strings are copied into a JSON object so the body parsers, with their checks and
  // messages, apply to them too. summary is taken as given.
  for (const char* key : {"voucherId", "entryNo", "debitAmount", "creditAmount", "createdTime"})
    if (auto value = http::text_query(req, key)) query[key] = *value;
  EntryListFilter filter;
  auto voucher = http::optional_id(query, "voucherId");
  if (!voucher) return http::reply_error(res, voucher.error());
  filter.voucher_id = *voucher;
  auto no = entry_no_field(query);
  if (!no) return http::reply_error(res, no.error());
  filter.entry_no = *no;
  auto debit = amount(query, "debitAmount", tr("借方金额", "Debit amount"));
  if (!debit) return http::reply_error(res, debit.error());
  filter.debit = *debit;
  auto credit = amount(query, "creditAmount", tr("贷方金额", "Credit amount"));
  if (!credit) return http::reply_error(res, credit.error());
  filter.credit = *credit;
  auto created = day_field(query, "createdTime");
  if (!created) return http::reply_error(res, created.error());
  filter.created_on = *created;
  filter.summary_part = http::text_query(req, "summary");

  EntryRepository repo(db);
  auto total = repo.count(caller.org_id, filter);
  if (!total) return http::reply_error(res, total.error());
  json rows = json::array();
  // No page query runs past the end. For example, with 5 rows and page 2 of size 10, the offset is
  // 10 and rows stays empty.
  if (*total > paging->offset()) {
    auto page = repo.page(caller.org_id, filter, *paging);
    if (!page) return http::reply_error(res, page.error());
    rows = to_json_array(*page);
    // The page shows the voucher as its people know it (转-002); the id stays for editing and filtering.
    std::vector<std::int64_t> ids;
    for (const auto& e : *page) ids.push_back(e.voucher_id);
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    auto headers = VoucherRepository(db).find_headers(caller.org_id, ids);
    if (!headers) return http::reply_error(res, headers.error());
    std::map<std::int64_t, std::string> labels;
    for (const auto& h : *headers) labels[h.id] = voucher_label(h.word, h.number);
    for (std::size_t i = 0; i < page->size(); ++i) {
      auto label = labels.find((*page)[i].voucher_id);
      // This relies on rows[i] matching (*page)[i].
      rows[i]["voucherLabel"] = label == labels.end() ? json(nullptr) : json(label->second);
    }
  }
  http::reply_json(res, 200, http::page_json(std::move(rows), *total));
}

void handle_detail(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  // A missing or malformed id in the path answers 404, not 400.
  auto id = path_id(req, "entryId");
  if (!id) return http::reply_error(res, 404, entry_missing());
  reply_found(res, EntryRepository(db).find(caller.org_id, *id), entry_missing());
}

void handle_save(const Request& req, Response& res, const Caller& caller, db::Db& db, bool update) {
  auto in = parse_entry(req, update);
  if (!in) return http::reply_error(res, in.error());
  reply_saved(res, save_entry(db, caller, *in), update);
}

void handle_delete(const Request& req, Response& res, const Caller& caller, db::Db& db) {
  auto id = path_id(req, "entryId");
  if (!id) return http::reply_error(res, 404, entry_missing());
  // The entry is read first to learn its voucher. Then the voucher header is locked and the
  // voucher re-read, the rules are checked on the lines without this entry, and the entry is
  // removed and the totals refreshed.
  auto done = db.transaction([&](db::Sql& tx) -> Result<void> {
    const std::int64_t org = caller.org_id;
    EntryRepository entries(tx);
    VoucherRepository vouchers(tx);
    auto entry = entries.find(org, *id);
    if (!entry) return entry.error();
    if (!*entry) return not_found(entry_missing());
    if (auto held = vouchers.lock_headers(org, {(*entry)->voucher_id}); !held) return held.error();
    auto voucher = vouchers.find(org, (*entry)->voucher_id);
    if (!voucher) return voucher.error();
    if (!*voucher) return not_found(voucher_missing());
    std::vector<EntryLine> after;
    for (const auto& e : (*voucher)->entries)
      if (e.id != *id) after.push_back(line_of(e));
    if (auto ok = check_change(tx, org, (*voucher)->header, after); !ok) return ok;
    if (auto ok = entries.remove(org, *id); !ok) return ok;
    return vouchers.refresh_totals(org, (*voucher)->header.id, now_ms());
  });
  if (!done) return http::reply_error(res, done.error());
  // Success has no body.
  http::reply_no_content(res);
}

}  // namespace

// Registers list, detail, save and delete under one path, with entryId as the id key.
void register_entry_routes(http::Router& router, db::Db& db) {
  register_record_routes(router, db, "finance/accounting/entries", "entryId",
                         {handle_list, handle_detail, handle_save, handle_delete});
}

}  // namespace tovrel::accounting
