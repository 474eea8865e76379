#pragma once
// Vouchers and entries in the database. Every call is scoped to one organisation; the amounts
// are integer cents.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "date.h"
#include "accounting/vouchers/voucher_rules.h"
#include "db/db.h"
#include "db/list_query.h"

namespace tovrel::accounting {

// The document a voucher was drafted from, which the voucher opens again: "settlement" (ref: the
// settlement's id), "payment" or "receipt" (ref: its number), "journal" (ref: the entry's id, with
// its account and day) or "platform" (ref: the platform record's id).
struct VoucherSource {
  std::string kind, ref;
  std::optional<std::int64_t> account_id;
  std::optional<Date> day;
};

struct VoucherHeader {
  std::int64_t id = 0;
  std::int64_t period_id = 0;
  std::string period_code;  // read only
  std::string word;
  int number = 0;
  Date date;
  VoucherStatus status = VoucherStatus::draft;
  Money debit_total, credit_total;
  std::int64_t attachment_count = 0;
  std::string original_doc_no, remark;
  std::string preparer_name;
  std::optional<std::string> auditor_name, poster_name;
  std::int64_t created_at_ms = 0, updated_at_ms = 0;
  std::optional<std::int64_t> preparer_id, auditor_id;  // read only
  // A reversal names the voucher it cancels; a reversed voucher is named by its reversal.
  std::optional<std::int64_t> reversal_of;
  std::optional<std::string> reversal_of_label;               // read only, "记-006"
  std::optional<std::int64_t> reversed_by;                    // read only
  std::optional<std::string> reversed_by_label;               // read only
  std::optional<VoucherSource> source;                        // read only
};

struct StoredEntry {
  std::int64_t id = 0, voucher_id = 0;
  int entry_no = 0;
  std::string summary;
  std::optional<std::int64_t> subject_id;
  std::string subject_code, subject_name;
  Money debit, credit;
  std::optional<std::int64_t> auxiliary_type, auxiliary_id;
  std::int64_t created_at_ms = 0;
  std::optional<ForeignAmount> foreign;
};

// The columns of a StoredEntry, read from voucher_entries e LEFT JOIN accounting_subjects s.
inline constexpr std::string_view kStoredEntryColumns =
    "e.id, e.voucher_id, e.entry_no, e.summary, e.subject_id, s.subject_code, s.subject_name,"
    " e.debit_cents, e.credit_cents, e.auxiliary_type, e.auxiliary_id, e.created_at,"
    " e.original_currency, e.original_cents, e.rate_micros";
// The entry whose kStoredEntryColumns start at column at.
StoredEntry read_stored_entry(const db::Row& r, std::size_t at = 0);

struct Voucher {
  VoucherHeader header;
  std::vector<StoredEntry> entries;
};

struct VoucherFilter {
  std::optional<int> number;
  std::optional<std::string> summary_part, preparer_part;
  std::optional<std::vector<std::int64_t>> subject_ids;  // a voucher with an entry on any of them
  std::optional<Date> from, to;                           // voucher dates, inclusive
  std::optional<VoucherStatus> status;
};

struct EntryFilter {
  std::optional<std::vector<std::int64_t>> subject_ids;
  std::optional<std::string> summary_part;
  std::optional<std::int64_t> voucher_id;
  std::optional<int> entry_no;
};

// One line of the entries export: an entry with its voucher's word, number, date and status.
struct EntryExportRow {
  Date date;
  std::string word;
  int number = 0;
  VoucherStatus status = VoucherStatus::draft;
  std::string auxiliary_type_name, auxiliary_item_code, auxiliary_item_name;  // empty when untagged
  StoredEntry entry;
};

class VoucherRepository {
 public:
  explicit VoucherRepository(db::Sql& sql) : sql_(sql) {}

