#pragma once
// Accounting periods in the database. Every call is scoped to one organisation.
#include <cstdint>
#include <optional>
#include <vector>

#include "accounting/setup/period_rules.h"
#include "db/concurrency.h"
#include "db/db.h"

namespace tovrel::accounting {

class PeriodRepository {
 public:
  explicit PeriodRepository(db::Sql& sql) : sql_(sql) {}

  Result<std::vector<Period>> list(std::int64_t org_id);  // by start date
  Result<std::optional<Period>> find(std::int64_t org_id, std::int64_t period_id);
  Result<std::optional<Period>> find_by_code(std::int64_t org_id, std::string_view code);
  Result<std::optional<Period>> find_for_date(std::int64_t org_id, Date date);
  // The same, read with the row locked until the transaction ends. Whatever puts a voucher into a
  // period holds it shared, so closing (which holds it exclusively while it counts the unposted
  // vouchers) waits for those writers and they wait for it, and then see it closed. A writer that
  // numbers a voucher from the period's highest number holds it exclusively, so two of them never
  // pick the same number.
  Result<std::optional<Period>> lock(std::int64_t org_id, std::int64_t period_id, db::RowLock mode);
  Result<std::optional<Period>> lock_for_date(std::int64_t org_id, Date date, db::RowLock mode);
  // The earliest open period starting after a date, locked the same way: where a document of a
  // closed month is booked instead.
  Result<std::optional<Period>> lock_first_open_after(std::int64_t org_id, Date date, db::RowLock mode);
  // Another period of the organisation whose dates meet [start, end], other than except_id.
  Result<std::optional<Period>> find_overlapping(std::int64_t org_id, Date start, Date end, std::int64_t except_id);

  Result<std::int64_t> insert(std::int64_t org_id, const Period& period, std::int64_t now_ms);
  Result<void> update_fields(std::int64_t org_id, const Period& period, std::int64_t now_ms);
  Result<void> set_status(std::int64_t org_id, std::int64_t period_id, PeriodStatus status, std::int64_t now_ms);
  // Back to open, keeping why and by whom.
  Result<void> reopen(std::int64_t org_id, std::int64_t period_id, std::string_view reason, std::int64_t user_id,
                      std::int64_t now_ms);
  // Clears the mark elsewhere first: the unique index allows one current period per organisation.
  Result<void> make_current(std::int64_t org_id, std::int64_t period_id, std::int64_t now_ms);
  Result<void> remove(std::int64_t org_id, std::int64_t period_id);

 private:
  db::Sql& sql_;
};

}  // namespace tovrel::accounting
