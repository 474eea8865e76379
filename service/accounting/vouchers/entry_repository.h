#pragma once
// Single voucher entries in the database, for the entries page: each call scoped to one
// organisation; the voucher's totals are the caller's to refresh (VoucherRepository::refresh_totals).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "accounting/vouchers/voucher_repository.h"
#include "date.h"
#include "db/db.h"
#include "db/list_query.h"
#include "money.h"

namespace tovrel::accounting {

// The first instant of a day on the service's calendar. Entry times are shown on the local clock,
// so a day entered for an entry, or asked for by its filter, is a local day (23 or 25 hours across
// a clock change).
std::int64_t local_midnight_ms(const Date& day);

struct EntryListFilter {
  std::optional<std::int64_t> voucher_id;
  std::optional<int> entry_no;
  std::optional<Money> debit, credit;
  std::optional<std::string> summary_part;
  std::optional<Date> created_on;  // the UTC day of created_at
};

// What a single-entry save writes.
struct EntryWrite {
  std::int64_t id = 0, voucher_id = 0;
  int entry_no = 0;
  std::string summary;
  std::optional<std::int64_t> subject_id;
  Money debit, credit;
  std::optional<std::int64_t> auxiliary_type, auxiliary_id;
  std::int64_t created_at_ms = 0;
};

class EntryRepository {
 public:
  explicit EntryRepository(db::Sql& sql) : sql_(sql) {}

  Result<std::int64_t> count(std::int64_t org_id, const EntryListFilter& filter);
  // Newest voucher first, its lines in order.
  Result<std::vector<StoredEntry>> page(std::int64_t org_id, const EntryListFilter& filter, const db::Paging& paging);
  Result<std::optional<StoredEntry>> find(std::int64_t org_id, std::int64_t entry_id);
  Result<bool> entry_no_taken(std::int64_t org_id, std::int64_t voucher_id, int entry_no, std::int64_t except_id);
  Result<std::int64_t> insert(std::int64_t org_id, const EntryWrite& entry, std::int64_t now_ms);
  Result<void> update(std::int64_t org_id, const EntryWrite& entry, std::int64_t now_ms);
  Result<void> remove(std::int64_t org_id, std::int64_t entry_id);

 private:
  db::Sql& sql_;
};

}  // namespace tovrel::accounting
