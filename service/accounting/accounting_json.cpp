/*
 * Builds the nlohmann::json objects for periods, subjects, voucher entries and vouchers. 64-bit
 * ids become decimal strings, absent optionals become null, and booleans become 1 or 0. Each
 * amount goes out both as a number in currency units and as integer cents. Period and subject
 * objects repeat the id and name under the short keys the shared pickers read, and a voucher nests
 * one to_json(StoredEntry) per entry.
 */
#include "accounting/accounting_json.h"

#include <charconv>

#include "date.h"

namespace tovrel::accounting {

using nlohmann::json;

// For example, 1230 cents becomes 12.3 and -5 cents becomes -0.05.
json amount_json(Money m) {
  // cents / 100 is correctly rounded, and its shortest spelling is the two-decimal amount itself.
  return static_cast<double>(m.cents) / 100.0;
}

namespace {
// Only 2 and 3 have their own words; 0, 1 and any unknown value all read as open.
std::string_view period_status_word(int status) {
  switch (status) {
    case 2: return "closing";
    case 3: return "closed";
    default: return "open";
  }
}
// Gives a JSON number when the value is present and null when it is absent.
json optional_int(const std::optional<std::int64_t>& v) { return v ? json(*v) : json(nullptr); }
}  // namespace

json to_json(const Period& p) {
  // The id text is built once and sent under both periodId and id.
  const std::string id = std::to_string(p.id);
  // periodStatus keeps the raw number while status carries its word from period_status_word;
  // isCurrent is 1 or 0.
  return {{"periodId", id},
          {"periodCode", p.code},
          {"periodName", p.name},
          {"startDate", p.start.to_string()},
          {"endDate", p.end.to_string()},
          {"periodStatus", p.status},
          {"isCurrent", p.is_current ? 1 : 0},
          {"reopenReason", p.reopen_reason},
          // The names the shared period picker reads.
          {"id", id},
          {"name", p.name},
          {"status", period_status_word(p.status)}};
}

json to_json(const Subject& s) {
  const std::string id = std::to_string(s.id);
  // Here status is 1 or 0 from enabled, not a word as in the period object; auxiliaryType is sent
  // as text or null.
  return {{"subjectId", id},
          {"subjectCode", s.code},
          {"subjectName", s.name},
          {"subjectLevel", s.level},
          {"parentCode", s.parent_code},
          {"subjectType", s.type},
          {"direction", s.direction},
          {"isLeaf", s.is_leaf ? 1 : 0},
          {"status", s.enabled ? 1 : 0},
          {"auxiliaryType", s.auxiliary_type ? json(std::to_string(*s.auxiliary_type)) : json(nullptr)},
          // The names the shared subject picker reads.
          {"id", id},
          {"name", s.name},
          {"level", s.level}};
}

json to_json(const StoredEntry& e) {
  // subjectCode and subjectName are null whenever subject_id is absent, whatever text the entry
  // holds. currency, originalAmount and rate are null together when there is no foreign part;
  // otherwise originalAmount and rate go out as text from to_string.
  return {{"entryId", std::to_string(e.id)},
          {"voucherId", std::to_string(e.voucher_id)},
          {"entryNo", e.entry_no},
          {"summary", e.summary},
          {"subjectId", e.subject_id ? json(std::to_string(*e.subject_id)) : json(nullptr)},
          {"subjectCode", e.subject_id ? json(e.subject_code) : json(nullptr)},
          {"subjectName", e.subject_id ? json(e.subject_name) : json(nullptr)},
          {"debitAmount", amount_json(e.debit)},
          {"creditAmount", amount_json(e.credit)},
          {"debitCents", e.debit.cents},
          {"creditCents", e.credit.cents},
          {"auxiliaryType", optional_int(e.auxiliary_type)},
          {"auxiliaryId", optional_int(e.auxiliary_id)},
          {"createdTime", iso_utc_text(e.created_at_ms)},
          {"currency", e.foreign ? json(e.foreign->currency) : json(nullptr)},
          {"originalAmount", e.foreign ? json(e.foreign->original.to_string()) : json(nullptr)},
          {"rate", e.foreign ? json(e.foreign->rate.to_string()) : json(nullptr)}};
}

namespace {

json source_json(const std::optional<VoucherSource>& source) {
  // A voucher without a source sends null; otherwise accountId and day are each null on their own
  // when absent.
  if (!source) return nullptr;
  return {{"kind", source->kind},
          {"ref", source->ref},
          {"accountId", source->account_id ? json(std::to_string(*source->account_id)) : json(nullptr)},
          {"day", source->day ? json(source->day->to_string()) : json(nullptr)}};
}

}  // namespace

json to_json(const Voucher& v) {
  const auto& h = v.header;
  // Entries are converted first and moved into the object as its last field.
  json entries = json::array();
  for (const auto& e : v.entries) entries.push_back(to_json(e));
  // totalAmount repeats debitTotal, voucherStatus is the status cast to int, voucherNo is spelled
  // by format_voucher_no, and the two timestamps go through iso_utc_text.
  return {{"voucherId", std::to_string(h.id)},
          {"voucherType", h.word},
          {"voucherNo", format_voucher_no(h.number)},
          {"voucherDate", h.date.to_string()},
          {"voucherStatus", static_cast<int>(h.status)},
          {"periodId", std::to_string(h.period_id)},
          {"periodCode", h.period_code},
          {"attachmentCount", h.attachment_count},
          {"originalDocNo", h.original_doc_no},
          {"preparerBy", h.preparer_name},
          {"auditorBy", h.auditor_name ? json(*h.auditor_name) : json(nullptr)},
          {"postedBy", h.poster_name ? json(*h.poster_name) : json(nullptr)},
          {"remark", h.remark},
          {"totalAmount", amount_json(h.debit_total)},
          {"debitTotal", amount_json(h.debit_total)},
          {"creditTotal", amount_json(h.credit_total)},
          {"debitTotalCents", h.debit_total.cents},
          {"creditTotalCents", h.credit_total.cents},
          {"createdTime", iso_utc_text(h.created_at_ms)},
          {"updatedTime", iso_utc_text(h.updated_at_ms)},
          {"reversalOfId", h.reversal_of ? json(std::to_string(*h.reversal_of)) : json(nullptr)},
          {"reversalOfLabel", h.reversal_of_label ? json(*h.reversal_of_label) : json(nullptr)},
          {"reversedById", h.reversed_by ? json(std::to_string(*h.reversed_by)) : json(nullptr)},
          {"reversedByLabel", h.reversed_by_label ? json(*h.reversed_by_label) : json(nullptr)},
          {"source", source_json(h.source)},
          {"entries", std::move(entries)}};
}

}  // namespace tovrel::accounting