  Result<std::int64_t> count(std::int64_t org_id, const VoucherFilter& filter);
  // Newest first, each voucher with all its entries.
  Result<std::vector<Voucher>> page(std::int64_t org_id, const VoucherFilter& filter, const db::Paging& paging);
  Result<std::optional<Voucher>> find(std::int64_t org_id, std::int64_t voucher_id);
  Result<std::vector<VoucherHeader>> find_headers(std::int64_t org_id, const std::vector<std::int64_t>& ids);
  // The same, each voucher held until the transaction ends and locked in id order, so a change
  // decided from the status read here cannot meet another user's review, post or edit half-way,
  // and two batches over the same vouchers wait for each other instead of deadlocking.
  Result<std::vector<VoucherHeader>> lock_headers(std::int64_t org_id, const std::vector<std::int64_t>& ids);
  Result<std::vector<EntryLine>> lines_of(std::int64_t org_id, std::int64_t voucher_id);

  Result<bool> number_taken(std::int64_t org_id, std::int64_t period_id, std::string_view word, int number,
                            std::int64_t except_id);
  Result<int> highest_number(std::int64_t org_id, std::int64_t period_id, std::string_view word);
  Result<std::int64_t> count_unposted(std::int64_t org_id, std::int64_t period_id);
  Result<std::int64_t> count_in_period(std::int64_t org_id, std::int64_t period_id);
  // Vouchers of a period dated outside [start, end]: what a change of the period's dates would strand.
  Result<std::int64_t> count_outside(std::int64_t org_id, std::int64_t period_id, Date start, Date end);

  // Writes the header and the lines (numbered 1, 2, 3 in order); totals come from the lines.
  Result<std::int64_t> insert(std::int64_t org_id, const VoucherHeader& header, std::int64_t preparer_id,
                              const std::vector<EntryLine>& lines, std::int64_t now_ms);
  // Lines with an entry_id of this voucher are updated in place (their auxiliary tags stay), the
  // others inserted, and stored lines no longer sent are removed.
  Result<void> update(std::int64_t org_id, const VoucherHeader& header, const std::vector<EntryLine>& lines,
                      std::int64_t now_ms);
  Result<void> remove(std::int64_t org_id, std::int64_t voucher_id);
  // The subjects of the organisation kept in a foreign currency, by id.
  Result<SubjectCurrencies> subject_currencies(std::int64_t org_id);
  // The header's totals read back from its lines as stored, after a single line changed.
  Result<void> refresh_totals(std::int64_t org_id, std::int64_t voucher_id, std::int64_t now_ms);
  Result<void> mark_reviewed(std::int64_t org_id, const std::vector<std::int64_t>& ids, std::int64_t user_id,
                             const std::string& user_name, std::int64_t now_ms);
  // Back to pending review, the reviewer forgotten; only vouchers still reviewed move.
  Result<void> mark_unreviewed(std::int64_t org_id, const std::vector<std::int64_t>& ids, std::int64_t now_ms);
  Result<void> mark_posted(std::int64_t org_id, const std::vector<std::int64_t>& ids, std::int64_t user_id,
                           const std::string& user_name, std::int64_t now_ms);

  Result<std::int64_t> count_export_rows(std::int64_t org_id, const EntryFilter& filter);
  // In voucher date and number order, one row at a time.
  Result<void> each_export_row(std::int64_t org_id, const EntryFilter& filter,
                               const std::function<Result<void>(const EntryExportRow&)>& visit);

  // The vouchers just before and after this one in date and number order, for paging in the editor.
  struct Neighbours {
    std::optional<std::int64_t> previous, next;
  };
  Result<Neighbours> neighbours(std::int64_t org_id, const VoucherHeader& voucher);

  // The organisation's choices for its books (all off when never set).
  struct Settings {
    bool separate_preparer_reviewer = false;  // a voucher's preparer may not review it
    bool subject_code_from_rule = false;      // a new subject's empty code comes from a coding rule
    bool voucher_no_from_rule = false;        // voucher numbers come from a coding rule
  };
  Result<Settings> settings(std::int64_t org_id);
  Result<void> save_settings(std::int64_t org_id, const Settings& settings, std::int64_t now_ms);
  Result<bool> separate_preparer_reviewer(std::int64_t org_id);

  // The name a user is shown under in vouchers: the display name, else the login name.
  Result<std::string> user_name(std::int64_t org_id, std::int64_t user_id);

 private:
  Result<std::vector<VoucherHeader>> headers_of(std::int64_t org_id, const std::vector<std::int64_t>& ids,
                                                const std::string& lock);
  db::Sql& sql_;
};

}  // namespace tovrel::accounting
